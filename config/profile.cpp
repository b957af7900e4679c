/*
 * Reads and changes single INI keys by working on the file's text as a list of lines that keep
 * their own endings. Both directions split the text and let findKey locate the key through
 * parseLine; reading then strips quotes from the value, while writing edits or inserts lines,
 * joins the list again and hands the whole text to writeTextFile. The object holds only the path.
 * valueAsWritten and valueAsRead are a pair: a change to the quoting in one needs the matching
 * change in the other.
 */
#include "config/profile.h"

#include "config/textfile.h"

#include <QList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace tarnwick {

namespace {

QString joinLines(const QList<TextLine>& lines)
{
    QString text;
    for (const TextLine& line : lines)
        text += line.content + line.ending;
    return text;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name and value are views into the text given to parseLine, so that string must outlive them
// and stay unmodified while they are used.
struct ParsedLine {
    enum Kind { Blank, Comment, Section, Entry } kind = Blank;
    QStringView name;   // section name or key, trimmed
    QStringView value;  // trimmed, quotes still on
    qsizetype valueStart = -1; // index just after '=', -1 for a key without '='
};

ParsedLine parseLine(QStringView content)
{
    ParsedLine parsed;
    const QStringView trimmed = trimBlanks(content);
    if (trimmed.isEmpty())
        return parsed;
    if (trimmed.front() == u';') {
        parsed.kind = ParsedLine::Comment;
        return parsed;
    }
    if (trimmed.front() == u'[') {
        // The last ']' closes the name, so "[a]b]" names the section "a]b", and text after that
        // bracket is ignored.
        const qsizetype close = trimmed.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = ParsedLine::Section;
            parsed.name = trimBlanks(trimmed.sliced(1, close - 1));
            return parsed;
        }
        // Without its ']' the line is read as a key, as Windows does.
    }
    parsed.kind = ParsedLine::Entry;
    // The first '=' divides the line: "a=b=c" is key "a" with value "b=c". It is searched in the
    // untrimmed content so that valueStart can index the line as it stands in the file.
    const qsizetype eq = content.indexOf(u'=');
    if (eq < 0) {
        // A bare name is a present key with an empty value.
        parsed.name = trimmed;
        return parsed;
    }
    parsed.name = trimBlanks(content.first(eq));
    parsed.value = trimBlanks(content.sliced(eq + 1));
    parsed.valueStart = eq + 1;
    return parsed;
}

struct KeyPosition {
    qsizetype sectionLine = -1; // -1: no such section
    qsizetype keyLine = -1;     // -1: no such key in it
    qsizetype lastLine = -1;    // last non-blank line of the section
};

// Skips everything before the first matching section header and stops at the next header of
// whatever name, so a repeated section is not searched. The scan goes on after the key is found,
// but keyLine keeps the first match.
KeyPosition findKey(const QList<TextLine>& lines, QStringView section, QStringView key)
{
    KeyPosition pos;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parseLine(lines.at(i).content);
        if (pos.sectionLine < 0) {
            if (parsed.kind == ParsedLine::Section && sameName(parsed.name, section))
                pos.sectionLine = pos.lastLine = i;
            continue;
        }
        if (parsed.kind == ParsedLine::Section)
            break;
        // Trailing blank lines do not count, so a new key lands above the gap that separates this
        // section from the next; comment lines do count.
        if (parsed.kind != ParsedLine::Blank)
            pos.lastLine = i;
        if (parsed.kind == ParsedLine::Entry && pos.keyLine < 0 && sameName(parsed.name, key))
            pos.keyLine = i;
    }
    return pos;
}

QString valueAsRead(QStringView value)
{
    // The size test keeps a lone quote from being taken as both ends. Just one pair is removed:
    // ""a"" gives "a" with its quotes.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > IniProfile::MaxValueLength) {
        // If character 2046 is the first half of a pair, the value is cut to 2046 characters
        // instead of 2047.
        qsizetype length = IniProfile::MaxValueLength;
        // Never keep half of a surrogate pair.
        if (value.at(length - 1).isHighSurrogate())
            --length;
        value = value.first(length);
    }
    return value.toString();
}

// The text to put after '=' so that valueAsRead gives the value back.
QString valueAsWritten(const QString& value)
{
    QString text = withoutLoneSurrogates(value);
    // Replaced before the test for quoting: a value ending in a line feed now ends in a blank, and
    // would lose it on reading if it were not quoted.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()) || isQuote(text.front()) || isQuote(text.back())))
        return u'"' + text + u'"';
    return text;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// The string must not be empty, since front() and back() need a character; checkNames tests for
// that first.
bool hasBlankAtEnd(const QString& s)
{
    return isBlank(s.front()) || isBlank(s.back());
}

void checkNames(const QString& section, const QString& key)
{
    // A name with an unpaired surrogate could not be stored so that it is found again.
    if (section.isEmpty() || hasBlankAtEnd(section) || hasLineBreak(section) || section.contains(u']')
        || hasLoneSurrogate(section))
        throw std::invalid_argument("unusable INI section name");
    // parseLine would split a key holding '=' too early, take one starting with ';' for a comment,
    // and could take "[a=b]" for a section header.
    if (key.isEmpty() || hasBlankAtEnd(key) || hasLineBreak(key) || key.contains(u'=') || hasLoneSurrogate(key)
        || key.front() == u';' || key.front() == u'[')
        throw std::invalid_argument("unusable INI key name");
}

QString firstLineEnd(const QList<TextLine>& lines)
{
    for (const TextLine& line : lines) {
        if (!line.ending.isEmpty())
            return line.ending;
    }
    return QStringLiteral("\r\n");
}

// Inserts after line `after` (-1: at the start), giving the line before it an
// ending when it had none.
void insertLine(QList<TextLine>& lines, qsizetype after, const QString& content, const QString& ending)
{
    // Without an ending here, the inserted text would run on from the previous line once the lines
    // are joined.
    if (after >= 0 && lines[after].ending.isEmpty())
        lines[after].ending = ending;
    lines.insert(after + 1, {content, ending});
}

QString withValue(const QString& text, const QString& section, const QString& key, const QString& value)
{
    QList<TextLine> lines = splitLinesKeepingEnds(text);
    const QString eol = firstLineEnd(lines);
    const QString written = valueAsWritten(value);
    const KeyPosition pos = findKey(lines, section, key);

    if (pos.keyLine >= 0) {
        QString& content = lines[pos.keyLine].content;
        const qsizetype valueStart = parseLine(content).valueStart;
        // The key keeps its own spelling and spacing; only the value changes.
        content = valueStart >= 0 ? content.first(valueStart) + written : content + u'=' + written;
    } else if (pos.sectionLine >= 0) {
        insertLine(lines, pos.lastLine, key + u'=' + written, eol);
    } else {
        // The size is taken afresh for each call, so the key follows the header just added. With
        // no lines the index is -1 and the header becomes the first line.
        insertLine(lines, lines.size() - 1, u'[' + section + u']', eol);
        insertLine(lines, lines.size() - 1, key + u'=' + written, eol);
    }
    return joinLines(lines);
}

} // namespace

IniProfile::IniProfile(QString path)
    : m_path(std::move(path))
{
}

bool IniProfile::read(const QString& section, const QString& key, QString* value) const
{
    const std::optional<TextFile> file = readTextFileIfExists(m_path);
    if (!file)
        return false;
    const QList<TextLine> lines = splitLinesKeepingEnds(file->text);
    const KeyPosition pos = findKey(lines, section, key);
    if (pos.keyLine < 0)
        return false;
    // A null pointer asks only whether the key is present.
    if (value)
        *value = valueAsRead(parseLine(lines.at(pos.keyLine).content).value);
    return true;
}

QString IniProfile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString value;
    return read(section, key, &value) ? value : defaultValue;
}

void IniProfile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Bad names are refused before the file is touched. The file as read is then passed on to
    // writeTextFile, which needs it to keep the encoding.
    checkNames(section, key);
    const TextFile file = readTextFileIfExists(m_path).value_or(TextFile{});
    writeTextFile(m_path, withValue(file.text, section, key, value), file);
}

} // namespace tarnwick
