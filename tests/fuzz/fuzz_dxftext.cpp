// The DXF text decoder: the first byte picks an encoding, the rest is a raw
// value. What comes out must be servable by both hosts alike: no NUL and no
// unpaired surrogate.

#include "fuzzcheck.h"

#include "dxftext.h"

#include <cstdint>
#include <string_view>

namespace {

bool servable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const char16_t* const kEncodings[] = {u"UTF-8", u"CP932", u"CP1252", u"CP936", u"CP949",
                                                 u"CP950", u"JOHAB", u"ISO-8859-7", u"NO-SUCH-CODEPAGE"};
    static DxfTextDecoder* decoders[std::size(kEncodings)] = {};
    const size_t pick = data[0] % std::size(kEncodings);
    if (!decoders[pick])
        decoders[pick] = new DxfTextDecoder(QString::fromUtf16(kEncodings[pick]));
    const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    const QString text = decoders[pick]->decode(raw);
    FUZZ_CHECK(servable(text));
    // The same bytes decode the same way again: no state is left behind.
    FUZZ_CHECK(decoders[pick]->decode(raw) == text);
    return 0;
}
