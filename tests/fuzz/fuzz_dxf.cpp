// The DXF reader: any bytes give a drawing or a DxfError, and every
// attribute's byte range points at the value it was decoded from.

#include "fuzzcheck.h"

#include "dxfreader.h"
#include "dxftext.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>

namespace {

// A decoder for every encoding a drawing may name, open for the whole run:
// the last iconv_close of a code page unloads its converter module, so each
// drawing read would load it anew (and leave libFuzzer counting it as a leak).
const std::map<QString, std::unique_ptr<DxfTextDecoder>>& decoders()
{
    static const auto all = [] {
        std::map<QString, std::unique_ptr<DxfTextDecoder>> open;
        QStringList codePages{QStringLiteral("MACINTOSH"), QStringLiteral("UTF8")};
        for (int n = 0; n < 2000; ++n)
            codePages << QStringLiteral("ANSI_%1").arg(n) << QStringLiteral("DOS%1").arg(n)
                      << QStringLiteral("ISO8859-%1").arg(n);
        for (const QString& codePage : codePages) {
            const QString name = dxfTextEncodingName(u"AC1015", codePage);
            if (!open.count(name))
                open.emplace(name, std::make_unique<DxfTextDecoder>(name));
        }
        return open;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    decoders();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DxfDrawing drawing;
    try {
        drawing = readDxfData(bytes, QStringLiteral("fuzz.dxf"));
    } catch (const DxfError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    for (int i = 0; i < 2; ++i)
        FUZZ_CHECK(qIsFinite(drawing.limMin[i]) && qIsFinite(drawing.limMax[i]));
    const auto found = decoders().find(drawing.textEncodingName);
    DxfTextDecoder* decoder = found != decoders().end() ? found->second.get() : nullptr;
    for (const DxfEntity& entity : drawing.modelSpace) {
        FUZZ_CHECK(!entity.handle.isEmpty());
        for (const DxfAttrib& attrib : entity.attribs) {
            if (attrib.textOffset < 0)
                continue;
            FUZZ_CHECK(decoder); // a drawing with texts names the encoding it was read in
            FUZZ_CHECK(attrib.textLength >= 0 && attrib.textOffset + attrib.textLength <= bytes.size());
            const QByteArray raw = bytes.mid(attrib.textOffset, attrib.textLength);
            FUZZ_CHECK(decoder->decode(std::string_view(raw.constData(), size_t(raw.size()))) == attrib.text);
        }
    }
    return 0;
}
