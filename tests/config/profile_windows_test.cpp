// Our INI reader and writer held against the Windows profile functions
// (GetPrivateProfileStringW, WritePrivateProfileStringW) on the same files.
// They agree wherever the Windows functions are sound; where ours differ on
// purpose, the case says why. Run in the ja_JP locale (the ANSI code page
// is CP932, as on Japanese Windows). The Windows answers are those of Wine 8.

#include "config/profile.h"

#include "testfiles.h"

#include <QDir>

#include <optional>
#include <windows.h>

using namespace tarnwick;
using namespace testfiles;

namespace {

using Value = std::optional<QString>; // nullopt: absent (the default is given)

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// GetPrivateProfileStringW with a default no file holds, and a buffer of
// 2048 characters: 2047 and the NUL, our MaxValueLength.
Value windowsRead(const QString& file, const QString& section, const QString& key)
{
    const wchar_t* absent = L"\x01<absent>";
    wchar_t buffer[IniProfile::MaxValueLength + 1];
    const DWORD n = ::GetPrivateProfileStringW(section.toStdWString().c_str(), key.toStdWString().c_str(), absent,
                                               buffer, DWORD(std::size(buffer)), native(file).c_str());
    const QString value = QString::fromWCharArray(buffer, int(n));
    return value == QString::fromWCharArray(absent) ? Value() : Value(value);
}

Value oursRead(const QString& file, const QString& section, const QString& key)
{
    QString value;
    return IniProfile(file).read(section, key, &value) ? Value(value) : Value();
}

QByteArray utf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

class AgainstWindows : public TempDirTest {
protected:
    // A file of its own for each use: Wine keeps a profile file it has read.
    QString fresh()
    {
        return path(QStringLiteral("case-%1.ini").arg(++m_files));
    }

private:
    int m_files = 0;
};

TEST_F(AgainstWindows, ReadingAgrees)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char16_t* section;
        const char16_t* key;
        Value ours;
        // Where Windows answers otherwise: its answer, and the case says why.
        std::optional<Value> windows = std::nullopt;
    } cases[] = {
        {"plain", "[Plot]\r\nLastPrinter=P1\r\n", u"Plot", u"LastPrinter", QStringLiteral("P1")},
        {"any letter case", "[plot]\r\nlastprinter=P1\r\n", u"PLOT", u"LASTPRINTER", QStringLiteral("P1")},
        {"blanks around", "  [ Plot ]  \r\n  LastPrinter  =  P 1  \r\n", u"Plot", u"LastPrinter", QStringLiteral("P 1")},
        {"tabs, VT and FF", "[S]\r\n\t\vK\f=\f\tv\v\t\r\n", u"S", u"K", QStringLiteral("v")},
        {"double quotes", "[S]\r\nK=\"  x  \"\r\n", u"S", u"K", QStringLiteral("  x  ")},
        {"single quotes", "[S]\r\nK='x'\r\n", u"S", u"K", QStringLiteral("x")},
        {"quotes that do not match", "[S]\r\nK=\"x'\r\n", u"S", u"K", QStringLiteral("\"x'")},
        {"a quote inside", "[S]\r\nK=\"a\"b\"\r\n", u"S", u"K", QStringLiteral("a\"b")},
        {"one quote", "[S]\r\nK=\"\r\n", u"S", u"K", QStringLiteral("\"")},
        {"a comment", "[S]\r\n;K=x\r\n", u"S", u"K", std::nullopt},
        {"an indented comment", "[S]\r\n  ;K=x\r\n", u"S", u"K", std::nullopt},
        {"# is no comment", "[S]\r\n#K=x\r\n", u"S", u"#K", QStringLiteral("x")},
        {"; inside a value", "[S]\r\nK=a;b=c\r\n", u"S", u"K", QStringLiteral("a;b=c")},
        {"an empty value", "[S]\r\nK=\r\n", u"S", u"K", QString()},
        // A line without '=' names a key without a value. Windows gives the
        // default for it, yet writes to that line when the key is set; we
        // read the key as present and empty, as the line it writes to.
        {"a key without '='", "[S]\r\nK\r\n", u"S", u"K", QString(), Value()},
        {"a missing key", "[S]\r\nA=1\r\n", u"S", u"K", std::nullopt},
        {"a missing section", "[S]\r\nK=1\r\n", u"T", u"K", std::nullopt},
        {"the first section of a name counts", "[S]\r\nA=1\r\n[s]\r\nK=2\r\n", u"S", u"K", std::nullopt},
        {"the first key of a name counts", "[S]\r\nK=1\r\nK=2\r\n", u"S", u"K", QStringLiteral("1")},
        {"a section line without ']' is a key", "[S]\r\n[T\r\nK=1\r\n", u"S", u"K", QStringLiteral("1")},
        {"... with its value", "[S]\r\n[T=5\r\n", u"S", u"[T", QStringLiteral("5")},
        {"']' inside a section name", "[S]x]\r\nK=1\r\n", u"S]x", u"K", QStringLiteral("1")},
        {"words after ']'", "[S] old\r\nK=1\r\n", u"S", u"K", QStringLiteral("1")},
        {"keys before any section", "K=0\r\n[S]\r\nK=1\r\n", u"S", u"K", QStringLiteral("1")},
        {"LF line ends", "[S]\nK=lf\n", u"S", u"K", QStringLiteral("lf")},
        {"CR line ends", "[S]\rK=cr\r", u"S", u"K", QStringLiteral("cr")},
        {"a blank inside a key", "[S]\r\nA B=1\r\n", u"S", u"A B", QStringLiteral("1")},
        {"a long value is cut at 2047", "[S]\r\nK=" + QByteArray(3000, 'a') + "\r\n", u"S", u"K",
         QString(IniProfile::MaxValueLength, u'a')},
        {"CP932", "[S]\r\nK=" + zumenCp932() + "\r\n", u"S", u"K", zumen()},
        {"UTF-8 with a BOM", utf8Bom() + "[S]\r\nK=" + zumenUtf8() + "\r\n", u"S", u"K", zumen()},
        {"UTF-16 LE", "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nK=") + zumen() + QStringLiteral("\r\n")), u"S", u"K",
         zumen()},
        {"UTF-16 BE", "\xFE\xFF" + asciiUtf16("[S]\r\nK=", false) + zumenUtf16BE() + asciiUtf16("\r\n", false), u"S",
         u"K", zumen()},
        // UTF-8 without a BOM: Windows reads any file without one in the
        // ANSI code page; we read valid UTF-8 as UTF-8 (our new files are
        // UTF-8, and CP932 text is almost never valid UTF-8).
        {"UTF-8 without a BOM", "[S]\r\nK=" + zumenUtf8() + "\r\n", u"S", u"K", zumen(),
         Value(QStringLiteral("蝗ｳ髱｢"))},
        // A NUL byte: the Windows functions deal in C strings and stop
        // there; we keep the line as it is.
        {"a NUL inside a value", QByteArray("[S]\r\nK=a\0b\r\n", 12), u"S", u"K", QStringLiteral("a") + QChar(0) + u'b',
         Value(QStringLiteral("a"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = fresh();
        writeBytes(file, c.bytes);
        const QString section = QString::fromUtf16(c.section);
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(oursRead(file, section, key), c.ours);
        EXPECT_EQ(windowsRead(file, section, key), c.windows.value_or(c.ours));
    }
    // No file at all: the default, both.
    EXPECT_EQ(oursRead(path(QStringLiteral("none.ini")), QStringLiteral("S"), QStringLiteral("K")), Value());
    EXPECT_EQ(windowsRead(path(QStringLiteral("none.ini")), QStringLiteral("S"), QStringLiteral("K")), Value());
}

// The same write by both on copies of one file. Each reads the other's
// file as it reads its own; Windows reads every value we write as written.
// Where the bytes differ, the case says why.
TEST_F(AgainstWindows, WritingAgrees)
{
    const struct {
        const char* name;
        std::optional<QByteArray> before; // nullopt: no file yet
        const char16_t* section;
        const char16_t* key;
        QString value;
        bool sameBytes = true;
        // Where Windows' own write loses the value: what it reads back.
        std::optional<QString> windowsReadsItsOwn = std::nullopt;
    } cases[] = {
        {"a new file", std::nullopt, u"S", u"K", QStringLiteral("v")},
        {"a new key after the last line of its section", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n", u"S", u"K",
         QStringLiteral("v")},
        {"a new section at the end", "[S]\r\nA=1\r\n", u"T", u"K", QStringLiteral("v")},
        {"... of a file without a last line end", "[S]\r\nA=1", u"T", u"K", QStringLiteral("v")},
        {"a key without '='", "[S]\r\nK\r\n", u"S", u"K", QStringLiteral("v")},
        {"the first of two keys", "[S]\r\nK=1\r\nK=2\r\n", u"S", u"K", QStringLiteral("v")},
        {"Japanese into CP932", "[S]\r\nA=" + zumenCp932() + "\r\n", u"S", u"K", zumen()},
        {"Japanese into UTF-16", "\xFF\xFE" + utf16le(QStringLiteral("[S]\r\nK=") + zumen() + QStringLiteral("\r\n")),
         u"S", u"A", QStringLiteral("図")},
        // Windows rewrites every line ("  K  =  old" becomes "K=new", blank
        // lines go); we change the value alone and keep the rest byte for byte.
        {"a value among comments and blanks", "; c\r\n[S]\r\n  K  =  old  \r\n\r\nA=1\r\n", u"S", u"K",
         QStringLiteral("new"), false},
        {"a new key before a blank line", "[S]\r\nA=1\r\n\r\n[T]\r\n", u"S", u"K", QStringLiteral("v"), false},
        // Windows turns LF into CR LF; a file keeps its own line ends with us.
        {"an LF file", "[S]\nA=1\n", u"S", u"K", QStringLiteral("v"), false},
        // Windows writes blanks and quotes at the ends as they are and reads
        // them away; we quote such a value, so it reads back as written.
        {"blanks at the ends", "[S]\r\n", u"S", u"K", QStringLiteral("  v  "), false, QStringLiteral("v")},
        {"quotes at the ends", "[S]\r\n", u"S", u"K", QStringLiteral("\"q\""), false, QStringLiteral("q")},
        // A character CP932 lacks: Windows writes '?' for it; we turn the file
        // into UTF-8 with a BOM, which Windows reads as well (as measured under Wine).
        {"an emoji into CP932", "[S]\r\nA=" + zumenCp932() + "\r\n", u"S", u"K", emoji(), false,
         QStringLiteral("??")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = QString::fromUtf16(c.section);
        const QString key = QString::fromUtf16(c.key);
        const QString ours = fresh();
        const QString theirs = fresh();
        if (c.before) {
            writeBytes(ours, *c.before);
            writeBytes(theirs, *c.before);
        }
        IniProfile(ours).writeString(section, key, c.value);
        ASSERT_TRUE(::WritePrivateProfileStringW(section.toStdWString().c_str(), key.toStdWString().c_str(),
                                                 c.value.toStdWString().c_str(), native(theirs).c_str()));
        // Flushes Wine's copy of the file.
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, native(theirs).c_str());

        EXPECT_EQ(oursRead(ours, section, key), c.value);
        EXPECT_EQ(windowsRead(ours, section, key), c.value) << "Windows reads what we wrote";
        const Value windowsOwn = windowsRead(theirs, section, key);
        EXPECT_EQ(windowsOwn, c.windowsReadsItsOwn.value_or(c.value));
        EXPECT_EQ(oursRead(theirs, section, key), windowsOwn) << "we read what Windows wrote as it does";
        if (c.sameBytes)
            EXPECT_EQ(readBytes(ours), readBytes(theirs));
        else
            EXPECT_NE(readBytes(ours), readBytes(theirs)) << "the difference this case names is gone";
    }
}

// A new file with a text beyond ASCII: Windows writes it in the ANSI code
// page, we in UTF-8 without a BOM, which Windows then reads as CP932. Both
// read their own file back; the difference is the file format we chose.
TEST_F(AgainstWindows, ANewJapaneseFileIsUtf8WithUsAndAnsiWithWindows)
{
    const QString ours = fresh();
    const QString theirs = fresh();
    IniProfile(ours).writeString(QStringLiteral("S"), QStringLiteral("K"), zumen());
    ASSERT_TRUE(::WritePrivateProfileStringW(L"S", L"K", L"図面", native(theirs).c_str()));
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, native(theirs).c_str());
    EXPECT_EQ(readBytes(ours), "[S]\r\nK=" + zumenUtf8() + "\r\n");
    EXPECT_EQ(readBytes(theirs), "[S]\r\nK=" + zumenCp932() + "\r\n");
    EXPECT_EQ(oursRead(theirs, QStringLiteral("S"), QStringLiteral("K")), zumen());
    EXPECT_EQ(windowsRead(theirs, QStringLiteral("S"), QStringLiteral("K")), zumen());
}

} // namespace
