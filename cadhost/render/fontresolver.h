#pragma once

// Which installed font draws a text style: the style's TrueType file or
// family, or its SHX font and big font, mapped through a small table (which
// the user may extend) and then matched by fontconfig, which also knows the
// metric-compatible families (Arial → Liberation Sans and the like).

#include <QHash>
#include <QMutex>
#include <QString>

#include <vector>

namespace cadplot {

// A font as a drawing names it.
struct FontRequest
{
    QString font;    // a family, a TrueType file name, or an SHX font name
    QString bigFont; // an SHX big font, for Asian characters
    bool bold = false;
    bool italic = false;

    QString key() const;
    bool operator==(const FontRequest&) const = default;
};

struct ResolvedFont
{
    QString family;    // an installed family
    QString cjkFamily; // for the characters family lacks: Japanese, Chinese
    bool bold = false;
    bool italic = false;
};

// Font names (lower case, with or without extension) to fontconfig patterns
// ("Liberation Sans", "sans-serif:lang=ja", "IPAMincho:weight=bold").
class FontMap
{
public:
    // Common SHX fonts, big fonts and Windows font files.
    static FontMap builtIn();
    // Adds (or replaces) the lines of a map file: "NAME = PATTERN", '#'
    // comments. False with the line that is wrong; nothing is added then.
    bool load(const QString& path, QString* error);
    void add(const QString& name, const QString& pattern);
    // The pattern for a name, its base name tried second; empty when none.
    QString lookup(const QString& name) const;

private:
    QHash<QString, QString> m_patterns;
};

class FontResolver
{
public:
    // Drawings may name any number of fonts (MTEXT's \f): past mostFonts
    // requests, new ones resolve as the default font.
    explicit FontResolver(FontMap map = FontMap::builtIn(), qsizetype mostFonts = 4096);
    // Cached per request; safe from several threads.
    ResolvedFont resolve(const FontRequest& request) const;

private:
    QString match(const QString& pattern, bool bold, bool italic, bool* gotBold, bool* gotItalic) const;
    QString patternFor(const QString& font, bool* shx) const;

    FontMap m_map;
    qsizetype m_mostFonts;
    mutable QMutex m_mutex;
    mutable QHash<QString, ResolvedFont> m_cache;
};

// The resolver plots use unless told otherwise: the built-in map, with the
// file of setFontMapFile when one was set.
const FontResolver& defaultFontResolver();
// Reads a map file for defaultFontResolver; call before the first plot.
bool setFontMapFile(const QString& path, QString* error);

} // namespace cadplot
