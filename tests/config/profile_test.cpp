/*
 * Exercises reading and editing of an INI file through IniProfile, on real files in a temporary
 * folder. Most tests put down exact bytes, act through IniProfile, and then compare either the
 * values that lookup returns or the whole contents of the file. Comparing whole contents is what
 * shows that comments, blanks, line ends and encoding outlive a write, since a value read back
 * alone would hide such changes.
 */
#include "config/profile.h"

#include "testfiles.h"

#include <optional>

using namespace tarnwick;
using namespace testfiles;

namespace {

class IniProfileTest : public TempDirTest {
protected:
    // Only names the file. Nothing creates it until a test writes, which the checks that no file
    // was made depend on.
    QString iniPath() const { return path(QStringLiteral("Tarnwickini")); }

    // Keeps a missing key (nullopt) apart from a key with an empty value (an empty string), which
    // readString with a default cannot always do. It builds a new IniProfile for each call, so the
    // answer does not come from an object used for an earlier write.
    std::optional<QString> lookup(const QString& section, const QString& key) const
    {
        QString value;
        if (!IniProfile(iniPath()).read(section, key, &value))
            return std::nullopt;
        return value;
    }
};

TEST_F(IniProfileTest, ReadsAsWindowsDoes)
{
    writeBytes(iniPath(),
               "; settings of the main window\r\n"
               "[Plot]\r\n"
               "  LastPrinter  =  PDF Printer  \r\n"
               "Empty=\r\n"
               "Bare\r\n"
               "DQ=\"  spaced  \"\r\n"
               "SQ='single'\r\n"
               "Unmatched=\"half'\r\n"
               "Semi=a;b=c\r\n"
               "Japanese=" + zumenUtf8() + "\r\n"
               ";Commented=x\r\n"
               "\r\n"
               "[ plot ]\r\n"
               "Hidden=second section of the same name\r\n"
               "[Other]\r\n"
               "LastPrinter=other\r\n");

    struct Case {
        const char16_t* section;
        const char16_t* key;
        std::optional<QString> value;
    };
    // Section and key names match in any letter case. One matching pair of quotes is taken off and
    // the blanks inside it stay, while the mismatched pair of Unmatched is kept as text. Bare, a
    // line without an equals sign, counts as present but empty. Semi splits at its first equals
    // sign only, and its semicolon starts no comment. Hidden stands under a second heading, [ plot
    // ], and must not be found through Plot.
    const Case cases[] = {
        {u"plot", u"lastprinter", QStringLiteral("PDF Printer")},
        {u"PLOT", u"EMPTY", QString()},
        {u"Plot", u"Bare", QString()},
        {u"Plot", u"DQ", QStringLiteral("  spaced  ")},
        {u"Plot", u"SQ", QStringLiteral("single")},
        {u"Plot", u"Unmatched", QStringLiteral("\"half'")},
        {u"Plot", u"Semi", QStringLiteral("a;b=c")},
        {u"Plot", u"Japanese", zumen()},
        {u"Plot", u"Commented", std::nullopt},
        {u"Plot", u"Hidden", std::nullopt},
        {u"Plot", u"Missing", std::nullopt},
        {u"Missing", u"LastPrinter", std::nullopt},
        {u"Other", u"LastPrinter", QStringLiteral("other")},
    };
    for (const Case& c : cases) {
        const QString section = QString::fromUtf16(c.section);
        const QString key = QString::fromUtf16(c.key);
        SCOPED_TRACE((section + u'/' + key).toStdString());
        EXPECT_EQ(lookup(section, key), c.value);
    }

    const IniProfile ini(iniPath());
    // The default stands in for a missing key only; a key that is present but empty gives the
    // empty string.
    EXPECT_EQ(ini.readString(QStringLiteral("Plot"), QStringLiteral("Empty"), QStringLiteral("dflt")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("Plot"), QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(IniProfileTest, MissingFileGivesTheDefault)
{
    const IniProfile ini(iniPath());
    EXPECT_EQ(ini.readString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(IniProfileTest, LongValuesAreCutAt2047Characters)
{
    IniProfile ini(iniPath());
    // A value of exactly the limit must come back whole, which catches a cut that is one too
    // short. The longer one has four characters more, so reading drops just "cdef".
    const QString exact(IniProfile::MaxValueLength, u'a');
    const QString longer = QString(IniProfile::MaxValueLength, u'b') + QStringLiteral("cdef");
    ini.writeString(QStringLiteral("S"), QStringLiteral("Exact"), exact);
    ini.writeString(QStringLiteral("S"), QStringLiteral("Longer"), longer);
    EXPECT_EQ(lookup(QStringLiteral("S"), QStringLiteral("Exact")), exact);
    EXPECT_EQ(lookup(QStringLiteral("S"), QStringLiteral("Longer")), longer.left(IniProfile::MaxValueLength));
    // The file keeps the whole value; only reading cuts it.
    EXPECT_TRUE(readBytes(iniPath()).contains(longer.toUtf8()));
}

TEST_F(IniProfileTest, WriteChangesOnlyTheKeysLine)
{
    // The plain line feeds, the trailing blanks and the last line without an end are all things
    // that a writer which rebuilt the file from parsed keys would change.
    const QByteArray before =
        "; keep me  \n"
        "[Plot]\n"
        "  lastPRINTER  =  old value  ; not a comment\n"
        "LastCtbStb=monochrome.ctb\n"
        "\n"
        "[Other]   \n"
        "LastPrinter=untouched\n"
        "tail without line end";
    writeBytes(iniPath(), before);
    IniProfile(iniPath()).writeString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), QStringLiteral("新しい=値"));

    QByteArray after = before;
    // Everything up to the equals sign stays, including the indent and the key's own spelling.
    // Everything after it goes, also the part behind the semicolon, because that was value text.
    // The key of the same name in [Other] is left alone.
    after.replace("  lastPRINTER  =  old value  ; not a comment\n", "  lastPRINTER  =" + QStringLiteral("新しい=値").toUtf8() + "\n");
    EXPECT_EQ(readBytes(iniPath()), after);
}

TEST_F(IniProfileTest, NewKeyGoesAfterTheLastLineOfItsSection)
{
    const QByteArray before =
        "[Plot]\r\n"
        "LastPrinter=p\r\n"
        "; about the printer\r\n"
        "\r\n"
        "\r\n"
        "[Form]\r\n"
        "UseVBA=1\r\n";
    writeBytes(iniPath(), before);
    // The lower-case "plot" must find [Plot] rather than add a second section.
    IniProfile(iniPath()).writeString(QStringLiteral("plot"), QStringLiteral("LastCtbStb"), QStringLiteral("a.ctb"));

    // The new key follows the comment, the last line with text, and not the blank lines, so these
    // still separate the two sections.
    const QByteArray after =
        "[Plot]\r\n"
        "LastPrinter=p\r\n"
        "; about the printer\r\n"
        "LastCtbStb=a.ctb\r\n"
        "\r\n"
        "\r\n"
        "[Form]\r\n"
        "UseVBA=1\r\n";
    EXPECT_EQ(readBytes(iniPath()), after);
}

TEST_F(IniProfileTest, NewSectionGoesToTheEndInTheFilesLineEnds)
{
    // The last line has no end, so the writer must add one before the heading; otherwise the value
    // would run on as "p[Form]". The added ends are plain line feeds like the one already in the
    // file.
    writeBytes(iniPath(), "[Plot]\nLastPrinter=p");
    IniProfile ini(iniPath());
    ini.writeString(QStringLiteral("Form"), QStringLiteral("UseVBA"), QStringLiteral("1"));
    EXPECT_EQ(readBytes(iniPath()), QByteArray("[Plot]\nLastPrinter=p\n[Form]\nUseVBA=1\n"));

    // The last line of a section may lack its line end too.
    writeBytes(iniPath(), "[Plot]");
    // The file was replaced since this object last wrote, so the write has to start from the
    // current contents, or [Form] would come back. With no line end in the file to copy, CR LF is
    // used.
    ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), QStringLiteral("p"));
    EXPECT_EQ(readBytes(iniPath()), QByteArray("[Plot]\r\nLastPrinter=p\r\n"));
}

TEST_F(IniProfileTest, NewFileIsUtf8WithoutBomAndCrLf)
{
    IniProfile ini(iniPath());
    ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), zumen());
    // Comparing all bytes also proves that no BOM precedes the heading.
    EXPECT_EQ(readBytes(iniPath()), "[Plot]\r\nLastPrinter=" + zumenUtf8() + "\r\n");
}

TEST_F(IniProfileTest, AnySingleLineValueReadsBackAsWritten)
{
    writeBytes(iniPath(), "[Plot]\r\nLastPrinter=p\r\n[Form]\r\nUseVBA=1\r\n");
    // Many of these would change if stored as they are, because reading trims outer blanks and
    // takes off a matching pair of quotes. The value "quoted" with its quotes would read back
    // without them, so the writer has to store such values in a form that survives this. The lone
    // quote characters check that one character is not taken for both ends of a pair.
    const QString values[] = {
        zumen(),
        QStringLiteral("a=b"),
        QStringLiteral("a;b"),
        QStringLiteral("; looks like a comment"),
        QStringLiteral("[LooksLikeASection]"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("\""),
        QStringLiteral("'"),
        QStringLiteral("\"\""),
        QStringLiteral("\"half"),
        QStringLiteral("half'"),
        QStringLiteral("mid\"dle'"),
        QStringLiteral("  leading"),
        QStringLiteral("trailing  "),
        QStringLiteral("\tTAB\t"),
        QStringLiteral(" "),
        QString(),
        QStringLiteral("全角空白　"),
        emoji(),
    };
    IniProfile ini(iniPath());
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // Each round overwrites the same key, which sits between two known ones, so a value that
        // spilled out of its line would show in LastPrinter or UseVBA.
        ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastCtbStb"), value);
        EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastCtbStb")), value);
        EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastPrinter")), QStringLiteral("p"));
        EXPECT_EQ(lookup(QStringLiteral("Form"), QStringLiteral("UseVBA")), QStringLiteral("1"));
    }
    // Rewriting kept one line for the key.
    EXPECT_EQ(readBytes(iniPath()).count("LastCtbStb="), 1);
}

TEST_F(IniProfileTest, LineBreaksInAValueBecomeBlanks)
{
    IniProfile ini(iniPath());
    // Each CR and each LF turns into one blank: the CR LF before [Evil] gives two, the single LF
    // after it gives one.
    ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), QStringLiteral("a\r\n[Evil]\nb"));
    EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastPrinter")), QStringLiteral("a  [Evil] b"));
    // Had the breaks been written through, "b" would be a bare key in a real section and would
    // read as empty, not as missing.
    EXPECT_EQ(lookup(QStringLiteral("Evil"), QStringLiteral("b")), std::nullopt);
}

TEST_F(IniProfileTest, UnusableNamesAreRefused)
{
    IniProfile ini(iniPath());
    // A name is refused if it could not be found again: "]" would end the heading early, "=" would
    // end the key early, and a leading blank is trimmed on reading. An empty section name is
    // refused too.
    EXPECT_THROW(ini.writeString(QStringLiteral("A]B"), QStringLiteral("k"), QString()), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral("k=v"), QString()), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QStringLiteral("S"), QStringLiteral(" k"), QString()), std::invalid_argument);
    EXPECT_THROW(ini.writeString(QString(), QStringLiteral("k"), QString()), std::invalid_argument);
    // The names are checked before the file is touched, so a refused write leaves none behind.
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(IniProfileTest, Cp932FileKeepsItsEncodingUntilATextDoesNotFit)
{
    const QByteArray before = "[Plot]\r\nLastPrinter=" + zumenCp932() + "\r\n";
    writeBytes(iniPath(), before);
    EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastPrinter")), zumen());

    IniProfile ini(iniPath());
    ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastCtbStb"), QStringLiteral("図面.ctb"));
    // The new text has a CP932 form, so the old bytes stay as they were and the added line uses
    // the same encoding.
    EXPECT_EQ(readBytes(iniPath()), before + "LastCtbStb=" + zumenCp932() + ".ctb\r\n");

    // The emoji has no CP932 form, so the whole file moves to UTF-8, the old value included.
    // Unlike a new file, it gets a BOM.
    ini.writeString(QStringLiteral("Plot"), QStringLiteral("LastCtbStb"), emoji());
    EXPECT_EQ(readBytes(iniPath()),
              utf8Bom() + "[Plot]\r\nLastPrinter=" + zumenUtf8() + "\r\nLastCtbStb=\xF0\x9F\x98\x80\r\n");
    EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastPrinter")), zumen());
    EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastCtbStb")), emoji());
}

TEST_F(IniProfileTest, Utf16FilesStayUtf16)
{
    for (const bool le : {true, false}) {
        SCOPED_TRACE(le ? "LE" : "BE");
        const QByteArray bom = le ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF");
        const QByteArray name = le ? zumenUtf16LE() : zumenUtf16BE();
        writeBytes(iniPath(), bom + asciiUtf16("[Plot]\r\nLastPrinter=", le) + name + asciiUtf16("\r\n", le));
        EXPECT_EQ(lookup(QStringLiteral("Plot"), QStringLiteral("LastPrinter")), zumen());
        IniProfile(iniPath()).writeString(QStringLiteral("Plot"), QStringLiteral("LastPrinter"), QStringLiteral("x"));
        // The BOM and byte order stay, and the new text and its line end are written in 16-bit
        // units too.
        EXPECT_EQ(readBytes(iniPath()), bom + asciiUtf16("[Plot]\r\nLastPrinter=x\r\n", le));
    }
}

} // namespace
