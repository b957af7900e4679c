/*
 * Turns a drawing's text strings into positioned runs and strokes, for single-line text and for
 * MTEXT. Single-line text is split into spans at its codes, set along one baseline, then scaled
 * and shifted to its alignment. MTEXT goes through more stages: Parser makes pieces, Layouter cuts
 * them into units, groups the units into lines and gives these their coordinates. Pieces, units
 * and lines refer to formats and paragraphs by index into the parser's vectors, so those vectors
 * must live, and keep their order, until placing is done. Widths come from the caller's
 * TextMeasure and are multiplied here by height and width factor.
 */
#include "mtextlayout.h"

#include <algorithm>
#include <cmath>

namespace cadplot {
namespace {

// For equal lines of height 3 at spacing factor 1, the baselines lie 5 apart.
constexpr double kDefaultPitch = 5.0 / 3.0; // baseline to baseline, in text heights
constexpr double kStackScale = 0.7;          // numerator and denominator height
constexpr int kMostNesting = 64;             // deeper braces change nothing more
constexpr int kMostColumns = 100;
constexpr double kTabStop = 4;               // text heights between tab stops
constexpr double kUnderline = -0.2, kOverline = 1.2, kStrike = 0.5; // in cap heights
// A height beyond this is ignored, not clamped: the height in force stays.
constexpr double kMostHeightFactor = 1000;   // \H against the entity's height

// isSpace does not list it, so it opens no break between Latin words and is not trimmed at a
// line's end. place() swaps it for a plain space once the lines are set.
const QChar kNoBreakSpace(0x00A0);

// Tests one UTF-16 unit, so a character from an extension plane is recognised by its high
// surrogate.
bool isCjk(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0xD840 && c <= 0xD87F); // high surrogates of CJK extension planes
}

// Characters a Japanese line must not start with, and ones it must not end with.
bool noLineStart(char16_t c)
{
    static const std::u16string_view set =
        u"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》〙〗〟’”ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ…‥〜～,.!?)]}:;";
    return set.find(c) != std::u16string_view::npos;
}

bool noLineEnd(char16_t c)
{
    static const std::u16string_view set = u"（［｛「『【〔〈《〘〖〝‘“([{";
    return set.find(c) != std::u16string_view::npos;
}

// The ideographic space U+3000 counts too, so it can hang at a line's end like a plain one.
bool isSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000;
}

// Between prev and c: may a line break here?
bool breakBetween(char16_t prev, char16_t c)
{
    // prev is 0 where nothing comes before in the paragraph. A break before a low surrogate would
    // cut a character in two.
    if (prev == 0 || QChar::isLowSurrogate(c))
        return false;
    // Spaces stay with the word before them: in "ab  cd" the only break is before the c.
    if (isSpace(prev))
        return !isSpace(c);
    // Must come before the CJK test, as U+3000 lies in the CJK range and would otherwise be
    // allowed to start a line.
    if (isSpace(c))
        return false;
    // One CJK side is enough, so a line may break between a Latin letter and a kanji, but two
    // Latin letters hold together.
    return (isCjk(prev) || isCjk(c)) && !noLineStart(c) && !noLineEnd(prev);
}

// %%d %%p %%c %%% and %%nnn; 0 when text[i] starts none, else its length.
int percentCode(const QString& text, qsizetype i, QString* out, quint8* toggle)
{
    // The shortest code has three characters; anything shorter stays literal text.
    if (i + 2 >= text.size() || text[i] != u'%' || text[i + 1] != u'%')
        return 0;
    // Codes work in either case. The toggle is cleared only from here on, so callers initialise it
    // themselves.
    const QChar c = text[i + 2].toLower();
    *toggle = 0;
    switch (c.unicode()) {
    case u'd': *out = QStringLiteral("°"); return 3;
    case u'p': *out = QStringLiteral("±"); return 3;
    case u'c': *out = QStringLiteral("Ø"); return 3;
    case u'%': *out = QStringLiteral("%"); return 3;
    // The three toggles return a length but no text; it is up to the caller to flip the line or
    // ignore it.
    case u'u': *toggle = Underline; out->clear(); return 3;
    case u'o': *toggle = Overline; out->clear(); return 3;
    case u'k': *toggle = StrikeThrough; out->clear(); return 3;
    default: break;
    }
    if (!c.isDigit())
        return 0;
    // Reads one to three digits: "%%065" gives code 65, an "A", and length 5. Three digits reach
    // 999 at most, which fits a char16_t. Code 0 is consumed but gives no text.
    int code = 0, digits = 0;
    while (digits < 3 && i + 2 + digits < text.size() && text[i + 2 + digits].isDigit())
        code = code * 10 + text[i + 2 + digits++].digitValue();
    *out = code > 0 ? QString(QChar(char16_t(code))) : QString();
    return 2 + digits;
}

// A caret escape at text[i]: the character it stands for (0 for none),
// and whether there is one.
bool caretCode(const QString& text, qsizetype i, char16_t* out)
{
    // A caret that ends the string escapes nothing and stays as text.
    if (text[i] != u'^' || i + 1 >= text.size())
        return false;
    const char16_t d = text[i + 1].unicode();
    // A caret followed by a space is how a caret itself is written.
    if (d == u' ') {
        *out = u'^';
        return true;
    }
    // Gives the control characters 0 to 31: "^I" is 73 - 64 = 9, a tab, and "^J" is 10, a line
    // feed. Lower-case letters are outside the range, so "^j" stays literal.
    if (d >= u'@' && d <= u'_') {
        *out = char16_t(d - 64);
        return true;
    }
    return false;
}

} // namespace

// Decodes the codes of single-line text and starts a new span where a line toggle changes the
// lines. The result holds at least one span, which may be empty.
std::vector<TextSpan> textSpans(const QString& value)
{
    std::vector<TextSpan> spans(1);
    // Without a percent sign or caret there can be no code, so the value is taken whole.
    if (!value.contains(u'%') && !value.contains(u'^')) {
        spans.front().text = value;
        return spans;
    }
    for (qsizetype i = 0; i < value.size(); ++i) {
        QString with;
        quint8 toggle = 0;
        if (const int n = percentCode(value, i, &with, &toggle)) {
            if (toggle) {
                // A toggle flips its bit: "a%%ub%%uc" gives a plain "a", an underlined "b" and a
                // plain "c". While the last span has no text its lines are changed in place, so
                // "%%u%%oAB" is one span with both lines.
                const quint8 lines = spans.back().lines ^ toggle;
                if (spans.back().text.isEmpty())
                    spans.back().lines = lines;
                else
                    spans.push_back({QString(), lines});
            }
            spans.back().text += with;
            // The loop's own increment supplies the last step.
            i += n - 1;
            continue;
        }
        char16_t c = 0;
        if (caretCode(value, i, &c)) {
            ++i;
            if (c == u'^' || c == u'\t') // line feeds and other controls have no glyph in one line
                spans.back().text += QChar(c);
            continue;
        }
        spans.back().text += value[i];
    }
    return spans;
}

// Uses the same decoding as the layout, so toggles vanish and codes become their characters; a tab
// is kept here, while layoutText draws it as a space.
QString textPlain(const QString& value)
{
    QString out;
    for (const TextSpan& s : textSpans(value))
        out += s.text;
    return out;
}

// Works in two passes: the runs are first set from x = 0 at their natural width, since the total
// is needed before the text can be fitted or aligned; then all are scaled and shifted together.
TextBlock layoutText(const QString& value, const TextParams& params, TextMeasure& measure)
{
    TextBlock block;
    TextFormat f = params.format;
    // Written as a negated comparison so that NaN is refused along with zero and negative heights;
    // the block is then empty.
    if (!(f.height > 0) || !std::isfinite(f.height))
        return block;
    double x = 0;
    for (TextSpan& span : textSpans(value)) {
        // A toggle at the end of the value leaves an empty span, which makes no run.
        if (span.text.isEmpty())
            continue;
        span.text.replace(u'\t', u' ');
        TextRun run;
        run.text = span.text;
        run.format = f;
        // The toggles alone decide the lines; those in params.format are replaced.
        run.format.lines = span.lines;
        run.origin = QPointF(x, 0);
        run.advance = measure.advance(f.font, run.text) * f.height * f.widthFactor;
        x += run.advance;
        block.runs.push_back(std::move(run));
    }
    const double natural = x;
    double height = f.height;
    double stretchX = 1, scale = 1;
    // These two alignments set the text between two points fitLength apart. With a natural width
    // of 10, a fitLength of 15 and height 2, kind 3 scales by 1.5 to height 3, while kind 5 keeps
    // height 2 and widens the letters by 1.5.
    const bool twoPoints = params.hAlign == 3 || params.hAlign == 5;
    // The checks keep the division from a zero width; when they fail, the text keeps its natural
    // size.
    if (twoPoints && natural > 0 && params.fitLength > 0) {
        if (params.hAlign == 3)
            scale = params.fitLength / natural; // aligned: the whole text grows or shrinks
        else
            stretchX = params.fitLength / natural; // fit: only its width
        height *= scale;
    }
    const double width = natural * scale * stretchX;
    double dx = 0, dy = 0;
    // Offsets from the insertion point to the left end of the baseline. Kind 4 centres on both
    // axes, which is why vAlign is skipped for it below.
    switch (params.hAlign) {
    case 1: dx = -width / 2; break;
    case 2: dx = -width; break;
    case 4: dx = -width / 2; dy = -height / 2; break;
    default: break;
    }
    // vAlign 1 lifts the baseline by the descent so that descenders end at the point, 2 puts half
    // the height there and 3 the top. With 0 the baseline stays on the point.
    if (!twoPoints && params.hAlign != 4) {
        if (params.vAlign == 1)
            dy = measure.descent(f.font) * height;
        else if (params.vAlign == 2)
            dy = -height / 2;
        else if (params.vAlign == 3)
            dy = -height;
    }
    // The width factor takes stretchX only: the uniform scale is already in the height, and
    // applying it here too would count it twice.
    for (TextRun& run : block.runs) {
        run.origin = QPointF(dx + run.origin.x() * scale * stretchX, dy);
        run.advance *= scale * stretchX;
        run.format.height = height;
        run.format.widthFactor *= stretchX;
        // Takes a height above the baseline in cap heights and uses the run's final origin and
        // advance, so these must be set first.
        const auto stroke = [&](double at) {
            block.strokes.push_back({QPointF(run.origin.x(), dy + at * height),
                                     QPointF(run.origin.x() + run.advance, dy + at * height), height, f.color});
        };
        if (run.format.lines & Underline)
            stroke(kUnderline);
        if (run.format.lines & Overline)
            stroke(kOverline);
        if (run.format.lines & StrikeThrough)
            stroke(kStrike);
    }
    // Mirroring is only passed on as flags; the coordinates above are those of unmirrored text.
    block.mirrorX = params.backward;
    block.mirrorY = params.upsideDown;
    return block;
}

// ---------------------------------------------------------------------------
// MTEXT

namespace {

// A stretch of MTEXT in one format and paragraph, or a mark without text. Format and paragraph are
// indices because the parser's vectors grow while pieces are made, which would leave pointers
// dangling.
struct Piece
{
    enum Type { Text, Stack, Tab, Paragraph, Column } type = Text;
    QString text;
    QString denominator;  // stacks
    char16_t stackKind = 0; // '/', '#', '^'
    int format = 0;       // into the parser's formats
    int paragraph = 0;    // into the parser's paragraphs
};

// \p: alignment, and indents in the entity's text heights.
struct Paragraph
{
    int align = -1; // -1 by attachment, 0 left, 1 centre, 2 right
    double first = 0; // the first line's indent, beyond left
    double left = 0;
    double right = 0;
};

// A number after a code such as \H: "2.5", "2x", "-0.5"; ends at ';' or
// before anything else. relative: "x" makes it a factor of base.
double codeNumber(const QString& s, qsizetype* i, double base, bool* ok)
{
    // On return *i is on the last character consumed, as the callers' loops step past it. In
    // "2.5;" that is the semicolon; when no number is there, *i ends one before its start and ok
    // is false, so the characters are read again as text.
    qsizetype j = *i;
    QString digits;
    while (j < s.size() && (s[j].isDigit() || s[j] == u'.' || s[j] == u'-' || s[j] == u'+' || s[j] == u'e'
                            || s[j] == u'E') && digits.size() < 32)
        digits += s[j++];
    double v = digits.toDouble(ok);
    // With a base of 3, "2x" gives 6.
    if (j < s.size() && (s[j] == u'x' || s[j] == u'X')) {
        v *= base;
        ++j;
    }
    if (j < s.size() && s[j] == u';')
        ++j;
    *i = j - 1;
    return v;
}

// The argument of \f, \S, \p and the like: up to the next ';' (escapes kept).
QString argument(const QString& s, qsizetype* i)
{
    // Starts with *i on the code letter and leaves it on the semicolon, or on the string's last
    // character when there is none; the argument is then all that remains.
    const qsizetype start = *i + 1;
    qsizetype j = start;
    while (j < s.size() && s[j] != u';') {
        // Steps over the escaped character too, so an escaped semicolon does not end the argument.
        if (s[j] == u'\\' && j + 1 < s.size())
            ++j;
        ++j;
    }
    *i = std::min(j, s.size() - 1);
    return s.mid(start, j - start);
}

// Reads MTEXT once from left to right. Formats and paragraphs are only ever appended, never
// edited, so an index stored in a piece keeps its meaning while later codes change the current
// state.
class Parser
{
public:
    // The entity's own format becomes index 0, which m_current refers to until a code changes it.
    explicit Parser(const TextFormat& base) : m_base(base) { m_formats.push_back(base); }

    std::vector<Piece> pieces;
    std::vector<TextFormat> m_formats;
    std::vector<Paragraph> paragraphs{Paragraph()};

    // Each branch leaves i on the last character it used, since the loop moves on by one. Escapes
    // are tested before plain text, so what reaches the last line is literal.
    void parse(const QString& s)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'{') {
                // Saving the index is enough, because entries of m_formats do not change.
                m_stack.push_back(m_current);
                continue;
            }
            if (c == u'}') {
                // A closing brace without an opening one is dropped. Braces restore the format
                // only: a paragraph setting made inside them stays in force.
                if (!m_stack.empty()) {
                    // The restored format is appended as a new entry, so text after the brace gets
                    // a new index and starts a new piece even where it looks the same.
                    setFormat(m_formats[size_t(m_stack.back())]);
                    m_stack.pop_back();
                }
                continue;
            }
            // A backslash that ends the string has no code letter and falls through to plain text.
            if (c == u'\\' && i + 1 < s.size()) {
                code(s, &++i);
                continue;
            }
            if (c == u'\n') {
                add(Piece::Paragraph);
                continue;
            }
            if (c == u'\t') {
                add(Piece::Tab);
                continue;
            }
            QString with;
            quint8 toggle = 0;
            if (const int n = percentCode(s, i, &with, &toggle)) {
                if (toggle) // MTEXT has \L \O \K for these
                    with.clear();
                text(with);
                i += n - 1;
                continue;
            }
            char16_t caret = 0;
            // "^I" and "^J" act as a tab and a paragraph end; other control characters are
            // consumed and draw nothing.
            if (caretCode(s, i, &caret)) {
                ++i;
                if (caret == u'\t')
                    add(Piece::Tab);
                else if (caret == u'\n')
                    add(Piece::Paragraph);
                else if (caret == u'^')
                    text(QStringLiteral("^"));
                continue;
            }
            text(QString(c));
        }
    }

private:
    TextFormat current() const { return m_formats[size_t(m_current)]; }

    void setFormat(const TextFormat& f)
    {
        m_formats.push_back(f);
        m_current = int(m_formats.size() - 1);
    }

    void add(Piece::Type type)
    {
        Piece p;
        p.type = type;
        p.format = m_current;
        p.paragraph = m_para;
        pieces.push_back(std::move(p));
    }

    // Joins characters into the last piece while format and paragraph are unchanged. A mark or a
    // stack in between also starts a new piece.
    void text(const QString& t)
    {
        if (t.isEmpty())
            return;
        if (pieces.empty() || pieces.back().type != Piece::Text || pieces.back().format != m_current
            || pieces.back().paragraph != m_para)
            add(Piece::Text);
        pieces.back().text += t;
    }

    // Enters with *i on the code letter and leaves it on the last character used. f is a working
    // copy: cases that break reach setFormat at the end, while those that return leave the format
    // as it was.
    void code(const QString& s, qsizetype* i)
    {
        const QChar c = s[*i];
        TextFormat f = current();
        bool ok = false;
        switch (c.unicode()) {
        case u'P': case u'X': add(Piece::Paragraph); return;
        case u'N': add(Piece::Column); return;
        case u'~': text(QString(kNoBreakSpace)); return;
        case u'\\': case u'{': case u'}': text(QString(c)); return;
        case u'L': f.lines |= Underline; break;
        case u'l': f.lines &= ~Underline; break;
        case u'O': f.lines |= Overline; break;
        case u'o': f.lines &= ~Overline; break;
        case u'K': f.lines |= StrikeThrough; break;
        case u'k': f.lines &= ~StrikeThrough; break;
        case u'H': {
            // codeNumber starts at the number itself, hence the step past the letter; argument()
            // expects the letter.
            ++*i;
            const double h = std::fabs(codeNumber(s, i, f.height, &ok));
            // A relative height multiplies the one in force, so repeated "\H2x;" codes compound.
            // Measuring the cap against the entity's height, not the current one, stops that
            // growth.
            if (ok && h > 0 && h <= m_base.height * kMostHeightFactor)
                f.height = h;
            break;
        }
        case u'W': {
            ++*i;
            const double w = std::fabs(codeNumber(s, i, f.widthFactor, &ok));
            if (ok && w > 0.01 && w <= 100)
                f.widthFactor = w;
            break;
        }
        case u'Q': {
            ++*i;
            const double q = codeNumber(s, i, 0, &ok);
            if (ok && std::fabs(q) <= 85)
                f.oblique = q;
            break;
        }
        case u'T': {
            ++*i;
            const double t = std::fabs(codeNumber(s, i, f.tracking, &ok));
            if (ok && t >= 0.75 && t <= 4) // the range CAD programs accept
                f.tracking = t;
            break;
        }
        case u'A': {
            ++*i;
            const double a = codeNumber(s, i, 0, &ok);
            if (ok && a >= 0 && a <= 2)
                f.align = quint8(a);
            break;
        }
        case u'C': {
            ++*i;
            const double aci = codeNumber(s, i, 0, &ok);
            // Index values outside 1 to 255, such as 0 and 256, give the entity's own colour.
            if (ok)
                f.color = aci >= 1 && aci <= 255 ? qint32(aci) : kEntityColor;
            break;
        }
        case u'c': {
            ++*i;
            const double bgr = codeNumber(s, i, 0, &ok);
            if (ok && bgr >= 0 && bgr <= 0xFFFFFF) {
                const quint32 v = quint32(bgr);
                // The code stores blue in the high byte and red in the low one, so the two swap
                // places. 255 is pure red and becomes 0x1FF0000; the added bit sets it apart from
                // the index values 1 to 255 that \C stores.
                f.color = 0x1000000 | qint32(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
            }
            break;
        }
        case u'f': case u'F': {
            const QString arg = argument(s, i);
            const QStringList parts = arg.split(u'|');
            if (!parts.isEmpty() && !parts.front().isEmpty()) {
                const QString name = parts.front();
                // The \F form can name two fonts separated by a comma, the second being the big
                // font.
                if (c == u'F' && name.contains(u',')) {
                    f.font.font = name.section(u',', 0, 0);
                    f.font.bigFont = name.section(u',', 1, 1);
                } else {
                    f.font.font = name;
                }
                // Bold and italic start anew with each named font, so a code without b1 ends the
                // bold of the font before.
                f.font.bold = f.font.italic = false;
                for (const QString& part : parts.mid(1)) {
                    if (part == u"b1")
                        f.font.bold = true;
                    else if (part == u"i1")
                        f.font.italic = true;
                }
            }
            break;
        }
        case u'S': {
            const QString arg = argument(s, i);
            Piece p;
            p.type = Piece::Stack;
            p.format = m_current;
            p.paragraph = m_para;
            bool numerator = true;
            for (qsizetype k = 0; k < arg.size(); ++k) {
                // Only the first unescaped separator splits the stack: "1/2/3" puts 1 over "2/3".
                // A backslash makes the next character literal, so "1\/2/3" puts "1/2" over 3.
                QChar a = arg[k];
                if (a == u'\\' && k + 1 < arg.size()) {
                    a = arg[++k];
                } else if (numerator && (a == u'^' || a == u'/' || a == u'#')) {
                    p.stackKind = a.unicode();
                    numerator = false;
                    continue;
                }
                (numerator ? p.text : p.denominator) += a;
            }
            if (!p.stackKind) { // nothing to stack: plain text
                text(p.text);
                return;
            }
            pieces.push_back(std::move(p));
            return;
        }
        case u'p': {
            const QString arg = argument(s, i);
            // Starts from the paragraph in force, so settings the code does not name carry over.
            Paragraph next = paragraphs[size_t(m_para)];
            for (qsizetype k = 0; k < arg.size(); ++k) {
                const QChar what = arg[k];
                if (what == u'q' && k + 1 < arg.size()) {
                    const QChar q = arg[++k];
                    // Justified text is set as left-aligned; an unknown letter returns to the
                    // attachment's alignment.
                    next.align = q == u'c' ? 1 : q == u'r' ? 2 : q == u'l' || q == u'j' ? 0 : -1;
                } else if (what == u'i' || what == u'l' || what == u'r') {
                    bool ok = false;
                    // codeNumber stops at the comma between settings and leaves its index on the
                    // last digit, where the loop resumes. A letter without a number sets that
                    // indent to 0.
                    qsizetype at = k + 1;
                    const double v = codeNumber(arg, &at, 0, &ok);
                    k = at;
                    const double clamped = ok && std::isfinite(v) ? std::clamp(v, -1000.0, 1000.0) : 0;
                    (what == u'i' ? next.first : what == u'l' ? next.left : next.right) = clamped;
                }
                // x, t (tab stops) and the rest: skipped
            }
            paragraphs.push_back(next);
            m_para = int(paragraphs.size() - 1);
            return;
        }
        case u'M': { // \M+nXXXX: a double-byte character of a code page, not decoded here
            qsizetype k = *i + 1;
            if (k < s.size() && s[k] == u'+')
                ++k;
            int hex = 0;
            while (hex < 5 && k < s.size() && isxdigit(s[k].toLatin1())) {
                ++k;
                ++hex;
            }
            *i = k - 1;
            return;
        }
        default: {
            // An unknown code is dropped, with its argument when it has one.
            const qsizetype semi = s.indexOf(u';', *i + 1);
            // The bound of 32 characters keeps a semicolon far along in ordinary text from being
            // taken for the code's end. If a space, backslash or brace comes before it, only the
            // letter is dropped.
            if (c.isLetter() && semi > 0 && semi - *i <= 32) {
                bool plain = true;
                for (qsizetype k = *i + 1; k < semi && plain; ++k)
                    plain = !s[k].isSpace() && s[k] != u'\\' && s[k] != u'{' && s[k] != u'}';
                if (plain)
                    *i = semi;
            }
            return;
        }
        }
        setFormat(f);
    }

    TextFormat m_base;
    int m_current = 0;
    int m_para = 0;
    std::vector<int> m_stack; // formats to return to at '}'
};

// The smallest part a line is built from. A unit with breakBefore false must stay on the line of
// the one before it, which holds a word together when its format changes midway.
struct Unit
{
    enum Type { Text, Stack, Tab } type = Text;
    QString text;
    double width = 0;   // with trailing spaces
    double trimmed = 0; // without them
    bool breakBefore = true;
    int format = 0;
    int paragraph = 0;
    QString denominator; // stacks
    char16_t stackKind = 0;
};

struct Line
{
    // A half-open range; first equals end for an empty line.
    size_t first = 0, end = 0; // units
    double height = 0;         // tallest cap height
    double width = 0;          // without trailing spaces
    bool newColumn = false;
    // Decides whether the first-line indent applies; lines made by wrapping have it false.
    bool paragraphStart = true;
    int paragraph = 0;
};

// Holds the state shared by the layout steps: build() fills units and lines, and place() reads
// them, so it must run second. params and measure are references and must outlive the object.
struct Layouter
{
    const MTextParams& params;
    TextMeasure& measure;
    Parser parser;
    std::vector<Unit> units;
    std::vector<Line> lines;

    Layouter(const MTextParams& p, TextMeasure& m) : params(p), measure(m), parser(p.format) {}

    double advance(const TextFormat& f, QStringView t)
    {
        return t.isEmpty() ? 0 : measure.advance(f.font, t) * f.height * f.widthFactor * f.tracking;
    }

    // prev carries the last character from one piece to the next, so a change of format inside a
    // word opens no break there.
    void textUnits(const Piece& p, char16_t* prev)
    {
        const TextFormat& f = parser.m_formats[size_t(p.format)];
        qsizetype start = 0;
        auto emit = [&](qsizetype end, bool breakBefore) {
            Unit u;
            u.text = p.text.mid(start, end - start);
            u.format = p.format;
            u.paragraph = p.paragraph;
            u.breakBefore = breakBefore;
            // Counts the characters left without trailing spaces. The two widths differ because
            // spaces at a line's end may hang past the edge without forcing a wrap.
            qsizetype keep = u.text.size();
            while (keep > 0 && isSpace(u.text[keep - 1].unicode()))
                --keep;
            u.width = advance(f, u.text);
            u.trimmed = keep == u.text.size() ? u.width : advance(f, QStringView(u.text).left(keep));
            units.push_back(std::move(u));
        };
        // The test for 0 is needed because breakBetween refuses a break when nothing comes before,
        // yet a paragraph's first unit must begin a cluster of its own.
        bool firstBreak = breakBetween(*prev, p.text.isEmpty() ? 0 : p.text[0].unicode()) || *prev == 0;
        // Without a width nothing wraps: the piece is measured whole.
        for (qsizetype k = 1; params.width > 0 && k < p.text.size(); ++k) {
            if (breakBetween(p.text[k - 1].unicode(), p.text[k].unicode())) {
                emit(k, firstBreak);
                firstBreak = true;
                start = k;
            }
        }
        // The rest after the last break: "ab cd" was cut into "ab " and leaves "cd".
        if (start < p.text.size())
            emit(p.text.size(), firstBreak);
        if (!p.text.isEmpty())
            *prev = p.text.back().unicode();
    }

    void build(const QString& contents)
    {
        parser.parse(contents);
        char16_t prev = 0;
        // Units first, with the marks where paragraphs and columns end.
        std::vector<std::pair<size_t, Piece::Type>> breaks; // before unit index
        for (const Piece& p : parser.pieces) {
            const TextFormat& f = parser.m_formats[size_t(p.format)];
            switch (p.type) {
            case Piece::Text:
                textUnits(p, &prev);
                break;
            case Piece::Stack: {
                Unit u;
                u.type = Unit::Stack;
                u.text = p.text;
                u.denominator = p.denominator;
                u.stackKind = p.stackKind;
                u.format = p.format;
                u.paragraph = p.paragraph;
                TextFormat small = f;
                small.height *= kStackScale;
                const double num = advance(small, p.text), den = advance(small, p.denominator);
                // Side by side, a '#' stack needs the sum of its parts; otherwise the wider part
                // decides.
                u.width = u.trimmed = p.stackKind == u'#' ? num + den + advance(small, u"/") : std::max(num, den);
                // After a letter or digit the stack stays on that line, so a whole number is not
                // parted from its fraction.
                u.breakBefore = prev == 0 || isSpace(prev) || isCjk(prev);
                // To what follows, the stack counts as a digit: Latin text clings to it, while a
                // space or a CJK character brings the usual break.
                prev = u'0';
                units.push_back(std::move(u));
                break;
            }
            case Piece::Tab: {
                Unit u;
                u.type = Unit::Tab;
                u.format = p.format;
                u.paragraph = p.paragraph;
                // The width of a tab depends on where it falls in its line, so breakLines sets it.
                u.breakBefore = false;
                units.push_back(std::move(u));
                prev = u' ';
                break;
            }
            case Piece::Paragraph:
            case Piece::Column:
                // The mark stands before the next unit to be added. Two marks at one index produce
                // an empty line between them.
                breaks.emplace_back(units.size(), p.type);
                prev = 0;
                break;
            }
        }
        breakLines(breaks);
    }

    // Fills lines greedily: units are added until one no longer fits, then the cluster it belongs
    // to moves to a new line.
    void breakLines(const std::vector<std::pair<size_t, Piece::Type>>& breaks)
    {
        // The slight widening keeps text that fits exactly from wrapping through rounding; 0 means
        // no wrapping.
        const double limit = params.width > 0 ? params.width * (1 + 1e-9) : 0;
        Line line;
        size_t next = 0; // into breaks
        double x = 0;
        size_t cluster = 0; // first unit of the words that must stay together
        // Closes the current line before unit end and opens the next one there, with x and cluster
        // reset to match.
        auto finish = [&](size_t end, bool paragraphStart) {
            line.end = end;
            lines.push_back(line);
            line = Line();
            line.first = end;
            line.paragraphStart = paragraphStart;
            x = 0;
            cluster = end;
        };
        // Runs one past the last unit so that marks at the very end still close their lines.
        for (size_t i = 0; i <= units.size(); ++i) {
            for (; next < breaks.size() && breaks[next].first == i; ++next) {
                finish(i, breaks[next].second == Piece::Paragraph);
                // Set after finish, which has just replaced line by a new one.
                line.newColumn = breaks[next].second == Piece::Column;
            }
            if (i == units.size())
                break;
            Unit& u = units[i];
            if (u.breakBefore)
                cluster = i;
            if (u.type == Unit::Tab) {
                const double step = kTabStop * parser.m_formats[size_t(u.format)].height;
                // Moves to the next multiple of the step. At height 2.5 the step is 10, so a tab
                // at x = 3 is 7 wide and one at 10 is 10 wide. The small addend keeps a position
                // just short of a stop through rounding from giving a tab of almost no width.
                u.width = step > 0 ? (std::floor(x / step + 1e-9) + 1) * step - x : 0;
                u.trimmed = 0;
            }
            const Paragraph& para = parser.paragraphs[size_t(u.paragraph)];
            const double inset = (indentOf(para, line.paragraphStart) + para.right) * params.format.height;
            // The last condition leaves a cluster that already begins its line where it is, even
            // when too wide: moving it would only add an empty line and gain no room.
            if (limit > 0 && x + u.trimmed > limit - inset && cluster > line.first) {
                // The words from cluster on go to a new line.
                const size_t from = cluster;
                finish(from, false);
                // finish set x to 0, so the widths of the cluster's units before i are counted
                // again on the new line.
                for (size_t k = from; k < i; ++k)
                    x += units[k].width;
            }
            x += u.width;
        }
        // Runs even without units, so there is at least one line, and a paragraph end at the close
        // of the text leaves an empty line after it.
        finish(units.size(), false);
    }

    static double indentOf(const Paragraph& p, bool paragraphStart)
    {
        // With left 2 and first -2 the first line starts at 0 and the wrapped ones at 2, a hanging
        // indent.
        return paragraphStart ? p.left + p.first : p.left;
    }

    // Goes over the lines in turn for their sizes, their baselines and their units. The order
    // matters: baselines need the heights, and the attachment offset needs the size of the whole
    // box.
    TextBlock place()
    {
        TextBlock block;
        const double base = params.format.height;
        // Heights and widths of the lines; an empty line is as tall as the text.
        double widest = 0;
        for (Line& l : lines) {
            l.height = 0;
            double x = 0;
            for (size_t k = l.first; k < l.end; ++k) {
                const Unit& u = units[k];
                l.height = std::max(l.height, parser.m_formats[size_t(u.format)].height);
                l.width = std::max(l.width, x + u.trimmed);
                x += u.width;
                // A line takes the paragraph settings of its first unit.
                if (k == l.first)
                    l.paragraph = u.paragraph;
            }
            if (l.height <= 0)
                l.height = base;
            const Paragraph& para = parser.paragraphs[size_t(l.paragraph)];
            // Includes the indents, because without a given width this becomes the box the lines
            // are aligned in.
            widest = std::max(widest, l.width + (indentOf(para, l.paragraphStart) + para.right) * base);
        }
        const double columnWidth = params.columnWidth > 0 ? params.columnWidth : params.width > 0 ? params.width : widest;
        const double boxWidthOne = params.width > 0 ? params.width : widest;
        const int attachment = std::clamp(params.attachment, 1, 9);
        // Attachments count row by row from the top left: 5 gives row 1 and column 1, the middle
        // centre.
        const int row = (attachment - 1) / 3, column = (attachment - 1) % 3;
        const double factor = params.lineSpacing > 0 && params.lineSpacing <= 100 ? params.lineSpacing : 1;
        const int mostColumns = std::clamp(params.columnCount > 0 ? params.columnCount : kMostColumns, 1, kMostColumns);

        // Baselines, down from the top of each column.
        std::vector<double> baseline(lines.size());
        std::vector<int> columnOf(lines.size());
        int col = 0;
        double lowest = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // The first baseline lies one line height below the top, so the tallest capitals touch
            // the top edge.
            double y = -lines[i].height;
            if (i > 0) {
                const double exact = kDefaultPitch * factor * base;
                // With height 3 and factor 1, a line of height 6 after one of 3 gets 2/3 * 3 + 6 =
                // 8, which leaves room for its taller letters. Style 2 keeps the fixed 5 instead;
                // otherwise the larger of the two is used.
                double pitch = (kDefaultPitch * factor - 1) * lines[i - 1].height + lines[i].height;
                pitch = params.spacingStyle == 2 ? exact : std::max(pitch, exact);
                y = baseline[i - 1] - pitch;
                const bool full = params.columnHeight > 0 && params.columnCount > 0 && y < -params.columnHeight;
                // Once the last permitted column is reached, the remaining lines run on below it.
                if ((lines[i].newColumn || full) && col + 1 < mostColumns) {
                    ++col;
                    y = -lines[i].height;
                }
            }
            baseline[i] = y;
            columnOf[i] = col;
            lowest = std::min(lowest, y);
        }
        const int columns = col + 1;
        const bool inColumns = params.columnCount > 0 || columns > 1;
        // Three columns of 10 with a gutter of 2 make 3 * 10 + 2 * 2 = 34.
        const double boxWidth = inColumns ? columns * columnWidth + (columns - 1) * std::max(0.0, params.gutter) : boxWidthOne;
        const double boxHeight = inColumns && params.columnHeight > 0 ? std::max(params.columnHeight, -lowest) : -lowest;
        // Shifts the box left by none, half or all of its width; dy raises it likewise, as y grows
        // upwards.
        const double dx = -boxWidth * column / 2.0;
        const double dy = row == 0 ? 0 : row == 1 ? boxHeight / 2 : boxHeight;
        const double lineBox = inColumns ? columnWidth : boxWidthOne;

        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const Paragraph& para = parser.paragraphs[size_t(l.paragraph)];
            const int align = para.align >= 0 ? para.align : column;
            const double indent = indentOf(para, l.paragraphStart) * base;
            double x = dx + columnOf[i] * (columnWidth + std::max(0.0, params.gutter)) + indent
                     + align * (lineBox - indent - para.right * base - l.width) / 2;
            const double y = dy + baseline[i];
            for (size_t k = l.first; k < l.end; ++k) {
                const Unit& u = units[k];
                const TextFormat& f = parser.m_formats[size_t(u.format)];
                // Alignment 0 keeps smaller text on the baseline, 1 centres it and 2 raises it to
                // the top: height 3 in a line of 6 is lifted by 3.
                const double lift = (l.height - f.height) * f.align / 2.0;
                if (u.type == Unit::Text) {
                    QString text = u.text;
                    if (k + 1 == l.end) { // the line's trailing spaces draw nothing
                        while (!text.isEmpty() && isSpace(text.back().unicode()))
                            text.chop(1);
                    }
                    TextRun* last = block.runs.empty() ? nullptr : &block.runs.back();
                    // Rejoins units that were cut only for wrapping. The test against l.first
                    // keeps a run from reaching back into the line above.
                    if (last && k > l.first && units[k - 1].type == Unit::Text && units[k - 1].format == u.format) {
                        last->text += text;
                        last->advance += u.width;
                    } else {
                        block.runs.push_back({text, QPointF(x, y + lift), u.width, f});
                    }
                } else if (u.type == Unit::Stack) {
                    stack(block, u, f, x, y + lift);
                }
                // Tabs draw nothing but still move x here.
                x += u.width;
            }
        }
        // Strokes come after the units are joined, so an underline spans a whole run instead of
        // stopping at each word.
        for (TextRun& run : block.runs) {
            run.text.replace(kNoBreakSpace, u' ');
            const double h = run.format.height;
            const auto stroke = [&](double at) {
                block.strokes.push_back({QPointF(run.origin.x(), run.origin.y() + at * h),
                                         QPointF(run.origin.x() + run.advance, run.origin.y() + at * h), h,
                                         run.format.color});
            };
            if (run.format.lines & Underline)
                stroke(kUnderline);
            if (run.format.lines & Overline)
                stroke(kOverline);
            if (run.format.lines & StrikeThrough)
                stroke(kStrike);
        }
        return block;
    }

    // Numerator over denominator, centred on the text's middle: a bar
    // between them for '/', none for a tolerance '^', side by side with a
    // slash for '#'.
    void stack(TextBlock& block, const Unit& u, const TextFormat& f, double x, double y)
    {
        const QString& num = u.text;
        const QString& den = u.denominator;
        const char16_t kind = u.stackKind;
        TextFormat small = f;
        small.height = f.height * kStackScale;
        // Keeps place() from underlining the parts of the stack one by one.
        small.lines = 0;
        const double h = f.height;
        const double wn = advance(small, num), wd = advance(small, den);
        if (kind == u'#') {
            const double ws = advance(small, u"/");
            block.runs.push_back({num, QPointF(x, y + 0.45 * h), wn, small});
            block.runs.push_back({QStringLiteral("/"), QPointF(x + wn, y + 0.15 * h), ws, small});
            block.runs.push_back({den, QPointF(x + wn + ws, y - 0.15 * h), wd, small});
            return;
        }
        // At height 10 the bar is at 4.5, the numerator's baseline at 6 and the denominator's at
        // 4.5 - 1.5 - 7 = -4, so its capitals end at 3.
        const double bar = 0.45 * h;
        const double gap = 0.15 * h;
        if (kind == u'^') {
            // Without a bar half the gap will do, and both parts start at the left edge instead of
            // being centred.
            block.runs.push_back({num, QPointF(x, y + bar + gap * 0.5), wn, small});
            block.runs.push_back({den, QPointF(x, y + bar - gap * 0.5 - small.height), wd, small});
            return;
        }
        block.runs.push_back({num, QPointF(x + (u.width - wn) / 2, y + bar + gap), wn, small});
        block.runs.push_back({den, QPointF(x + (u.width - wd) / 2, y + bar - gap - small.height), wd, small});
        block.strokes.push_back({QPointF(x, y + bar), QPointF(x + u.width, y + bar), small.height, f.color});
    }
};

} // namespace

TextBlock layoutMText(const QString& contents, const MTextParams& params, TextMeasure& measure)
{
    // The entity's height is the unit for indents, empty lines and the limit on \H, so without a
    // finite positive one the result is an empty block.
    if (!(params.format.height > 0) || !std::isfinite(params.format.height))
        return {};
    Layouter layouter(params, measure);
    layouter.build(contents);
    return layouter.place();
}

} // namespace cadplot
