/*
 * Checks how text files are turned into strings and back, first on bytes in memory and then on
 * real files in a temporary folder. Two tables drive decodeText and encodeText, and the file tests
 * then send the same encodings through readTextFile and writeTextFile, where the encoding found on
 * reading is handed back on writing. The remaining tests cover failures: a file that is absent,
 * unreadable or undecodable, a path that cannot be written, and a drawing in place of a setting
 * file. They expect a ConfigFileError, and where a file was already there, its bytes unchanged.
 */
#include "config/profile.h"
#include "config/textfile.h"

#include "fsobjects.h"
#include "testfiles.h"

#include <QDir>

using namespace tarnwick;
using namespace testfiles;

namespace {

// One input and what decodeText must make of it. The text is expected without the byte order mark,
// which survives only as the encoding value.
struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
    TextEncoding encoding;
};

// A byte order mark decides first, then valid UTF-8, and CP932 is what remains. Plain ASCII is
// valid in both and counts as Utf8, as does an empty file. The order matters for the bytes E5 9B:
// they are also a whole CP932 character, so they are read as one once the UTF-8 check has turned
// them down.
TEST(TextFileDecode, BomOrUtf8ValidityOrCp932)
{
    const DecodeCase cases[] = {
        {"utf8", QByteArrayLiteral("No.") + zumenUtf8(), QStringLiteral("No.図面"), TextEncoding::Utf8},
        {"ascii is utf8", QByteArrayLiteral("abc\r\n"), QStringLiteral("abc\r\n"), TextEncoding::Utf8},
        {"empty", QByteArray(), QString(), TextEncoding::Utf8},
        {"utf8 bom", utf8Bom() + zumenUtf8(), zumen(), TextEncoding::Utf8Bom},
        {"utf16le bom", QByteArrayLiteral("\xFF\xFE") + zumenUtf16LE(), zumen(), TextEncoding::Utf16LE},
        {"utf16be bom", QByteArrayLiteral("\xFE\xFF") + zumenUtf16BE(), zumen(), TextEncoding::Utf16BE},
        {"cp932", zumenCp932(), zumen(), TextEncoding::Cp932},
        // 0x5C is the backslash in CP932, 0x8160 the full-width tilde, 0xB1 half-width katakana.
        {"cp932 path", QByteArrayLiteral("C:\\") + zumenCp932() + QByteArrayLiteral("\x81\x60\xB1"),
         QStringLiteral("C:\\図面～ｱ"), TextEncoding::Cp932},
        // A truncated UTF-8 sequence is not valid UTF-8.
        {"cut utf8", QByteArrayLiteral("\xE5\x9B"), QStringLiteral("蝗"), TextEncoding::Cp932},
        // A second BOM belongs to the text.
        {"two boms", utf8Bom() + utf8Bom() + "a", QStringLiteral("\uFEFFa"), TextEncoding::Utf8Bom},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.encoding, c.encoding);
    }
}

// The encoding asked for and the one really used are kept apart, because encodeText may have to
// choose another.
struct EncodeCase {
    const char* name;
    QString text;
    TextEncoding requested;
    QByteArray bytes;
    TextEncoding used;
};

// One character that CP932 cannot hold moves the whole text to UTF-8 with a byte order mark. For
// "図面" and the emoji that gives 3 bytes of mark, 6 for the two characters and 4 for the emoji, 13
// in all, with no CP932 bytes among them. A caller learns of the switch from the returned
// encoding.
TEST(TextFileEncode, KeepsEncodingOrFallsBackToUtf8Bom)
{
    const EncodeCase cases[] = {
        {"utf8", zumen(), TextEncoding::Utf8, zumenUtf8(), TextEncoding::Utf8},
        {"utf8 bom", zumen(), TextEncoding::Utf8Bom, utf8Bom() + zumenUtf8(), TextEncoding::Utf8Bom},
        {"utf16le", zumen(), TextEncoding::Utf16LE, QByteArrayLiteral("\xFF\xFE") + zumenUtf16LE(), TextEncoding::Utf16LE},
        {"utf16be", zumen(), TextEncoding::Utf16BE, QByteArrayLiteral("\xFE\xFF") + zumenUtf16BE(), TextEncoding::Utf16BE},
        {"cp932", QStringLiteral("C:\\") + zumen(), TextEncoding::Cp932, QByteArrayLiteral("C:\\") + zumenCp932(), TextEncoding::Cp932},
        {"cp932 emoji", zumen() + emoji(), TextEncoding::Cp932, utf8Bom() + zumenUtf8() + "\xF0\x9F\x98\x80", TextEncoding::Utf8Bom},
        // No silent best fit: the yen sign is not 0x5C, the euro sign is not in CP932.
        {"cp932 yen", QStringLiteral("\u00A5"), TextEncoding::Cp932, utf8Bom() + "\xC2\xA5", TextEncoding::Utf8Bom},
        {"cp932 euro", QStringLiteral("\u20AC"), TextEncoding::Cp932, utf8Bom() + "\xE2\x82\xAC", TextEncoding::Utf8Bom},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedText encoded = encodeText(c.text, c.requested);
        EXPECT_EQ(encoded.bytes, c.bytes);
        EXPECT_EQ(encoded.encoding, c.used);
    }
}

class TextFileIo : public TempDirTest {};

// Reading and writing back must be lossless down to the line ends. A reader that turned CRLF into
// LF, or a writer that dropped the byte order mark, would fail the byte comparison at the end of
// the loop.
TEST_F(TextFileIo, FileInEachEncodingWritesBackTheSameBytes)
{
    const QByteArray crlf = QByteArrayLiteral("\r\n");
    const QByteArray files[] = {
        zumenUtf8() + crlf + "x",
        utf8Bom() + zumenUtf8() + crlf,
        QByteArrayLiteral("\xFF\xFE") + zumenUtf16LE() + asciiUtf16("\r\n", true),
        QByteArrayLiteral("\xFE\xFF") + zumenUtf16BE() + asciiUtf16("\r\n", false),
        zumenCp932() + crlf + QByteArrayLiteral("\x83\x5C"), // ソ: trail byte 0x5C
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        const QString file = path(QStringLiteral("t.txt"));
        // Opening for writing truncates, so the passes can share one name without bytes of a
        // longer earlier case staying behind.
        writeBytes(file, bytes);
        const TextFile read = readTextFile(file);
        // This fails if the mark were left at the front of the text or the encoding were guessed
        // wrongly.
        EXPECT_TRUE(read.text.startsWith(zumen()));
        // writeTextFile returns the encoding it used. Equality shows that it did not fall back to
        // UTF-8 for text that came from this very encoding.
        EXPECT_EQ(writeTextFile(file, read.text, read.encoding), read.encoding);
        EXPECT_EQ(readBytes(file), bytes);
    }
}

// The same missing path gives two results: no value from readTextFileIfExists, and an error that
// quotes the path from readTextFile.
TEST_F(TextFileIo, MissingFileIsAbsentButFailsToRead)
{
    const QString file = path(QStringLiteral("none.txt"));
    EXPECT_FALSE(readTextFileIfExists(file).has_value());
    try {
        readTextFile(file);
        FAIL() << "no error";
    } catch (const ConfigFileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\" を読み込めません").arg(file))) << e.what();
    }
}

TEST_F(TextFileIo, ExistingButUnreadableIsAnErrorNotAbsent)
{
    // A folder at the path: exists, but cannot be read as a file (also as root).
    const QString folder = path(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // An empty result here would make a path that exists but cannot be read look like one with no
    // file.
    EXPECT_THROW(readTextFileIfExists(folder), ConfigFileError);
}

// Bytes that are neither UTF-8 nor CP932: the file is reported, and a
// settings write leaves it as it is rather than rewrite it from a guess.
TEST_F(TextFileIo, UndecodableFileIsUnreadableAndLeftAlone)
{
    const QString file = path(QStringLiteral("settingsini"));
    // The byte E9 starts a longer sequence in UTF-8 and a two-byte character in CP932, but the
    // space after it can continue neither. That rules out both encodings.
    const QByteArray bytes = QByteArrayLiteral("[Plot]\r\nLastPrinter=caf\xE9 \x81\x20\xFD\r\n");
    writeBytes(file, bytes);
    // decodeText itself does not throw; it sets a flag, and readTextFile turns such a file into an
    // error.
    EXPECT_TRUE(decodeText(bytes).undecodable);
    EXPECT_THROW(readTextFile(file), ConfigFileError);
    // Setting a single key must fail as well. The byte comparison afterwards shows that neither
    // the key nor any guessed text reached the file.
    EXPECT_THROW(IniProfile(file).writeString(QStringLiteral("Plot"), QStringLiteral("LastCtbStb"), QStringLiteral("x")),
                 ConfigFileError);
    EXPECT_EQ(readBytes(file), bytes);
}

TEST_F(TextFileIo, WriteErrorNamesTheFile)
{
    // The parent folder is missing and the writer does not create it, so the write fails whoever
    // runs the test.
    const QString file = path(QStringLiteral("no-such-folder/t.txt"));
    try {
        writeTextFile(file, QStringLiteral("x"), TextEncoding::Utf8);
        FAIL() << "no error";
    } catch (const ConfigFileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\" に書き込めません").arg(file))) << e.what();
    }
}

// A setting file that is or leads to a drawing is not written over.
TEST_F(TextFileIo, ADrawingIsNeverWrittenAsASettingFile)
{
    const QString drawing = path(QStringLiteral("A-101.dxf"));
    const QByteArray dxf = "999\nmade by hand\n  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";
    {
        // The inner block closes the file and so flushes its bytes before the writes below look at
        // it.
        QFile f(drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dxf);
    }
    const QString link = path(QStringLiteral("tarnwick.ini"));
    // Where no symbolic link can be made (Wine), the drawing's own name is checked alone.
    const bool linked = fsobjects::makeSymlink(drawing, link);
    // The reasons stand in the order of the loop: the drawing's own name first, then the link. The
    // link's name does not look like a drawing's, so it is refused for where it leads, and that
    // reason names the drawing while the message still names the link.
    const QStringList reasons = {QStringLiteral("図面の名前です (.dxf)"), QStringLiteral("図面 %1 へのリンクです").arg(drawing)};
    for (int i = 0; i < (linked ? 2 : 1); ++i) {
        const QString& file = i == 0 ? drawing : link;
        try {
            writeTextFile(file, QStringLiteral("[Plot]\n"), TextEncoding::Utf8);
            ADD_FAILURE() << "written: " << file.toStdString();
        } catch (const ConfigFileError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\" に書き込めません").arg(file))) << e.what();
            EXPECT_TRUE(e.message().contains(reasons[i])) << e.what();
        }
    }
    // One check after the loop covers both attempts, since the link leads to the same file.
    EXPECT_EQ(readBytes(drawing), dxf);
}

} // namespace
