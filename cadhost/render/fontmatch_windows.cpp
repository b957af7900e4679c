// Font patterns matched through Qt's font database, where there is no
// fontconfig. The patterns are fontconfig's ("Liberation Sans",
// "sans-serif:lang=ja", "IPAMincho:weight=bold"): a family named is taken
// when it is installed, else a metric-compatible one; a generic family
// (sans-serif, serif, monospace) and a family that is not installed become
// the first installed of a list for the pattern's language, and at last
// any installed family that writes it. Windows' own fonts come first in
// each list, then those a Linux desktop (or Wine on one) has.

#include "fontresolver.h"

#include <QFontDatabase>
#include <QStringList>

namespace cadplot {
namespace {

// What parse keeps of a pattern: families in order of preference with their escapes removed, lang
// in lower case, and weight and slant reduced to yes or no.
struct Pattern
{
    QStringList families;
    QString lang;
    bool bold = false;
    bool italic = false;
};

// Splits text at each separator that no backslash escapes, removing the escapes.
QStringList splitUnescaped(const QString& text, QChar separator)
{
    // Starting with one empty part keeps last() valid and means the result is never empty, so
    // parse may call first() on it.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept as an ordinary character.
        if (c == u'\\' && i + 1 < text.size())
            parts.last() += text.at(++i);
        else if (c == separator)
            parts.append(QString());
        else
            parts.last() += c;
    }
    return parts;
}

// Splits at unescaped separators but keeps the escapes, for a second split.
QStringList splitKeeping(const QString& text, QChar separator)
{
    // Example: "A\-B-12:bold" split at ':' gives "A\-B-12" and "bold"; split again at '-' it gives
    // "A\-B" and "12"; splitUnescaped then turns the first into "A-B".
    QStringList parts{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            // Both characters are copied, so an escaped separator neither splits here nor loses
            // its protection before the next split.
            parts.last() += c;
            parts.last() += text.at(++i);
        } else if (c == separator) {
            parts.append(QString());
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

// Compares whole words in lower case; parse lowers each element before it asks.
bool boldWord(const QString& w)
{
    return w == u"bold" || w == u"demibold" || w == u"semibold" || w == u"extrabold" || w == u"ultrabold"
           || w == u"black" || w == u"heavy";
}

bool italicWord(const QString& w)
{
    return w == u"italic" || w == u"oblique";
}

Pattern parse(const QString& text)
{
    Pattern p;
    // The escapes must survive this split and the one at '-', since only the last split, at ',',
    // may remove them.
    const QStringList elements = splitKeeping(text, u':');
    // The families, then an optional "-size".
    const QString head = splitKeeping(elements.first(), u'-').first();
    for (const QString& family : splitUnescaped(head, u','))
        if (!family.trimmed().isEmpty())
            p.families.append(family.trimmed());
    // Element 0 is the family part handled above; the rest are style words or name=value pairs,
    // and names not tested for below are ignored.
    for (qsizetype i = 1; i < elements.size(); ++i) {
        // Splitting at the NUL character serves only to remove the escapes. Lower case lets the
        // tests below compare directly.
        const QString element = splitUnescaped(elements[i], QChar(0)).first().trimmed().toLower();
        const qsizetype eq = element.indexOf(u'=');
        const QString name = eq < 0 ? element : element.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : element.mid(eq + 1).trimmed();
        bool number = false;
        const int n = value.toInt(&number);
        if (eq < 0) {
            // Bare words only switch a style on, so "Arial:bold:italic" ends with both set.
            p.bold = p.bold || boldWord(name);
            p.italic = p.italic || italicWord(name);
        } else if (name == u"weight") {
            // Unlike a bare word, weight= replaces what came before: "Arial:bold:weight=80" ends
            // up not bold, as 80 is below 200.
            p.bold = number ? n >= 200 : boldWord(value); // fontconfig's FC_WEIGHT_BOLD
        } else if (name == u"slant") {
            // fontconfig numbers an upright slant 0 and the slanted ones above it.
            p.italic = number ? n > 0 : italicWord(value);
        } else if (name == u"style") {
            // A style value may hold several words, so it is searched rather than compared:
            // "style=bold italic" sets both flags.
            p.bold = p.bold || value.contains(u"bold");
            p.italic = p.italic || value.contains(u"italic") || value.contains(u"oblique");
        } else if (name == u"lang") {
            p.lang = value;
        }
    }
    return p;
}

enum class Generic { None, Sans, Serif, Mono };

// Only a whole name counts as generic: "sans" does, "Noto Sans" does not and is looked for as an
// installed family.
Generic genericOf(const QString& family)
{
    const QString f = family.toLower();
    if (f == u"sans-serif" || f == u"sans")
        return Generic::Sans;
    if (f == u"serif")
        return Generic::Serif;
    if (f == u"monospace" || f == u"mono")
        return Generic::Mono;
    return Generic::None;
}

// Families to try, best first; firstOf takes the first one installed. The language decides before
// the generic does, because a font without the language's characters is of no use whatever its
// style. In the Asian lists only Serif is told apart; Mono and None take the sans list.
QStringList candidates(Generic generic, const QString& lang)
{
    const bool serif = generic == Generic::Serif;
    // A prefix test, so that "ja-jp" counts as well as "ja".
    if (lang.startsWith(u"ja")) {
        const QStringList sans{QStringLiteral("Yu Gothic"),   QStringLiteral("Meiryo"),
                               QStringLiteral("MS Gothic"),   QStringLiteral("MS PGothic"),
                               QStringLiteral("MS UI Gothic"), QStringLiteral("IPAGothic"),
                               QStringLiteral("IPAPGothic"),  QStringLiteral("IPAexGothic"),
                               QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                               QStringLiteral("Source Han Sans JP"), QStringLiteral("TakaoGothic"),
                               QStringLiteral("VL Gothic")};
        if (!serif)
            return sans;
        // The sans list follows the serif one: Japanese text in the wrong style still beats text
        // that cannot be drawn.
        return QStringList{QStringLiteral("Yu Mincho"),        QStringLiteral("MS Mincho"),
                           QStringLiteral("MS PMincho"),       QStringLiteral("IPAMincho"),
                           QStringLiteral("IPAPMincho"),       QStringLiteral("IPAexMincho"),
                           QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Noto Serif JP"),
                           QStringLiteral("Source Han Serif JP"), QStringLiteral("TakaoMincho")}
               + sans;
    }
    if (lang.startsWith(u"zh")) {
        // "zh-tw", "zh-hk" and "zh-mo" take the traditional lists; plain "zh" and "zh-cn" take the
        // simplified ones.
        const bool traditional = lang.contains(u"tw") || lang.contains(u"hk") || lang.contains(u"mo");
        if (traditional)
            return serif ? QStringList{QStringLiteral("PMingLiU"), QStringLiteral("MingLiU"),
                                       QStringLiteral("Noto Serif CJK TC"), QStringLiteral("AR PL UMing TW"),
                                       QStringLiteral("Microsoft JhengHei"), QStringLiteral("Noto Sans CJK TC")}
                         : QStringList{QStringLiteral("Microsoft JhengHei"), QStringLiteral("Noto Sans CJK TC"),
                                       QStringLiteral("PMingLiU"), QStringLiteral("MingLiU")};
        return serif ? QStringList{QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                                   QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")}
                     : QStringList{QStringLiteral("Microsoft YaHei"), QStringLiteral("SimHei"),
                                   QStringLiteral("DengXian"), QStringLiteral("Noto Sans CJK SC"),
                                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("SimSun")};
    }
    if (lang.startsWith(u"ko"))
        return serif ? QStringList{QStringLiteral("Batang"), QStringLiteral("Noto Serif CJK KR"),
                                   QStringLiteral("Malgun Gothic"), QStringLiteral("Noto Sans CJK KR")}
                     : QStringList{QStringLiteral("Malgun Gothic"), QStringLiteral("Gulim"),
                                   QStringLiteral("Dotum"), QStringLiteral("Noto Sans CJK KR"),
                                   QStringLiteral("UnDotum")};
    // Reached with no language or one not listed above, such as "de"; match also comes here on
    // purpose by passing an empty language.
    switch (generic) {
    case Generic::Serif:
        return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                QStringLiteral("DejaVu Serif")};
    case Generic::Mono:
        return {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")};
    default:
        return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma")};
    }
}

// Families drawn with the same widths, either way round.
QStringList metricTwins(const QString& family)
{
    // The whole group is returned, the family asked for included. That costs nothing, as match
    // asks only after failing to find that family itself.
    static const QStringList kGroups[] = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
         QStringLiteral("Helvetica")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
         QStringLiteral("Times")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
         QStringLiteral("Courier")},
        {QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")},
    };
    for (const QStringList& group : kGroups)
        if (group.contains(family, Qt::CaseInsensitive))
            return group;
    return {};
}

// The language tests must stay in step with those in candidates. Any means that no particular
// script is needed, and match then skips its search by script.
QFontDatabase::WritingSystem writingSystemOf(const QString& lang)
{
    if (lang.startsWith(u"ja"))
        return QFontDatabase::Japanese;
    if (lang.startsWith(u"ko"))
        return QFontDatabase::Korean;
    if (lang.startsWith(u"zh"))
        return lang.contains(u"tw") || lang.contains(u"hk") || lang.contains(u"mo")
                   ? QFontDatabase::TraditionalChinese : QFontDatabase::SimplifiedChinese;
    return QFontDatabase::Any;
}

// The family list as it was when the object was made. match makes one for each call and uses it
// for every step, so all its steps look at the same list.
class Installed
{
public:
    Installed() : m_families(QFontDatabase::families()) {}
    // The installed spelling of a family, or an empty text.
    QString find(const QString& family) const
    {
        // Whole names are compared, so "Arial" does not find "Arial Narrow".
        for (const QString& f : m_families)
            if (f.compare(family, Qt::CaseInsensitive) == 0)
                return f;
        return {};
    }
    // The order of the list decides, not the order of the installed families. An empty list, as
    // metricTwins gives for a family it does not know, finds nothing.
    QString firstOf(const QStringList& list) const
    {
        for (const QString& f : list)
            if (QString found = find(f); !found.isEmpty())
                return found;
        return {};
    }
    // Any family that writes the language (Any: the first family at all),
    // not a vertical ('@') one.
    QString anyWriting(QFontDatabase::WritingSystem system) const
    {
        // The test for Any comes before the query of the family's writing systems, which is then
        // not needed.
        for (const QString& f : m_families)
            if (!f.startsWith(u'@') && (system == QFontDatabase::Any || QFontDatabase::writingSystems(f).contains(system)))
                return f;
        return {};
    }

private:
    QStringList m_families;
};

} // namespace

// Goes from the closest answer to the loosest: the families named, the list for the language, any
// family that writes the language, the list without a language, the system's font, anything. The
// result is empty only when no family is installed but vertical ones. gotBold and gotItalic tell
// what was asked for, not what the family found can show.
QString FontResolver::match(const QString& pattern, bool bold, bool italic, bool* gotBold, bool* gotItalic) const
{
    const Pattern p = parse(pattern);
    // The pattern's own style words ("Arial:bold") count as asked for.
    *gotBold = bold || p.bold;
    *gotItalic = italic || p.italic;
    const Installed installed;
    // Stays Sans when the pattern names no generic family, for example when its only family is not
    // installed.
    Generic generic = Generic::Sans;
    for (const QString& family : p.families) {
        // A generic name ends the search by name: in "Foo,serif,Arial" with Foo not installed,
        // Arial is never looked for and the serif list is used.
        if (const Generic g = genericOf(family); g != Generic::None) {
            generic = g;
            break;
        }
        if (QString found = installed.find(family); !found.isEmpty())
            return found;
        // Twins are tried before the pattern's next family: "Arial,Tahoma" gives Liberation Sans
        // where that and Tahoma are installed but Arial is not.
        if (QString twin = installed.firstOf(metricTwins(family)); !twin.isEmpty())
            return twin;
    }
    if (QString found = installed.firstOf(candidates(generic, p.lang)); !found.isEmpty())
        return found;
    // Any has to be left out here: anyWriting would answer it with the first family of all, before
    // the lists below had their turn.
    if (const QFontDatabase::WritingSystem system = writingSystemOf(p.lang); system != QFontDatabase::Any)
        if (QString found = installed.anyWriting(system); !found.isEmpty())
            return found;
    // The style still counts here, so a serif pattern whose language has no font gets Times New
    // Roman before Arial. Without an Asian language this is the same list as above and finds
    // nothing new.
    if (QString found = installed.firstOf(candidates(generic, QString())); !found.isEmpty())
        return found;
    // As fontconfig does, something installed rather than nothing.
    if (QString found = installed.find(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()); !found.isEmpty())
        return found;
    return installed.anyWriting(QFontDatabase::Any);
}

} // namespace cadplot
