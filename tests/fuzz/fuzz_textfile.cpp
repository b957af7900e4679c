// Text files: a decodable file written back unchanged gives its very bytes,
// and any text written reads back as it was.

#include "fuzzcheck.h"

#include "config/textfile.h"

#include <cstdint>
#include <stdexcept>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TextFile file = decodeText(bytes);

    QString joined;
    for (const TextLine& line : splitLinesKeepingEnds(file.text))
        joined += line.content + line.ending;
    FUZZ_CHECK(joined == file.text);

    if (!file.undecodable) {
        const EncodedText same = encodeText(file.text, file.encoding, file.bytes);
        FUZZ_CHECK(same.encoding == file.encoding && same.bytes == bytes);
    }
    // The bytes taken as UTF-16 text (any code units) and written in each encoding.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Cp932}) {
        try {
            const EncodedText written = encodeText(text, encoding, encoding == file.encoding ? file.bytes : QByteArray());
            const TextFile back = decodeText(written.bytes);
            FUZZ_CHECK(!back.undecodable && back.text == text);
        } catch (const std::invalid_argument&) {
            FUZZ_CHECK(hasLoneSurrogate(text));
        }
    }
    return 0;
}
