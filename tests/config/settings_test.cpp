/*
 * Checks how TarnwickSettings is read from and written to an INI file in a temporary folder. A
 * test either writes raw bytes and reads them over a set of defaults, or writes a settings object
 * and then looks at the bytes or reads them back. readSettings works on an object the caller has
 * already filled, so a default survives wherever the file gives no usable value.
 */
#include "config/settings.h"

#include "config/profile.h"
#include "testfiles.h"

using namespace tarnwick;
using namespace testfiles;

namespace {

// The window's values at first start.
TarnwickSettings firstStartDefaults()
{
    // LastPrinter and LastCtbStb keep what the struct gives them, which is empty:
    // OtherSectionsAndKeysStayAsTheyWere expects both keys to be written without a value.
    TarnwickSettings s;
    s.BlkName1 = QStringLiteral("TITLE");
    s.AttName1 = QStringLiteral("ZSHEET");
    s.BlkName2 = QStringLiteral("TITLE");
    s.AttName2 = QStringLiteral("ZITEM9");
    s.FileName = QStringLiteral("TBTOTOP.lsp");
    s.Command = QStringLiteral("TBTOTOP");
    s.FNameWidth = 230;
    s.UseVBA = true;
    return s;
}

// Compares with EXPECT_EQ, so one mismatch does not hide the next. A field added to
// TarnwickSettings goes unchecked until it gets a line here.
void expectSame(const TarnwickSettings& a, const TarnwickSettings& b)
{
    EXPECT_EQ(a.LastPrinter, b.LastPrinter);
    EXPECT_EQ(a.LastCtbStb, b.LastCtbStb);
    EXPECT_EQ(a.BlkName1, b.BlkName1);
    EXPECT_EQ(a.AttName1, b.AttName1);
    EXPECT_EQ(a.BlkName2, b.BlkName2);
    EXPECT_EQ(a.AttName2, b.AttName2);
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.Command, b.Command);
    EXPECT_EQ(a.FNameWidth, b.FNameWidth);
    EXPECT_EQ(a.UseVBA, b.UseVBA);
}

class SettingsTest : public TempDirTest {
protected:
    QString iniPath() const { return path(QStringLiteral("Tarnwickini")); }

    TarnwickSettings readWithDefaults(const TarnwickSettings& defaults) const
    {
        // readSettings changes its argument, so it works on a copy and the caller's defaults stay
        // usable for a later comparison.
        TarnwickSettings s = defaults;
        readSettings(iniPath(), s);
        return s;
    }
};

TEST_F(SettingsTest, FirstWriteCreatesTenKeysInFourSectionsInOrder)
{
    TarnwickSettings s = firstStartDefaults();
    s.LastPrinter = QStringLiteral("PDF");
    // The non-ASCII name shows that a new file is UTF-8 without a BOM.
    s.LastCtbStb = QStringLiteral("図面.ctb");
    writeSettings(iniPath(), s);

    EXPECT_EQ(readBytes(iniPath()),
              "[Plot]\r\n"
              "LastPrinter=PDF\r\n"
              "LastCtbStb=" + zumenUtf8() + ".ctb\r\n"
              "[BlkAtt]\r\n"
              "BlkName1=TITLE\r\n"
              "AttName1=ZSHEET\r\n"
              "BlkName2=TITLE\r\n"
              "AttName2=ZITEM9\r\n"
              "[RunLisp]\r\n"
              "FileName=TBTOTOP.lsp\r\n"
              "Command=TBTOTOP\r\n"
              "[Form]\r\n"
              "FNameWidth=230\r\n"
              "UseVBA=1\r\n");
}

TEST_F(SettingsTest, WrittenValuesReadBack)
{
    TarnwickSettings written;
    // Outer blanks, quotes, "=" and ";" all have a meaning in INI syntax, so these values come
    // back whole only if writer and reader agree on how to protect them.
    written.LastPrinter = QStringLiteral("  Printer with blanks ");
    written.LastCtbStb = QStringLiteral("\"quoted\".ctb");
    written.BlkName1 = QStringLiteral("表題");
    written.AttName1 = QStringLiteral("図番");
    written.BlkName2 = QStringLiteral("B=2");
    written.AttName2 = QStringLiteral("A;2");
    // An empty value must still be written as a key. Were it left out, the read below would bring
    // back the default TBTOTOP.lsp.
    written.FileName = QString();
    written.Command = QStringLiteral("(c:run)");
    written.FNameWidth = -12;
    written.UseVBA = false;
    writeSettings(iniPath(), written);

    expectSame(readWithDefaults(firstStartDefaults()), written);
}

TEST_F(SettingsTest, MissingFileKeepsEveryDefault)
{
    expectSame(readWithDefaults(firstStartDefaults()), firstStartDefaults());
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(SettingsTest, PresentEmptyFileNameDiffersFromAbsent)
{
    writeBytes(iniPath(), "[RunLisp]\r\nFileName=\r\n");
    const TarnwickSettings s = readWithDefaults(firstStartDefaults());
    // QString compares null and empty as equal, so this holds for either.
    EXPECT_EQ(s.FileName, QString());
    EXPECT_EQ(s.Command, QStringLiteral("TBTOTOP"));

    // writeBytes truncates the file, so FileName is now absent, not empty, and its default
    // applies.
    writeBytes(iniPath(), "[RunLisp]\r\nCommand=X\r\n");
    EXPECT_EQ(readWithDefaults(firstStartDefaults()).FileName, QStringLiteral("TBTOTOP.lsp"));
}

TEST_F(SettingsTest, UseVbaIsReadAsAnInteger)
{
    struct Case {
        const char* value;
        bool defaultValue;
        bool expected;
    };
    // Nonzero integers count as true, and text that is no integer leaves the default. "x"
    // therefore appears with both defaults, the empty value does not count as 0, and "1.0" does
    // not count as 1.
    const Case cases[] = {
        {"0", true, false},
        {"2", false, true},
        {"-1", false, true},
        {" 0 ", true, false},
        {"x", true, true},
        {"x", false, false},
        {"", true, true},
        {"1.0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("UseVBA=") + c.value);
        writeBytes(iniPath(), QByteArray("[Form]\r\nUseVBA=") + c.value + "\r\n");
        TarnwickSettings defaults = firstStartDefaults();
        defaults.UseVBA = c.defaultValue;
        EXPECT_EQ(readWithDefaults(defaults).UseVBA, c.expected);
    }
}

TEST_F(SettingsTest, FNameWidthMustBeADecimalInteger)
{
    struct Case {
        const char* value;
        qint32 expected; // the default is 230
    };
    // Outer blanks, one pair of quotes and a sign are accepted. 2147483647 is the largest qint32;
    // one more gives the default 230, neither wrapped nor clamped. The smallest value is spelt as
    // a subtraction because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"x", 230},
        {"0", 0},
        {"150", 150},
        {"  150  ", 150},
        {"\"120\"", 120},
        {"+7", 7},
        {"-5", -5},
        {"-2147483648", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"2147483648", 230},
        {"99999999999", 230},
        {"1.5", 230},
        {"12px", 230},
        {"$1F", 230},
        {"", 230},
        {"-", 230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("FNameWidth=") + c.value);
        writeBytes(iniPath(), QByteArray("[Form]\r\nFNameWidth=") + c.value + "\r\n");
        EXPECT_EQ(readWithDefaults(firstStartDefaults()).FNameWidth, c.expected);
    }
}

TEST_F(SettingsTest, OtherSectionsAndKeysStayAsTheyWere)
{
    writeBytes(iniPath(),
               "; written by hand\r\n"
               "[Extra]\r\n"
               "Keep = me\r\n"
               "[Plot]\r\n"
               "Custom=1\r\n"
               "LastPrinter=old\r\n");
    writeSettings(iniPath(), firstStartDefaults());
    const QByteArray after = readBytes(iniPath());
    // LastPrinter is replaced where it stands, the missing LastCtbStb goes to the end of its
    // section, and the missing sections follow after it. The comment line and the blanks around
    // "=" in Keep survive.
    EXPECT_TRUE(after.startsWith("; written by hand\r\n[Extra]\r\nKeep = me\r\n[Plot]\r\nCustom=1\r\nLastPrinter=\r\nLastCtbStb=\r\n[BlkAtt]\r\n"))
        << after.toStdString();
    EXPECT_EQ(IniProfile(iniPath()).readString(QStringLiteral("Extra"), QStringLiteral("Keep"), QString()), QStringLiteral("me"));
}

TEST_F(SettingsTest, Cp932FileFromAnEarlierRunReadsAndStaysCp932)
{
    // These bytes are not valid UTF-8, so the file is taken as CP932. The other values written
    // later are ASCII, which CP932 can hold, so the encoding need not change.
    writeBytes(iniPath(), "[BlkAtt]\r\nBlkName1=" + zumenCp932() + "\r\n");
    TarnwickSettings s = readWithDefaults(firstStartDefaults());
    EXPECT_EQ(s.BlkName1, zumen());
    writeSettings(iniPath(), s);
    const QByteArray after = readBytes(iniPath());
    EXPECT_TRUE(after.startsWith("[BlkAtt]\r\nBlkName1=" + zumenCp932() + "\r\n")) << after.toHex(' ').toStdString();
    // Starting from a bare object instead of the first-start values proves that the non-empty
    // values come from the file.
    expectSame(readWithDefaults(TarnwickSettings{}), s);
}

} // namespace
