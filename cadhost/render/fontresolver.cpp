/*
 * Turns the font and big font names of a drawing's text into installed families with bold and
 * italic flags. A FontMap leads from names to font patterns; it starts from the tables below and a
 * map file can add to it or replace entries. FontResolver looks a name up there, hands the pattern
 * to the platform's match and keeps the answer in a cache under a mutex. The default resolver
 * copies the default map when it is first asked for, so a map file has to be loaded before that.
 */
#include "fontresolver.h"

#include "regularfile.h"

#include <QFile>
#include <QMutexLocker>
#include <QStringDecoder>


namespace cadplot {
namespace {

// Latin SHX fonts are single-stroke: a plain sans stands in for the simple
// ones, a serif for the "roman" and "complex" ones. Big fonts hold Asian
// characters: Japanese (the host's usual drawings), Chinese, Korean. Windows
// font files are named by their family so that fontconfig's metric aliases
// apply.
constexpr const char* kBuiltIn[][2] = {
    {"txt", "Liberation Sans"}, {"simplex", "Liberation Sans"}, {"romans", "Liberation Sans"},
    {"isocp", "Liberation Sans"}, {"isoct", "Liberation Sans"}, {"isocp2", "Liberation Sans"},
    {"isoct2", "Liberation Sans"}, {"isocp3", "Liberation Sans"}, {"isoct3", "Liberation Sans"},
    {"iso", "Liberation Sans"}, {"greeks", "Liberation Sans"}, {"gbenor", "Liberation Sans"},
    {"gbeitc", "Liberation Sans:italic"}, {"monotxt", "Liberation Mono"}, {"romand", "Liberation Sans:bold"},
    {"romanc", "Liberation Serif"}, {"romant", "Liberation Serif:bold"}, {"complex", "Liberation Serif"},
    {"greekc", "Liberation Serif"}, {"italic", "Liberation Serif:italic"}, {"italicc", "Liberation Serif:italic"},
    {"italict", "Liberation Serif:italic"}, {"scripts", "Liberation Serif:italic"},
    {"scriptc", "Liberation Serif:italic"},
    // Big fonts.
    {"bigfont", "sans-serif:lang=ja"}, {"extfont", "sans-serif:lang=ja"}, {"extfont2", "sans-serif:lang=ja"},
    {"extslim", "sans-serif:lang=ja"}, {"extslim2", "sans-serif:lang=ja"}, {"jpn", "sans-serif:lang=ja"},
    {"kanji", "sans-serif:lang=ja"}, {"gbcbig", "sans-serif:lang=zh-cn"}, {"hztxt", "sans-serif:lang=zh-cn"},
    {"chineset", "sans-serif:lang=zh-tw"}, {"whgtxt", "sans-serif:lang=ko"}, {"whgdtxt", "sans-serif:lang=ko"},
    {"whtgtxt", "sans-serif:lang=ko"}, {"whtmtxt", "sans-serif:lang=ko"},
    // Windows font files.
    {"arial.ttf", "Arial"}, {"arialbd.ttf", "Arial:bold"}, {"ariali.ttf", "Arial:italic"},
    {"arialbi.ttf", "Arial:bold:italic"}, {"arialn.ttf", "Arial Narrow"}, {"times.ttf", "Times New Roman"},
    {"timesbd.ttf", "Times New Roman:bold"}, {"timesi.ttf", "Times New Roman:italic"},
    {"timesbi.ttf", "Times New Roman:bold:italic"}, {"cour.ttf", "Courier New"},
    {"courbd.ttf", "Courier New:bold"}, {"isocpeur.ttf", "Liberation Sans"}, {"isocteur.ttf", "Liberation Sans"},
    {"msgothic.ttc", "sans-serif:lang=ja"}, {"msmincho.ttc", "serif:lang=ja"}, {"meiryo.ttc", "sans-serif:lang=ja"},
    {"yugothm.ttc", "sans-serif:lang=ja"}, {"yugothr.ttc", "sans-serif:lang=ja"}, {"yumin.ttf", "serif:lang=ja"},
    {"simsun.ttc", "serif:lang=zh-cn"}, {"simhei.ttf", "sans-serif:lang=zh-cn"}, {"mingliu.ttc", "serif:lang=zh-tw"},
    {"batang.ttc", "serif:lang=ko"}, {"gulim.ttc", "sans-serif:lang=ko"},
    // Families that fontconfig does not alias.
    {"ms gothic", "sans-serif:lang=ja"}, {"ms pgothic", "sans-serif:lang=ja"}, {"ms ui gothic", "sans-serif:lang=ja"},
    {"ms mincho", "serif:lang=ja"}, {"ms pmincho", "serif:lang=ja"}, {"meiryo", "sans-serif:lang=ja"},
    {"meiryo ui", "sans-serif:lang=ja"}, {"yu gothic", "sans-serif:lang=ja"}, {"yu mincho", "serif:lang=ja"},
    {"simsun", "serif:lang=zh-cn"}, {"nsimsun", "serif:lang=zh-cn"}, {"simhei", "sans-serif:lang=zh-cn"},
    {"mingliu", "serif:lang=zh-tw"}, {"pmingliu", "serif:lang=zh-tw"}, {"arial unicode ms", "sans-serif:lang=ja"},
};

// The same families under their Japanese and Chinese names.
constexpr const char16_t* kBuiltInNative[][2] = {
    {u"ｍｓ ゴシック", u"sans-serif:lang=ja"}, {u"ｍｓ ｐゴシック", u"sans-serif:lang=ja"},
    {u"ｍｓ 明朝", u"serif:lang=ja"}, {u"ｍｓ ｐ明朝", u"serif:lang=ja"}, {u"メイリオ", u"sans-serif:lang=ja"},
    {u"游ゴシック", u"sans-serif:lang=ja"}, {u"游明朝", u"serif:lang=ja"}, {u"宋体", u"serif:lang=zh-cn"},
    {u"黑体", u"sans-serif:lang=zh-cn"}, {u"新細明體", u"serif:lang=zh-tw"},
};

// A name that is looked up in the map, so a map file that redefines "txt" also changes what
// unknown SHX fonts become.
constexpr const char* kDefaultShx = "txt";
// A pattern, not a name: it goes to match as it is, without a lookup.
constexpr const char* kDefaultBigFont = "sans-serif:lang=ja";

// The one form of a name used as a key. add, lookup and load all go through it, so "@MS Gothic"
// and "ms gothic" are the same entry.
QString normalised(const QString& name)
{
    QString n = name.trimmed().toLower();
    if (n.startsWith(u'@')) // vertical variants of Asian fonts
        n.remove(0, 1);
    return n;
}

// Cuts at the last dot only, and a name that starts with its only dot stays whole, so the result
// is empty only for an empty name.
QString baseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool hasExtension(const QString& name, const char* ext)
{
    return name.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

// The bytes of a line as a terminal may show them: printable ASCII and
// other valid UTF-8 as they are, control bytes (C0, DEL, C1) and bytes that
// are no UTF-8 as \xNN, a backslash as \\; cut after most bytes.
QString escaped(const QByteArray& raw, qsizetype most)
{
    // The cut counts bytes and may fall inside a character; what is left of that character is then
    // written as \xNN by the length check below.
    const QByteArray head = raw.left(most);
    QString out;
    qsizetype i = 0;
    // Always two digits, padded with a zero: byte 7 becomes \x07.
    const auto hex = [&out](unsigned char c) { out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0')); };
    while (i < head.size()) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f)
                hex(c);
            else if (c == '\\')
                out += QStringLiteral("\\\\");
            else
                out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        // One UTF-8 sequence: its length from the lead byte, then checked whole.
        const qsizetype length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        // mid returns fewer bytes at the end of the text, which marks a sequence as cut short.
        const QByteArray sequence = head.mid(i, length);
        // A new decoder for each sequence, so that an error in one does not carry over to the
        // next.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(sequence);
        // U+0080 to U+009F are valid UTF-8 but still control characters, so decoding without an
        // error is not enough to let them through.
        const bool control = decoded.size() == 1 && decoded[0].unicode() >= 0x80 && decoded[0].unicode() < 0xa0;
        if (length == 1 || sequence.size() < length || utf8.hasError() || control) {
            // Only the lead byte is written and passed over. The bytes after it come round as
            // length 1 and are escaped in their turn: C2 9B gives \xc2\x9b.
            hex(c);
            ++i;
            continue;
        }
        out += decoded;
        i += length;
    }
    if (raw.size() > most)
        out += QStringLiteral("...");
    return out;
}

QString escapedLine(const QByteArray& raw)
{
    return escaped(raw, 120);
}

// A file name in a message: its characters that a terminal would act on escaped.
QString shown(const QString& path)
{
    return escaped(path.toUtf8(), 4096);
}

// A tab counts as a control character too, so load refuses a line with one between its name and
// its pattern.
bool hasControl(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0))
            return true;
    }
    return false;
}


} // namespace

// Requests that differ only in case share a key. Arial.ttf in bold without a big font gives
// "arial.ttf||b-".
QString FontRequest::key() const
{
    return font.toLower() + u'|' + bigFont.toLower() + u'|' + QChar(bold ? u'b' : u'-') + QChar(italic ? u'i' : u'-');
}

FontMap FontMap::builtIn()
{
    FontMap map;
    for (const auto& [name, pattern] : kBuiltIn)
        map.add(QString::fromLatin1(name), QString::fromLatin1(pattern));
    // normalised does not turn full-width letters into ASCII ones, so these spellings need entries
    // of their own.
    for (const auto& [name, pattern] : kBuiltInNative)
        map.add(QString::fromUtf16(name), QString::fromUtf16(pattern));
    return map;
}

void FontMap::add(const QString& name, const QString& pattern)
{
    // A name already present gets the new pattern.
    m_patterns.insert(normalised(name), pattern.trimmed());
}

// The full name goes first, so that "arialbd.ttf" finds its own bold entry; "romans.shx" has none
// and is found as "romans". An empty result means the map does not know the name.
QString FontMap::lookup(const QString& name) const
{
    const QString n = normalised(name);
    if (const auto it = m_patterns.constFind(n); it != m_patterns.cend())
        return it.value();
    return m_patterns.value(baseName(n));
}

// All or nothing: entries are gathered apart and reach the map only when every line was good. On
// false the map is as it was and error holds the reason.
bool FontMap::load(const QString& path, QString* error)
{
    QFile file;
    if (!openRegularFile(path, shown(path), file, error))
        return false;
    constexpr qint64 kMostBytes = 1 << 20; // a map is a few lines
    // One byte more than allowed is asked for, so a file that is too large shows itself without
    // its size being queried; exactly 1 MiB still passes.
    const QByteArray bytes = file.read(kMostBytes + 1);
    if (bytes.size() > kMostBytes) {
        *error = QStringLiteral("%1 is not a font map: larger than 1 MiB").arg(shown(path));
        return false;
    }
    // read returns what it got before a failure, so this check keeps part of a file from passing
    // as the whole map.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(shown(path), file.errorString());
        return false;
    }
    QHash<QString, QString> read;
    int number = 0;
    for (QByteArray raw : bytes.split('\n')) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        // Decoding line by line lets the message name the line that is not UTF-8.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString line = utf8.decode(raw);
        if (utf8.hasError()) {
            *error = QStringLiteral("%1:%2: not UTF-8: %3").arg(shown(path)).arg(number).arg(escapedLine(raw));
            return false;
        }
        // '#' starts a comment anywhere in a line, so neither a name nor a pattern can contain
        // one.
        const QString text = line.section(u'#', 0, 0).trimmed();
        if (text.isEmpty())
            continue;
        // The first '=' divides the line and later ones belong to the pattern: "kanji =
        // sans-serif:lang=ja" gives "kanji" and "sans-serif:lang=ja".
        const qsizetype eq = text.indexOf(u'=');
        const QString name = eq > 0 ? normalised(text.left(eq)) : QString();
        const QString pattern = eq > 0 ? text.mid(eq + 1).trimmed() : QString();
        // The name is tested after normalising, so a lone "@" is refused as well.
        if (name.isEmpty() || pattern.isEmpty() || hasControl(text)) {
            *error = QStringLiteral("%1:%2: not \"NAME = FONT\": %3").arg(shown(path)).arg(number)
                         .arg(escapedLine(raw.trimmed()));
            return false;
        }
        // When a name comes twice in the file, the later line wins.
        read.insert(name, pattern);
    }
    // Laid over the present entries: names that the file does not mention keep their patterns.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        m_patterns.insert(it.key(), it.value());
    return true;
}

FontResolver::FontResolver(FontMap map, qsizetype mostFonts) : m_map(std::move(map)), m_mostFonts(mostFonts) {}

// The pattern for a font name: the map's entry, else the default SHX font for an empty name or an
// unknown .shx, else the name itself as a family. shx tells whether the name ends in .shx,
// whichever way was taken.
QString FontResolver::patternFor(const QString& font, bool* shx) const
{
    const QString name = normalised(font);
    *shx = hasExtension(name, ".shx");
    if (name.isEmpty())
        return m_map.lookup(QString::fromLatin1(kDefaultShx));
    if (QString mapped = m_map.lookup(name); !mapped.isEmpty())
        return mapped;
    // SHX fonts are not installed families, so searching for this one by its name would be
    // pointless.
    if (*shx)
        return m_map.lookup(QString::fromLatin1(kDefaultShx));
    // A TrueType file the table lacks is usually named after its family.
    QString family = hasExtension(name, ".ttf") || hasExtension(name, ".ttc") || hasExtension(name, ".otf")
                         ? baseName(font.trimmed()) : font.trimmed();
    // fontconfig patterns give '-', ':' and ',' meanings; a family is literal.
    family.replace(u'\\', QStringLiteral("\\\\")).replace(u'-', QStringLiteral("\\-"))
        .replace(u':', QStringLiteral("\\:")).replace(u',', QStringLiteral("\\,"));
    // Backslashes were doubled before the others were added, or the added ones would be doubled
    // too. "Foo-Bar.ttf" comes out as "Foo\-Bar", which match reads as the family "Foo-Bar".
    return family;
}

ResolvedFont FontResolver::resolve(const FontRequest& request) const
{
    const QString key = request.key();
    // Held while match runs, so a second thread with the same request waits and then finds the
    // answer in the cache.
    QMutexLocker lock(&m_mutex);
    if (const auto it = m_cache.constFind(key); it != m_cache.cend())
        return it.value();
    // With the cache full, a new request gets the font of the default request, which bounds both
    // the memory and the number of searches. The default request itself is let through, or the
    // call below would never end; the cache can so hold one entry more than m_mostFonts.
    if (m_cache.size() >= m_mostFonts && key != FontRequest().key()) {
        // The inner call takes the same mutex, so it has to be released first.
        lock.unlock();
        return resolve(FontRequest());
    }
    ResolvedFont r;
    bool shx = false;
    bool bold = false, italic = false;
    // bold and italic come back set when either the request or the pattern asks for them, as with
    // "arialbd.ttf", which maps to "Arial:bold".
    r.family = match(patternFor(request.font, &shx), request.bold, request.italic, &bold, &italic);
    r.bold = bold;
    r.italic = italic;
    // No big font and one that the map does not know both end with the Japanese default, so
    // cjkFamily is searched for in every case.
    QString big = request.bigFont.trimmed().isEmpty() ? QString() : m_map.lookup(request.bigFont);
    if (big.isEmpty())
        big = QString::fromLatin1(kDefaultBigFont);
    // The big font is matched without a style, and its flags are dropped: bold and italic in the
    // result speak of family alone.
    bool unusedBold = false, unusedItalic = false;
    r.cjkFamily = match(big, false, false, &unusedBold, &unusedItalic);
    m_cache.insert(key, r);
    return r;
}

namespace {

// Made on first use and shared by the two functions below: one changes it, the other copies it.
FontMap& defaultMap()
{
    static FontMap map = FontMap::builtIn();
    return map;
}

} // namespace

// Files loaded one after another add up, the later one winning for a name in both; one that fails
// changes nothing.
bool setFontMapFile(const QString& path, QString* error)
{
    return defaultMap().load(path, error);
}

const FontResolver& defaultFontResolver()
{
    // Made once, from a copy of the map as it is at the first call. A map file loaded later still
    // reports success but does not reach this resolver.
    static const FontResolver resolver(defaultMap());
    return resolver;
}

} // namespace cadplot
