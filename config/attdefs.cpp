/*
 * Turns the definition file into the AttDefs table and writes lines back to it. Loading runs the
 * text through the line splitter and then the field splitter, and each line with enough fields
 * becomes one entry behind the fixed ones; the width and flag readers turn unusable text into 0 or
 * false instead of failing. AttDefs is the shared state: loading replaces it whole, while saving
 * takes its lines from the caller and leaves the table untouched.
 */
#include "config/attdefs.h"

#include <optional>

namespace tarnwick {

QList<TBcadAtt> AttDefs;

namespace {

constexpr int kFixedEntries = 2;
constexpr int kMinFields = 4;

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

std::optional<quint32> parseDigits(QStringView digits, bool hex)
{
    if (digits.isEmpty())
        return std::nullopt;
    const quint64 base = hex ? 16 : 10;
    // Decimal must stay a signed 32-bit value (its minimum is checked by the
    // caller), hexadecimal any 32-bit pattern.
    const quint64 limit = hex ? 0xFFFFFFFFull : 0x80000000ull;
    quint64 value = 0;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        if (!(hex ? isHexDigit(c) : (u >= u'0' && u <= u'9')))
            return std::nullopt;
        // Setting bit 0x20 turns A-F into a-f, so both cases share one formula: 'F' is 0x46,
        // becomes 0x66 and gives 5 + 10 = 15.
        const quint64 digit = (u <= u'9') ? u - u'0' : ((u | 0x20) - u'a' + 10);
        // The value is at most 0xFFFFFFFF before it is multiplied, so 64 bits hold the result, and
        // checking after each digit stops long runs before they could wrap.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return quint32(value);
}

} // namespace

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    for (const TextLine& line : splitLinesKeepingEnds(text))
        lines.append(line.content);
    return lines;
}

QStringList splitTsvFields(const QString& line)
{
    QStringList fields;
    if (line.isEmpty())
        return fields;
    qsizetype pos = 0;
    for (;;) {
        // A quote opens a quoted field only as the field's first character; further in, as in
        // ab"c, it is plain text.
        if (pos < line.size() && line.at(pos) == u'"') {
            QString value;
            bool closed = false;
            for (++pos; pos < line.size(); ++pos) {
                if (line.at(pos) != u'"') {
                    value += line.at(pos);
                } else if (pos + 1 < line.size() && line.at(pos + 1) == u'"') {
                    value += u'"';
                    ++pos;
                } else {
                    closed = true;
                    ++pos;
                    break;
                }
            }
            fields.append(value);
            if (!closed)
                return fields;
            // What follows the closing quote, up to the next TAB, is one more field.
            const qsizetype tab = line.indexOf(u'\t', pos);
            // For "a"b, TAB, c this adds b, making the fields a, b and c; a TAB straight after the
            // quote adds nothing.
            const qsizetype end = tab < 0 ? line.size() : tab;
            if (end > pos)
                fields.append(line.sliced(pos, end - pos));
            if (tab < 0)
                return fields;
            pos = tab + 1;
        } else {
            const qsizetype tab = line.indexOf(u'\t', pos);
            if (tab < 0) {
                fields.append(line.sliced(pos));
                return fields;
            }
            fields.append(line.sliced(pos, tab - pos));
            pos = tab + 1;
        }
    }
}

qint32 readWidth(const QString& field)
{
    QStringView s(field);
    while (!s.isEmpty() && s.front().unicode() <= u' ')
        s = s.sliced(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    bool hex = false;
    if (s.startsWith(u'$')) {
        hex = true;
        s = s.sliced(1);
    } else if (s.startsWith(u"0x") || s.startsWith(u"0X")) {
        hex = true;
        s = s.sliced(2);
    }
    const std::optional<quint32> magnitude = parseDigits(s, hex);
    // Decimal 2147483648 passes parseDigits for the sake of the minus sign, so without one it is
    // refused here; $80000000 is a bit pattern and gives -2147483648.
    if (!magnitude || (!hex && !negative && *magnitude > 0x7FFFFFFFu))
        return 0;
    // Unsigned negation keeps the 32-bit pattern: -2147483648 and $FFFFFFFF (-1) come out right.
    return qint32(negative ? 0u - *magnitude : *magnitude);
}

bool readImeFlag(const QString& field)
{
    if (field.size() != 2)
        return false;
    auto upper = [](QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 0x20) : c; };
    return upper(field.at(0)) == u'O' && upper(field.at(1)) == u'N';
}

int LoadAttDefs(const QString& tsvPath)
{
    // The fixed entries come first, so that a file that fails to read leaves them.
    AttDefs = QList<TBcadAtt>(kFixedEntries);
    const std::optional<TextFile> file = readTextFileIfExists(tsvPath);
    if (!file)
        return 0;
    for (const QString& line : splitTextLines(file->text)) {
        const QStringList fields = splitTsvFields(line);
        // Empty lines drop out here too, having no fields, whereas a line of three TABs has four
        // empty fields and becomes an entry.
        if (fields.size() < kMinFields)
            continue;
        TBcadAtt def;
        def.TxtStr = fields.at(0);
        def.BlkName = fields.at(1);
        def.TagName = fields.at(2);
        def.colwidth = readWidth(fields.at(3));
        def.ImeFlag = fields.size() > kMinFields && readImeFlag(fields.at(4));
        AttDefs.append(def);
    }
    return int(AttDefs.size() - kFixedEntries);
}

TextEncoding saveDefinitionLines(const QString& tsvPath, const QStringList& lines)
{
    // Read first for its encoding, and so that an unreadable file throws before anything is
    // written.
    const TextFile previous = readTextFileIfExists(tsvPath).value_or(TextFile{});
    QString text;
    for (const QString& line : lines)
        text += withoutLoneSurrogates(line) + QStringLiteral("\r\n");
    return writeTextFile(tsvPath, text, previous);
}

} // namespace tarnwick
