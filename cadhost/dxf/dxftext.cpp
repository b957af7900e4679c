/*
 * Chooses the encoding of a drawing's strings and turns their raw bytes into text. DxfTextDecoder
 * settles on one conversion when it is constructed: UTF-8, a code page converter, or Latin-1 when
 * that converter is not valid. Each decode() call then runs the bytes through convert(), resolves
 * the \U+ escapes in the result and replaces any NUL that is left.
 */
#include "dxftext.h"

#include "dxfcodepage.h"

#include <QByteArray>

using namespace Qt::StringLiterals;

namespace {

struct CodePage
{
    const char16_t* dxfName;
    const char16_t* iconvName;
};

// $DWGCODEPAGE names as the hosts write them, and the matching iconv names.
constexpr CodePage kCodePages[] = {
    {u"ANSI_874", u"CP874"},     {u"ANSI_932", u"CP932"},     {u"ANSI_936", u"CP936"},
    {u"ANSI_949", u"CP949"},     {u"ANSI_950", u"CP950"},     {u"ANSI_1250", u"CP1250"},
    {u"ANSI_1251", u"CP1251"},   {u"ANSI_1252", u"CP1252"},   {u"ANSI_1253", u"CP1253"},
    {u"ANSI_1254", u"CP1254"},   {u"ANSI_1255", u"CP1255"},   {u"ANSI_1256", u"CP1256"},
    {u"ANSI_1257", u"CP1257"},   {u"ANSI_1258", u"CP1258"},   {u"ANSI_1361", u"JOHAB"},
    {u"DOS437", u"CP437"},       {u"DOS850", u"CP850"},       {u"DOS852", u"CP852"},
    {u"DOS855", u"CP855"},       {u"DOS857", u"CP857"},       {u"DOS860", u"CP860"},
    {u"DOS861", u"CP861"},       {u"DOS863", u"CP863"},       {u"DOS864", u"CP864"},
    {u"DOS865", u"CP865"},       {u"DOS866", u"CP866"},       {u"DOS869", u"CP869"},
    {u"DOS932", u"CP932"},       {u"DOS936", u"CP936"},       {u"DOS949", u"CP949"},
    {u"DOS950", u"CP950"},       {u"ISO8859-1", u"ISO-8859-1"}, {u"ISO8859-2", u"ISO-8859-2"},
    {u"ISO8859-3", u"ISO-8859-3"}, {u"ISO8859-4", u"ISO-8859-4"}, {u"ISO8859-5", u"ISO-8859-5"},
    {u"ISO8859-6", u"ISO-8859-6"}, {u"ISO8859-7", u"ISO-8859-7"}, {u"ISO8859-8", u"ISO-8859-8"},
    {u"ISO8859-9", u"ISO-8859-9"}, {u"MACINTOSH", u"MACINTOSH"}, {u"UTF8", u"UTF-8"},
    {u"UTF-8", u"UTF-8"},
};

// Lets convert() skip the code page converter for plain values. The cast is needed because char
// may be signed: a byte such as 0x83 would then be negative and pass as ASCII.
bool isAscii(std::string_view raw)
{
    for (const char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Value of count hex digits at text[pos], or -1.
int hexRun(const QString& text, qsizetype pos, int count)
{
    // Checked before any digit is read, so callers may ask for a run that reaches past the end of
    // the text.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexValue(text.at(pos + i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

QString dxfTextEncodingName(QStringView acadVer, QStringView codePage)
{
    const QStringView version = acadVer.trimmed();
    // "AC1021" and later: compare as text, all versions have the same shape.
    if (version.size() == 6 && version.startsWith(u"AC") && version.compare(u"AC1021") >= 0)
        return u"UTF-8"_s;
    // Reached for versions before AC1021 and for a version that is empty or oddly shaped; the code
    // page then decides, ignoring case and surrounding blanks.
    const QStringView page = codePage.trimmed();
    for (const CodePage& entry : kCodePages) {
        if (page.compare(QStringView(entry.dxfName), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(entry.iconvName);
    }
    return u"CP1252"_s;
}

QString dxfDecodeUnicodeEscapes(const QString& text)
{
    qsizetype at = text.indexOf(u"\\U+");
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (at >= 0) {
        const int bmp = hexRun(text, at + 3, 4);
        if (bmp < 0) {
            // Not an escape: done stays where it is, so the next append copies these characters
            // unchanged. "\U+12" comes out as "\U+12".
            at = text.indexOf(u"\\U+", at + 1);
            continue;
        }
        out.append(QStringView(text).mid(done, at - done));
        // A control character followed by four more digits is ezdxf's form of
        // a character beyond the BMP ("\U+0001f600").
        const int wide = bmp <= 0x10 ? hexRun(text, at + 3, 8) : -1;
        // The test for bmp <= 0x10 keeps the eight digits within int. "\U+0001f600" has bmp 1 and
        // wide 0x1F600, so it gives one character; "\U+00000041" has wide 0x41, below the limit,
        // and gives U+FFFD followed by the text "0041".
        if (wide >= 0x10000 && wide <= 0x10FFFF) {
            const char32_t ucs4 = static_cast<char32_t>(wide);
            out.append(QString::fromUcs4(&ucs4, 1));
            done = at + 11;
        } else if (const int low = QChar::isHighSurrogate(char32_t(bmp)) && QStringView(text).sliced(at + 7).startsWith(u"\\U+")
                                       ? hexRun(text, at + 10, 4) : -1;
                   low >= 0 && QChar::isLowSurrogate(char32_t(low))) {
            // Two escapes that form a surrogate pair are taken together, 7 + 7 units:
            // "\U+D83D\U+DE00" becomes U+1F600. Taken singly, each half would turn into U+FFFD.
            out.append(QChar(static_cast<char16_t>(bmp)));
            out.append(QChar(static_cast<char16_t>(low)));
            done = at + 14;
        } else {
            // NUL and unpaired surrogates are no characters: a D-Bus string
            // cannot carry them, so every host serves U+FFFD in their place.
            const bool character = bmp != 0 && !QChar::isSurrogate(char32_t(bmp));
            out.append(character ? QChar(static_cast<char16_t>(bmp)) : QChar(QChar::ReplacementCharacter));
            done = at + 7;
        }
        // The search resumes after the consumed escape, so text produced by one escape is not
        // scanned again.
        at = text.indexOf(u"\\U+", done);
    }
    out.append(QStringView(text).mid(done));
    return out;
}

DxfTextDecoder::DxfTextDecoder(const QString& encodingName)
    : m_name(encodingName)
{
    if (m_name.compare(u"UTF-8", Qt::CaseInsensitive) == 0) {
        m_utf8 = true;
        return;
    }
    auto codePage = std::make_unique<dxfcodepage::Decoder>(m_name);
    if (!codePage->isValid()) {
        // Without a converter Latin-1 at least keeps ASCII right and loses no byte.
        m_name = u"ISO-8859-1"_s;
        return;
    }
    m_codePage = std::move(codePage);
}

// Defined here because the header only forward-declares dxfcodepage::Decoder, and the unique_ptr
// needs the complete type to delete it.
DxfTextDecoder::~DxfTextDecoder() = default;

QString DxfTextDecoder::decode(std::string_view raw)
{
    QString text = dxfDecodeUnicodeEscapes(convert(raw));
    // A NUL byte, like an escaped U+0000, is no character a host can serve.
    if (text.contains(QChar(0)))
        text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return text;
}

QString DxfTextDecoder::convert(std::string_view raw)
{
    const auto size = static_cast<qsizetype>(raw.size());
    if (m_utf8)
        return QString::fromUtf8(raw.data(), size);
    // Without a converter every byte maps to the character of the same number; ASCII-only values
    // take the same short cut even when a converter exists.
    if (!m_codePage || isAscii(raw))
        return QString::fromLatin1(raw.data(), size);
    return m_codePage->decode(raw);
}
