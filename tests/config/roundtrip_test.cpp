// Files read back exactly what was written, whatever their encoding; damaged
// files are refused and left alone; untouched lines keep their bytes.

#include "config/attdefs.h"
#include "config/profile.h"
#include "config/textfile.h"

#include "testfiles.h"

#include <stdexcept>

using namespace tarnwick;
using namespace testfiles;

namespace {

// Half-width katakana "ﾂｱ" in CP932 is C2 B1, which is also UTF-8 for "±".
QString tsuA() { return QStringLiteral("ﾂｱ"); }
QByteArray tsuACp932() { return QByteArrayLiteral("\xC2\xB1"); }

class RoundTrip : public TempDirTest {};

struct IniEdit {
    const char* name;
    QByteArray before;
    const char16_t* key;   // written in section [S]
    QString value;
    const char16_t* other; // another key of [S] that must read as otherValue
    QString otherValue;
};

TEST_F(RoundTrip, Cp932IniReadsBackEveryValueAfterAnEdit)
{
    const IniEdit edits[] = {
        // The edit leaves only bytes that are valid UTF-8 as well.
        {"utf8-looking cp932", "[S]\r\nLastPrinter=" + zumenCp932() + "\r\nLastCtbStb=" + tsuACp932() + "\r\n",
         u"LastPrinter", QStringLiteral("abc"), u"LastCtbStb", tsuA()},
        // ICU's CP932 writes U+001A as 0x7F, which UTF-8 reads as U+007F.
        {"control character", "[S]\r\nA=" + zumenCp932() + "\r\n", u"A", QStringLiteral("x\u001Ay"), u"A",
         QStringLiteral("x\u001Ay")},
        {"new key", "[S]\r\nA=" + tsuACp932() + zumenCp932() + "\r\n", u"B", tsuA(), u"A", tsuA() + zumen()},
    };
    for (const IniEdit& e : edits) {
        SCOPED_TRACE(e.name);
        const QString ini = path(QString::fromLatin1(e.name) + QStringLiteral(".ini"));
        writeBytes(ini, e.before);
        IniProfile profile(ini);
        profile.writeString(QStringLiteral("S"), QString::fromUtf16(e.key), e.value);
        EXPECT_EQ(profile.readString(QStringLiteral("S"), QString::fromUtf16(e.key), QStringLiteral("?")), e.value);
        EXPECT_EQ(profile.readString(QStringLiteral("S"), QString::fromUtf16(e.other), QStringLiteral("?")),
                  e.otherValue);
    }
}

TEST_F(RoundTrip, UntouchedCp932LinesKeepTheirBytes)
{
    // ED 40 is an NEC-selected IBM extension; ICU writes its character as FA 5C.
    const QByteArray nec = QByteArrayLiteral("\xED\x40");
    const QString ini = path(QStringLiteral("nec.ini"));
    writeBytes(ini, "[S]\r\nA=" + nec + zumenCp932() + "\r\nB=1\r\n");
    IniProfile(ini).writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2") + zumen());
    EXPECT_EQ(readBytes(ini), "[S]\r\nA=" + nec + zumenCp932() + "\r\nB=2" + zumenCp932() + "\r\n");

    const QString tsv = path(QStringLiteral("nec.tsv"));
    writeBytes(tsv, nec + "\tBLK\tTAG\t10\r\n");
    ASSERT_EQ(LoadAttDefs(tsv), 1);
    saveDefinitionLines(tsv, {AttDefs[2].TxtStr + QStringLiteral("\tBLK\tTAG\t10"), zumen() + QStringLiteral("\tB\tT\t5")});
    EXPECT_EQ(readBytes(tsv), nec + "\tBLK\tTAG\t10\r\n" + zumenCp932() + "\tB\tT\t5\r\n");
}

// 纊 has two CP932 forms: FA 5C (IBM extension, what ICU writes) and ED 40
// (NEC-selected IBM extension). Lines in either form decode to the same text.
QByteArray kouIbm() { return QByteArrayLiteral("\xFA\x5C"); }
QByteArray kouNec() { return QByteArrayLiteral("\xED\x40"); }
QString kou() { return QStringLiteral("纊"); }

struct LineEdit {
    const char* name;
    QByteArray before;
    QString text; // the whole text written
    QByteArray after;
};

// Lines pair up by their place, as a diff pairs them: an untouched line keeps
// its own bytes even when another line has the same text in the other form.
TEST_F(RoundTrip, Cp932LinesPairByPlaceNotByTextAlone)
{
    const QByteArray ibm = kouIbm() + "\tB\tT\t1\r\n";
    const QByteArray nec = kouNec() + "\tB\tT\t1\r\n";
    const QString k = kou() + QStringLiteral("\tB\tT\t1\r\n");
    const LineEdit edits[] = {
        {"a third line edited", ibm + "x\r\n" + nec, k + QStringLiteral("y\r\n") + k, ibm + "y\r\n" + nec},
        {"a third line edited to the same text", "x\r\n" + ibm + nec, k + k + k, kouIbm() + "\tB\tT\t1\r\n" + ibm + nec},
        {"the first of the two edited", ibm + nec, QStringLiteral("y\r\n") + k, "y\r\n" + nec},
        {"the second of the two edited", nec + ibm, k + QStringLiteral("y\r\n"), nec + "y\r\n"},
        {"a line inserted before them", nec + ibm, QStringLiteral("n\r\n") + k + k, "n\r\n" + nec + ibm},
        {"a line inserted between them", nec + ibm, k + QStringLiteral("n\r\n") + k, nec + "n\r\n" + ibm},
        {"a line removed before them", "x\r\n" + nec + ibm, k + k, nec + ibm},
        {"an edited line is encoded afresh", nec, kou() + QStringLiteral("\tB\tT\t2\r\n"), kouIbm() + "\tB\tT\t2\r\n"},
        {"an unchanged line moved down keeps its bytes", "a\r\n" + nec + "b\r\n",
         QStringLiteral("a\r\nb\r\n") + k, "a\r\nb\r\n" + nec},
        {"a line's ending changes, its bytes stay", nec, kou() + QStringLiteral("\tB\tT\t1\n"), kouNec() + "\tB\tT\t1\n"},
    };
    for (const LineEdit& e : edits) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(decodeText(e.before).encoding, TextEncoding::Cp932);
        const EncodedText encoded = encodeText(e.text, TextEncoding::Cp932, e.before);
        EXPECT_EQ(encoded.encoding, TextEncoding::Cp932);
        EXPECT_EQ(encoded.bytes, e.after);
    }
}

// The same through the two writers of such files.
TEST_F(RoundTrip, Cp932DuplicateFormsSurviveSettingsAndDefinitionWrites)
{
    const QString tsv = path(QStringLiteral("kou.tsv"));
    const QByteArray ibm = kouIbm() + "\tBLK\tTAG\t10\r\n";
    const QByteArray nec = kouNec() + "\tBLK\tTAG\t10\r\n";
    writeBytes(tsv, ibm + nec + "x\tB\tT\t5\r\n");
    ASSERT_EQ(LoadAttDefs(tsv), 3);
    const QString k = kou() + QStringLiteral("\tBLK\tTAG\t10");
    saveDefinitionLines(tsv, {k, k, QStringLiteral("y\tB\tT\t5")});
    EXPECT_EQ(readBytes(tsv), ibm + nec + "y\tB\tT\t5\r\n");
    // A row inserted at the top (the grid saves every row).
    saveDefinitionLines(tsv, {QStringLiteral("n\tB\tT\t1"), k, k, QStringLiteral("y\tB\tT\t5")});
    EXPECT_EQ(readBytes(tsv), "n\tB\tT\t1\r\n" + ibm + nec + "y\tB\tT\t5\r\n");
    // The first of the two rows changed: the second keeps its NEC form.
    saveDefinitionLines(tsv, {QStringLiteral("n\tB\tT\t1"), QStringLiteral("z\tB\tT\t1"), k, QStringLiteral("y\tB\tT\t5")});
    EXPECT_EQ(readBytes(tsv), "n\tB\tT\t1\r\nz\tB\tT\t1\r\n" + nec + "y\tB\tT\t5\r\n");

    // The same key in two sections, its value in either form; the first edited.
    const QString ini = path(QStringLiteral("kou.ini"));
    writeBytes(ini, "[S]\r\nK=" + kouIbm() + "\r\n[T]\r\nK=" + kouNec() + "\r\n");
    IniProfile(ini).writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
    EXPECT_EQ(readBytes(ini), "[S]\r\nK=2\r\n[T]\r\nK=" + kouNec() + "\r\n");
    IniProfile(ini).writeString(QStringLiteral("S"), QStringLiteral("K"), kou());
    EXPECT_EQ(readBytes(ini), "[S]\r\nK=" + kouIbm() + "\r\n[T]\r\nK=" + kouNec() + "\r\n");
}

struct Caption {
    const char* name;
    QByteArray before; // the file before the save; empty: no file
    QString caption;
};

TEST_F(RoundTrip, DefinitionCaptionsReadBackAfterSave)
{
    const Caption captions[] = {
        {"utf8-looking cp932", zumenCp932() + "\tBLK\tTAG\t10\r\n", tsuA()},
        {"leading BOM character, new file", {}, QStringLiteral("\uFEFF") + zumen()},
        {"leading BOM character, utf16", "\xFF\xFE" + asciiUtf16("a\tb\tc\t1\r\n", true),
         QStringLiteral("\uFEFFx")},
        {"leading BOM character, cp932", zumenCp932() + "\tBLK\tTAG\t10\r\n", QStringLiteral("\uFEFFx")},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.name);
        const QString tsv = path(QString::fromLatin1(c.name) + QStringLiteral(".tsv"));
        if (!c.before.isEmpty())
            writeBytes(tsv, c.before);
        saveDefinitionLines(tsv, {c.caption + QStringLiteral("\tBLK\tTAG\t10")});
        ASSERT_EQ(LoadAttDefs(tsv), 1);
        EXPECT_EQ(AttDefs[2].TxtStr, c.caption);
    }
}

struct Damaged {
    const char* name;
    QByteArray bytes;
};

TEST_F(RoundTrip, DamagedFilesAreRefusedNamingTheFileAndNeverOverwritten)
{
    const Damaged files[] = {
        {"utf8 bom with invalid byte", utf8Bom() + "[S]\r\nA=\xFF\r\n"},
        {"utf16le of odd length", "\xFF\xFE" + asciiUtf16("[S]\r\nA=1\r\n", true) + "x"},
        {"utf16be of odd length", "\xFE\xFF" + asciiUtf16("[S]\r\nA=1\r\n", false) + "x"},
        {"neither utf8 nor cp932", "[S]\r\nA=\x81\x20\r\n"},
    };
    for (const Damaged& f : files) {
        SCOPED_TRACE(f.name);
        const QString file = path(QString::fromLatin1(f.name));
        writeBytes(file, f.bytes);
        try {
            readTextFile(file);
            ADD_FAILURE() << "read without error";
        } catch (const ConfigFileError& e) {
            EXPECT_TRUE(e.message().contains(file));
        }
        EXPECT_THROW(IniProfile(file).writeString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("x")),
                     ConfigFileError);
        EXPECT_THROW(LoadAttDefs(file), ConfigFileError);
        EXPECT_THROW(saveDefinitionLines(file, {QStringLiteral("a\tb\tc\t1")}), ConfigFileError);
        EXPECT_EQ(readBytes(file), f.bytes);
    }
}

TEST_F(RoundTrip, UnpairedSurrogates)
{
    const QString ini = path(QStringLiteral("s.ini"));
    const QString lone = QStringLiteral("K") + QChar(0xD800);
    // A key that could not be found again is refused before the file is touched.
    EXPECT_THROW(IniProfile(ini).writeString(QStringLiteral("S"), lone, QStringLiteral("v")), std::invalid_argument);
    EXPECT_THROW(IniProfile(ini).writeString(lone, QStringLiteral("K"), QStringLiteral("v")), std::invalid_argument);
    EXPECT_FALSE(QFile::exists(ini));
    // In a value or a caption it is written as U+FFFD, and the rest stays.
    IniProfile(ini).writeString(QStringLiteral("S"), QStringLiteral("K"), lone + zumen());
    EXPECT_EQ(IniProfile(ini).readString(QStringLiteral("S"), QStringLiteral("K"), {}), QStringLiteral("K\uFFFD") + zumen());
    const QString tsv = path(QStringLiteral("s.tsv"));
    saveDefinitionLines(tsv, {lone + QStringLiteral("\tB\tT\t1")});
    ASSERT_EQ(LoadAttDefs(tsv), 1);
    EXPECT_EQ(AttDefs[2].TxtStr, QStringLiteral("K\uFFFD"));
    EXPECT_THROW(encodeText(lone, TextEncoding::Utf8), std::invalid_argument);
}

} // namespace
