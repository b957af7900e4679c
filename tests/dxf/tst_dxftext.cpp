// Encodings and escapes of DXF string values.

#include "dxftext.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DxfText, EncodingByVersionAndCodePage)
{
    struct Case
    {
        const char16_t* version;
        const char16_t* codePage;
        const char16_t* encoding;
    };
    const Case cases[] = {
        {u"AC1009", u"ANSI_1252", u"CP1252"}, {u"AC1015", u"ANSI_932", u"CP932"},
        {u"AC1018", u"ansi_936", u"CP936"},   {u"AC1015", u"ANSI_949", u"CP949"},
        {u"AC1015", u"ANSI_950", u"CP950"},   {u"AC1015", u"ANSI_1250", u"CP1250"},
        {u"AC1018", u"ANSI_1251", u"CP1251"}, {u"AC1009", u"DOS932", u"CP932"},
        {u"AC1009", u"", u"CP1252"},          {u"AC1015", u"ANSI_99999", u"CP1252"},
        {u"", u"ANSI_932", u"CP932"},         {u"AC1021", u"ANSI_932", u"UTF-8"},
        {u"AC1024", u"ANSI_1252", u"UTF-8"},  {u"AC1032", u"", u"UTF-8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dxfTextEncodingName(QStringView(c.version), QStringView(c.codePage)),
                  QString::fromUtf16(c.encoding))
            << QString::fromUtf16(c.version).toStdString() << ' ' << QString::fromUtf16(c.codePage).toStdString();
    }
}

TEST(DxfText, UnicodeEscapes)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"plain", u"plain"},
        {u"\\U+56F3\\U+9762", u"図面"},
        {u"a\\U+0041b", u"aAb"},
        {u"lower \\U+8a2d", u"lower 設"},
        {u"\\U+0001f600!", u"😀!"},         // ezdxf's form beyond the BMP
        {u"\\U+D83D\\U+DE00", u"😀"},       // a surrogate pair
        {u"\\U+0041F600", u"AF600"},        // not a control character: four digits only
        {u"\\U+12", u"\\U+12"},             // too short: kept as it is
        {u"\\U+12G4 \\U+", u"\\U+12G4 \\U+"},
        {u"\\u+0041", u"\\u+0041"},         // lower-case u is no escape
        {u"\\\\U+0041", u"\\A"},
        // No host can serve NUL or an unpaired surrogate over D-Bus: both hosts serve U+FFFD.
        {u"ab\\U+0000cd", u"ab\uFFFDcd"},
        {u"\\U+D800x", u"\uFFFDx"},
        {u"\\U+DE00\\U+D83D", u"\uFFFD\uFFFD"},
        {u"\\U+D83D\\U+0041", u"\uFFFDA"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dxfDecodeUnicodeEscapes(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(DxfText, DecodesCodePages)
{
    struct Case
    {
        const char16_t* encoding;
        const char* raw;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"CP932", "\x90\x7d\x96\xca\x96\xbc\x8f\xcc", u"図面名称"},
        {u"CP932", "\x83\x5c\x95\x5c\\U+20AC", u"ソ表€"}, // 0x5C trail bytes are no backslashes
        {u"CP936", "\xcd\xbc\xd6\xbd", u"图纸"},
        {u"CP949", "\xb5\xb5\xb8\xe9", u"도면"},
        {u"CP950", "\xb9\xcf\xad\xb1", u"圖面"},
        {u"CP1250", "\x8a\x9a", u"Šš"},
        {u"CP1251", "\xc0\xe1", u"Аб"},
        {u"CP1252", "Caf\xe9 \x80", u"Café €"},
        {u"UTF-8", "\xe5\x9b\xb3 \\U+9762", u"図 面"},
    };
    for (const Case& c : cases) {
        DxfTextDecoder decoder(QString::fromUtf16(c.encoding));
        EXPECT_EQ(decoder.encodingName(), QString::fromUtf16(c.encoding));
        EXPECT_EQ(decoder.decode(c.raw), QString::fromUtf16(c.text)) << c.raw;
    }
}

TEST(DxfText, UndecodableBytesBecomeReplacementCharacters)
{
    DxfTextDecoder decoder(u"CP932"_s);
    // A lead byte with an impossible trail, then one cut at the end.
    EXPECT_EQ(decoder.decode("a\x81\x0a" "b\x90"), u"a\uFFFD\nb\uFFFD");
    EXPECT_EQ(decoder.decode("\x90\x7d"), u"図"); // no state left behind
    DxfTextDecoder utf8(u"UTF-8"_s);
    EXPECT_EQ(utf8.decode("x\xff"), u"x\uFFFD");
    EXPECT_EQ(utf8.decode(std::string_view("a\0b", 3)), u"a\uFFFDb"); // as an escaped U+0000
}

// The bytes a code page leaves undefined read as glibc's iconv reads them
// (measured with iconv -f CPxxx), also where Windows' own tables give them
// a character: holes of the ANSI code pages, 932's lone bytes in private use.
TEST(DxfText, UndefinedBytesOfACodePageReadAsIconvReadsThem)
{
    struct Case
    {
        const char16_t* encoding;
        const char* raw;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"CP1252", "a\x81" "b\x8d\x8f\x90\x9d", u"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD"},
        {u"CP1252", "\x80\xa0\xff", u"\u20AC\u00A0\u00FF"},
        {u"CP1250", "\x81\x8d\x90", u"\uFFFD\u0164\uFFFD"},
        {u"CP932", "\x80|\xa0|\xfd|\xfe|\xff", u"\uFFFD|\uFFFD|\uFFFD|\uFFFD|\uFFFD"},
        {u"CP932", "\xf0\x40\x87\x40\xa1", u"\uE000\u2460\uFF61"}, // user area, NEC row 13, half-width kana
        {u"CP936", "\x80\xa1\xa1", u"\u20AC\u3000"},
        {u"CP950", "\x80", u"\u0080"},
        {u"CP949", "\x80", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        DxfTextDecoder decoder(QString::fromUtf16(c.encoding));
        EXPECT_EQ(decoder.decode(c.raw), QString::fromUtf16(c.text)) << QString::fromUtf16(c.encoding).toStdString();
    }
}

TEST(DxfText, UnknownEncodingFallsBackToLatin1)
{
    DxfTextDecoder decoder(u"NO-SUCH-ENCODING"_s);
    EXPECT_EQ(decoder.encodingName(), u"ISO-8859-1");
    EXPECT_EQ(decoder.decode("Caf\xe9"), u"Café");
}

} // namespace
