#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace tarnwick {

// How a configuration file is encoded on disk. Files from earlier runs on
// Japanese Windows are CP932 without a byte order mark. Cp932 is the code
// page of codepage.h: CP932 on Linux, the system's ANSI code page on Windows.
enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp932 };

struct TextFile {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    // Bytes that are neither UTF-8 nor CP932, or that break the encoding a
    // BOM names: writing the text back would change the file beyond what
    // was written.
    bool undecodable = false;
    QByteArray bytes; // as read, so that a writer can keep untouched lines' bytes
};

// A configuration file that cannot be read or written. message() is the
// Japanese text shown to the user and names the file; what() is the same in UTF-8.
class ConfigFileError : public std::runtime_error {
public:
    explicit ConfigFileError(const QString& message);
    QString message() const { return m_message; }

    static ConfigFileError cannotRead(const QString& path, const QString& reason);
    static ConfigFileError cannotWrite(const QString& path, const QString& reason);

private:
    QString m_message;
};

struct TextLine {
    QString content;
    QString ending; // "\r\n", "\n", "\r", or empty for a last line without one
};

// A line ends at CR LF, LF or CR; each keeps its own ending, so joining them
// gives the text back. A final line end gives no extra empty line.
QList<TextLine> splitLinesKeepingEnds(const QString& text);

// A BOM selects UTF-8 or UTF-16 LE/BE; without one the bytes are UTF-8 when
// they are valid UTF-8, else CP932.
TextFile decodeText(const QByteArray& bytes);

struct EncodedText {
    QByteArray bytes;
    TextEncoding encoding = TextEncoding::Utf8; // the one actually used
};

// Unpaired surrogates replaced by U+FFFD: no file encoding here stores them
// so that they read back.
QString withoutLoneSurrogates(const QString& text);
bool hasLoneSurrogate(QStringView text);

// Encodes in the given encoding, BOM included where it has one, such that
// decodeText gives the text back. Where the encoding cannot do that (a
// character CP932 lacks, CP932 bytes that would read as UTF-8, a leading
// U+FEFF without a BOM) the text is encoded as UTF-8 with a BOM instead.
// previous: the bytes the text was read from; a CP932 line that a diff of
// the two texts pairs with a previous line of the same text keeps that
// line's bytes (CP932 has several byte forms for some characters, and lines
// of the same text may differ in them: each keeps its own). Throws std::invalid_argument for a text no encoding gives
// back (an unpaired surrogate).
EncodedText encodeText(const QString& text, TextEncoding encoding, QByteArrayView previous = {});

// Throws ConfigFileError when the file cannot be read (a missing file included).
TextFile readTextFile(const QString& path);

// std::nullopt when no file exists at path; throws ConfigFileError when one
// exists but cannot be read, so callers never overwrite what they could not read.
std::optional<TextFile> readTextFileIfExists(const QString& path);

// Writes through safefile::writeFile: the text goes to a temporary file beside
// the target, checked and synced, that then replaces it, so a failure (a full
// disk included) leaves the previous file whole. A writable file in a folder
// that takes no new files is rewritten in place, room reserved first.
// Returns the encoding actually written (see encodeText). Throws
// ConfigFileError naming the file.
TextEncoding writeTextFile(const QString& path, const QString& text, TextEncoding encoding);
// Writes a file read before in its encoding, keeping the bytes of the lines
// whose text is unchanged.
TextEncoding writeTextFile(const QString& path, const QString& text, const TextFile& previous);

} // namespace tarnwick
