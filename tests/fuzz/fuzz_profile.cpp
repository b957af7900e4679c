// The INI profile: read, write one key, read again. Input: the file's bytes,
// then after the first NUL byte the section, key and value as UTF-16 (any
// code units), separated by U+0000. The written value reads back; every
// other line keeps its bytes while the file keeps its encoding; a file that
// cannot be written is left as it was.

#include "fuzzcheck.h"
#include "fuzzfiles.h"

#include "config/profile.h"
#include "config/textfile.h"

#include <cstdint>
#include <stdexcept>

using namespace tarnwick;

namespace {

// What reading gives for a written value.
QString expectedValue(const QString& value)
{
    QString text = withoutLoneSurrogates(value);
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (text.size() > IniProfile::MaxValueLength) {
        qsizetype length = IniProfile::MaxValueLength;
        if (text.at(length - 1).isHighSurrogate())
            --length;
        text.truncate(length);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray before = split < 0 ? input : input.first(split);
    QStringList names;
    if (split >= 0) {
        const QByteArray rest = input.sliced(split + 1);
        names = QString::fromUtf16(reinterpret_cast<const char16_t*>(rest.constData()), rest.size() / 2)
                    .split(QChar(0));
    }
    const QString section = names.value(0, QStringLiteral("S"));
    const QString key = names.value(1, QStringLiteral("K"));
    const QString value = names.value(2);

    const QString path = fuzzfiles::scratchFile(QStringLiteral("fuzz.ini"));
    fuzzfiles::writeBytes(path, before);
    IniProfile profile(path);
    try {
        profile.writeString(section, key, value);
    } catch (const std::invalid_argument&) {
        FUZZ_CHECK(fuzzfiles::readBytes(path) == before);
        return 0;
    } catch (const ConfigFileError&) {
        FUZZ_CHECK(decodeText(before).undecodable);
        FUZZ_CHECK(fuzzfiles::readBytes(path) == before);
        return 0;
    }
    FUZZ_CHECK(!decodeText(before).undecodable);
    QString back;
    FUZZ_CHECK(profile.read(section, key, &back));
    FUZZ_CHECK(back == expectedValue(value));

    const QByteArray after = fuzzfiles::readBytes(path);
    const TextFile old = decodeText(before);
    const TextFile now = decodeText(after);
    FUZZ_CHECK(!now.undecodable);
    if (old.encoding == now.encoding && !before.isEmpty()) {
        // Line contents, ends left off: a last line may gain an end.
        const auto lines = [](const TextFile& f) {
            QStringList contents;
            for (const TextLine& line : splitLinesKeepingEnds(f.text))
                contents << line.content;
            return contents;
        };
        FUZZ_CHECK(fuzzfiles::keptAllButOne(fuzzfiles::byteLines(before, old.encoding, lines(old)),
                                            fuzzfiles::byteLines(after, now.encoding, lines(now))));
    }
    return 0;
}
