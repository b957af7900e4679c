/*
 * Checks how tab-separated definition text becomes entries of the global AttDefs list, and how
 * lines are written back to the file. The first tests feed single strings to the line splitter,
 * the field splitter, the width reader and the flag reader. The AttDefsTest cases then run
 * LoadAttDefs and saveDefinitionLines on a file, and expectTable compares the global list with the
 * expected rows. That list outlives a test, so the fixture refills it before each test and clears
 * it afterwards.
 */
#include "config/attdefs.h"

#include "testfiles.h"

#include <QDir>

using namespace tarnwick;
using namespace testfiles;

namespace {

// fromUtf16 without a length reads up to the terminating zero, so an item cannot contain a NUL
// character.
QStringList list(std::initializer_list<const char16_t*> items)
{
    QStringList out;
    for (const char16_t* item : items)
        out.append(QString::fromUtf16(item));
    return out;
}

TEST(SplitTextLines, EndsAtCrLfLfOrCr)
{
    struct Case {
        const char16_t* text;
        QStringList lines;
    };
    // A line end closes a line without opening another, so "a\r\nb\r\n" is two lines. CR LF counts
    // once but LF CR counts twice: "a\n\rb" has an empty line in the middle. In "a\r\r\n" the
    // first CR ends "a" and the CR LF pair ends an empty line.
    const Case cases[] = {
        {u"", {}},
        {u"a", list({u"a"})},
        {u"a\r\nb\r\n", list({u"a", u"b"})},
        {u"a\nb", list({u"a", u"b"})},
        {u"a\rb\r", list({u"a", u"b"})},
        {u"\r\n", list({u""})},
        {u"a\r\n\r\nb", list({u"a", u"", u"b"})},
        {u"a\n\rb", list({u"a", u"", u"b"})},
        {u"a\r\r\n", list({u"a", u""})},
        {u" a \t\n", list({u" a \t"})},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(splitTextLines(text), c.lines);
    }
}

TEST(SplitTsvFields, TabsQuotesAndWhatFollowsAQuote)
{
    struct Case {
        const char16_t* line;
        QStringList fields;
    };
    // A quote is special only at the start of a field; inside a"b it is plain text. The closing
    // quote ends the field even without a TAB, so "a""b"xy gives a"b and then xy as a field of its
    // own. A TAB at the end of the line leaves an empty last field.
    const Case cases[] = {
        {u"", {}},
        {u"a", list({u"a"})},
        {u"a\tb\tc\td", list({u"a", u"b", u"c", u"d"})},
        {u" a \t b ", list({u" a ", u" b "})},
        {u"a\t\tc", list({u"a", u"", u"c"})},
        {u"a\t", list({u"a", u""})},
        {u"\t", list({u"", u""})},
        {u"\"a\tb\"\tc", list({u"a\tb", u"c"})},
        {u"\"a\"\"b\"xy\tc", list({u"a\"b", u"xy", u"c"})},
        {u"\"\"\tb", list({u"", u"b"})},
        {u"\"\"\"\"", list({u"\""})},
        {u"\"a\"\t", list({u"a", u""})},
        {u"\"a\" x\ty", list({u"a", u" x", u"y"})},
        {u"a\"b\tc", list({u"a\"b", u"c"})},
        {u"x\t\"q\"", list({u"x", u"q"})},
        // An unclosed quote takes the rest of the line, TABs included.
        {u"\"open\tto\"\"end", list({u"open\tto\"end"})},
        {u"a\t\"", list({u"a", u""})},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(splitTsvFields(line), c.fields);
    }
}

TEST(ReadWidth, DecimalOrHexElseZero)
{
    struct Case {
        const char16_t* field;
        qint32 width;
    };
    // Leading blanks are accepted, a trailing one makes the result 0. Hex may fill all 32 bits and
    // wraps to negative, so $FFFFFFFF is -1, while decimal 2147483648 is already out of range and
    // gives 0. The lowest value is written as a subtraction because 2147483648 alone does not fit
    // an int.
    const Case cases[] = {
        {u"120", 120},
        {u" 12", 12},
        {u"\t 12", 12},
        {u"-5", -5},
        {u"+7", 7},
        {u"$1F", 31},
        {u"$1f", 31},
        {u"0x10", 16},
        {u"0X10", 16},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 0},
        {u"99999999999", 0},
        {u"$100000000", 0},
        {u"12 ", 0},
        {u"1.5", 0},
        {u"", 0},
        {u" ", 0},
        {u"abc", 0},
        {u"$", 0},
        {u"0x", 0},
        {u"+", 0},
        {u"１２", 0}, // full-width digits
    };
    for (const Case& c : cases) {
        const QString field = QString::fromUtf16(c.field);
        SCOPED_TRACE(field.toStdString());
        EXPECT_EQ(readWidth(field), c.width);
    }
}

TEST(ReadImeFlag, OnInAnyLetterCaseOnly)
{
    for (const char16_t* yes : {u"ON", u"on", u"On", u"oN"})
        EXPECT_TRUE(readImeFlag(QString::fromUtf16(yes))) << QString::fromUtf16(yes).toStdString();
    // The field is compared untrimmed, and full-width letters do not count as ON.
    for (const char16_t* no : {u"", u" ON", u"ON ", u"OFF", u"O N", u"ONE", u"1", u"ｏｎ", u"ＯＮ"})
        EXPECT_FALSE(readImeFlag(QString::fromUtf16(no))) << QString::fromUtf16(no).toStdString();
}

// GIVEN one definition table in a file, WHEN loaded, THEN these entries.
struct Expected {
    // The members follow the column order of the file: text, block, tag, width, flag.
    const char16_t* txt;
    const char16_t* blk;
    const char16_t* tag;
    qint32 width;
    bool ime;
};

void expectTable(std::initializer_list<Expected> defs)
{
    // The two extra entries are the blank ones that precede the definitions. A wrong size must
    // stop here, since the at() calls below would run past the end; the assertion leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(AttDefs.size(), qsizetype(defs.size()) + 2);
    for (int i = 0; i < 2; ++i) {
        const TBcadAtt& fixed = AttDefs.at(i);
        EXPECT_TRUE(fixed.BlkName.isEmpty() && fixed.TagName.isEmpty() && fixed.TxtStr.isEmpty()) << i;
        EXPECT_EQ(fixed.colwidth, 0);
        EXPECT_FALSE(fixed.ImeFlag || fixed.chkFlag);
    }
    int i = 2;
    for (const Expected& e : defs) {
        // The trace shows the index in AttDefs, so the first definition is reported as 2.
        SCOPED_TRACE(i);
        const TBcadAtt& def = AttDefs.at(i++);
        EXPECT_EQ(def.TxtStr, QString::fromUtf16(e.txt));
        EXPECT_EQ(def.BlkName, QString::fromUtf16(e.blk));
        EXPECT_EQ(def.TagName, QString::fromUtf16(e.tag));
        EXPECT_EQ(def.colwidth, e.width);
        EXPECT_EQ(def.ImeFlag, e.ime);
        EXPECT_FALSE(def.chkFlag);
    }
}

class AttDefsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        // This override replaces the base version, which therefore has to be called explicitly.
        TempDirTest::SetUp();
        // Left-overs that loading must clear.
        AttDefs = QList<TBcadAtt>(5, TBcadAtt{QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old"), 9, true, true});
    }
    void TearDown() override { AttDefs.clear(); }

    QString tsvPath() const { return path(QStringLiteral("Tarnwick.tsv")); }
};

TEST_F(AttDefsTest, LoadsWithAnyLineEnd)
{
    // Seven lines give five entries: the empty line and the one with three fields are dropped,
    // while four fields are enough and leave the flag false. Fields after the fifth are ignored.
    // The blank in "TITLE " is kept, $20 is read as 32, and " ON" does not set the flag.
    const QByteArray lines[] = {
        "\xE5\x9B\xB3\xE7\x95\xAA\tTITLE\tZNO\t120\ton", // 図番
        "three\tfields\tonly",
        "",
        "Name\tTITLE \tZNAME\t",
        "\"Tab\tcap\"\tBLK\tTAG\t$20\tOn\textra\tmore",
        "Width\tB\tT\tabc\t ON",
        "Ime\tB\tT\t-1\toN",
    };
    // The second and third pass load over the seven entries of the pass before, so loading must
    // replace the list and not extend it.
    for (const QByteArray& eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        SCOPED_TRACE(eol.toHex().toStdString());
        QByteArray file;
        for (const QByteArray& line : lines)
            file += line + eol;
        writeBytes(tsvPath(), file);
        // The return value counts only the definitions from the file, without the two fixed
        // entries.
        EXPECT_EQ(LoadAttDefs(tsvPath()), 5);
        expectTable({
            {u"図番", u"TITLE", u"ZNO", 120, true},
            {u"Name", u"TITLE ", u"ZNAME", 0, false},
            {u"Tab\tcap", u"BLK", u"TAG", 32, true},
            {u"Width", u"B", u"T", 0, false},
            {u"Ime", u"B", u"T", -1, true},
        });
    }
}

TEST_F(AttDefsTest, LoadsEachEncoding)
{
    // The A is only a placeholder: sliced(2) cuts off its one two-byte unit, and the Japanese text
    // takes its place below.
    const QByteArray utf16leLine = asciiUtf16("A\tB\tT\t10\r\n", true);
    const QByteArray utf16beLine = asciiUtf16("A\tB\tT\t10\r\n", false);
    const QByteArray files[] = {
        zumenUtf8() + "\tB\tT\t10\r\n",
        utf8Bom() + zumenUtf8() + "\tB\tT\t10\r\n",
        QByteArrayLiteral("\xFF\xFE") + zumenUtf16LE() + utf16leLine.sliced(2),
        QByteArrayLiteral("\xFE\xFF") + zumenUtf16BE() + utf16beLine.sliced(2),
        zumenCp932() + "\tB\tT\t10\r\n",
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        writeBytes(tsvPath(), bytes);
        EXPECT_EQ(LoadAttDefs(tsvPath()), 1);
        expectTable({{u"図面", u"B", u"T", 10, false}});
    }
}

TEST_F(AttDefsTest, NoFileGivesTheTwoFixedEntries)
{
    // A missing file is not an error: the count is 0 and no exception is thrown.
    EXPECT_EQ(LoadAttDefs(tsvPath()), 0);
    expectTable({});
}

TEST_F(AttDefsTest, UnreadableFileThrowsAndLeavesTheFixedEntries)
{
    // A folder at the file's place exists but cannot be read, also as root.
    ASSERT_TRUE(QDir().mkdir(tsvPath()));
    try {
        LoadAttDefs(tsvPath());
        FAIL() << "no error";
    } catch (const ConfigFileError& e) {
        EXPECT_TRUE(e.message().contains(tsvPath())) << e.what();
    }
    // The old entries from SetUp must be gone even though loading threw.
    expectTable({});
}

TEST_F(AttDefsTest, SaveWritesCrLfLinesInTheFilesEncoding)
{
    // The second line has an unreadable width and an empty last field; saving writes such text
    // unchanged instead of parsing it.
    const QStringList lines = {QStringLiteral("図面\tTITLE\tZNO\t120\ton"), QStringLiteral("a\tb\tc\tx\t")};
    const QByteArray body = zumenUtf8() + "\tTITLE\tZNO\t120\ton\r\na\tb\tc\tx\t\r\n";

    // New file: UTF-8 without BOM.
    EXPECT_EQ(saveDefinitionLines(tsvPath(), lines), TextEncoding::Utf8);
    EXPECT_EQ(readBytes(tsvPath()), body);

    // A UTF-8 file with BOM stays so.
    writeBytes(tsvPath(), utf8Bom() + "old\r\n");
    // The steps build on each other: the encoding is taken from the file being replaced, so the
    // BOM written here also decides the result of the next save.
    EXPECT_EQ(saveDefinitionLines(tsvPath(), lines), TextEncoding::Utf8Bom);
    EXPECT_EQ(readBytes(tsvPath()), utf8Bom() + body);

    // No lines: an empty file.
    EXPECT_EQ(saveDefinitionLines(tsvPath(), {}), TextEncoding::Utf8Bom);
    EXPECT_EQ(readBytes(tsvPath()), utf8Bom());
}

TEST_F(AttDefsTest, Cp932FileStaysCp932UntilALineDoesNotFit)
{
    const QByteArray cp932 = zumenCp932() + "\tTITLE\tZNO\t120\r\n";
    writeBytes(tsvPath(), cp932);
    ASSERT_EQ(LoadAttDefs(tsvPath()), 1);

    EXPECT_EQ(saveDefinitionLines(tsvPath(), {QStringLiteral("図面\tTITLE\tZNO\t120")}), TextEncoding::Cp932);
    EXPECT_EQ(readBytes(tsvPath()), cp932);

    // The emoji has no CP932 code, so the whole file changes to UTF-8 with BOM, including the line
    // that would still fit.
    EXPECT_EQ(saveDefinitionLines(tsvPath(), {QStringLiteral("図面\tTITLE\tZNO\t120"), emoji() + QStringLiteral("\tB\tT\t5")}),
              TextEncoding::Utf8Bom);
    EXPECT_EQ(readBytes(tsvPath()), utf8Bom() + zumenUtf8() + "\tTITLE\tZNO\t120\r\n\xF0\x9F\x98\x80\tB\tT\t5\r\n");
    EXPECT_EQ(LoadAttDefs(tsvPath()), 2);
    // Index 3 is the second definition, after the two fixed entries and the first one.
    EXPECT_EQ(AttDefs.at(3).TxtStr, emoji());
}

// The ending of the test name matters: the main function filters out names ending in
// AsUnprivilegedUser when run as root with the default filter.
TEST_F(AttDefsTest, SaveRefusesToOverwriteAFileItCannotReadAsUnprivilegedUser)
{
    // The folder stays writable, so the file could be replaced unseen.
    const QByteArray before = "a\tb\tc\t1\r\n";
    writeBytes(tsvPath(), before);
    QFile file(tsvPath());
    ASSERT_TRUE(file.setPermissions(QFileDevice::WriteOwner));
    // Tries whether the permission really blocks reading; if the file opens, the refusal cannot be
    // provoked, so the test restores the permissions and skips.
    if (file.open(QIODevice::ReadOnly)) {
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "file permissions do not stop reading here (running as root)";
    }
    EXPECT_THROW(saveDefinitionLines(tsvPath(), {QStringLiteral("x\ty\tz\t2")}), ConfigFileError);
    // Reading must be allowed again before the content can be compared.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readBytes(tsvPath()), before);
}

} // namespace
