// Text as drafters set it: fonts through fontconfig, TEXT escapes, flags
// and justifications, MTEXT inline codes and layout, attributes; then where
// the words land in a plotted PDF and which fonts it embeds.

#include "drawingpainter.h"
#include "dxfreader.h"
#include "fontresolver.h"
#include "geometrybuilder.h"
#include "mtextlayout.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace cadplot;

// ---------------------------------------------------------------------------
// Fonts

TEST(FontResolver, StyleFontsMapToInstalledFamilies)
{
    const FontResolver fonts;
    // A row gives what a text style asks for and the two families that must come back. The Latin
    // and CJK families are chosen separately: in the gbcbig.shx row only the CJK one changes, to
    // Noto Sans CJK SC, while txt.shx still gives Liberation Sans.
    struct Case
    {
        const char16_t* font;
        const char16_t* bigFont;
        bool bold;
        const char* family; // as fontconfig names it
        const char* cjk;
    };
    // The rows cover names with and without an extension, stroke fonts that map to an outline
    // family, an unknown name and an empty one, which both fall back to Liberation Sans, and CJK
    // fonts named as the main font, where the Latin family becomes the CJK one too. The expected
    // names are real families, so the test needs those fonts installed on the machine that runs
    // it.
    const Case cases[] = {
        {u"arial.ttf", u"", false, "Liberation Sans", "IPAGothic"},
        {u"Arial", u"", true, "Liberation Sans", "IPAGothic"},
        {u"times.ttf", u"", false, "Liberation Serif", "IPAGothic"},
        {u"cour.ttf", u"", false, "Liberation Mono", "IPAGothic"},
        {u"romans.shx", u"extfont2.shx", false, "Liberation Sans", "IPAGothic"},
        {u"txt", u"", false, "Liberation Sans", "IPAGothic"},
        {u"romanc.shx", u"", false, "Liberation Serif", "IPAGothic"},
        {u"nosuchfont.shx", u"", false, "Liberation Sans", "IPAGothic"},
        {u"", u"", false, "Liberation Sans", "IPAGothic"},
        {u"msmincho.ttc", u"", false, "IPAMincho", "IPAGothic"},
        {u"ＭＳ ゴシック", u"", false, "IPAGothic", "IPAGothic"},
        {u"txt.shx", u"gbcbig.shx", false, "Liberation Sans", "Noto Sans CJK SC"},
        {u"@extfont2.shx", u"", false, "IPAGothic", "IPAGothic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.font).toStdString());
        FontRequest r;
        r.font = QString::fromUtf16(c.font);
        r.bigFont = QString::fromUtf16(c.bigFont);
        r.bold = c.bold;
        const ResolvedFont got = fonts.resolve(r);
        EXPECT_EQ(got.family, QLatin1String(c.family));
        EXPECT_EQ(got.cjkFamily, QLatin1String(c.cjk));
        // Only the second row asks for bold, so this also checks that a plain file name such as
        // times.ttf does not switch it on.
        EXPECT_EQ(got.bold, c.bold);
    }
    // Bold and italic from a file name.
    FontRequest boldItalic;
    // Nothing but the name is set on this request, so both flags below have to come from the "bi"
    // at the end of the file name.
    boldItalic.font = QStringLiteral("arialbi.ttf");
    const ResolvedFont bi = fonts.resolve(boldItalic);
    EXPECT_EQ(bi.family, QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(bi.bold);
    EXPECT_TRUE(bi.italic);
}

TEST(FontResolver, ADrawingNamingEndlessFontsGetsTheDefaultPastTheBound)
{
    // The second argument bounds how many distinct names get resolved; 50 is small enough to pass
    // with a short loop.
    const FontResolver fonts(FontMap::builtIn(), 50);
    FontRequest r;
    r.font = QStringLiteral("DejaVu Serif");
    // This must come before the loop: it puts DejaVu Serif among the names already resolved, which
    // the last check relies on.
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("DejaVu Serif"));
    // Sixty different names, ten more than the bound, so it is passed however the name resolved
    // above is counted.
    for (int i = 0; i < 60; ++i) {
        r.font = QStringLiteral("made-up font %1").arg(i);
        fonts.resolve(r);
    }
    // The next test resolves this same family normally, so getting Liberation Sans here shows the
    // bound at work and not a font missing from the machine.
    r.font = QStringLiteral("DejaVu Sans Mono");
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("Liberation Sans")) << "a new name past the bound";
    r.font = QStringLiteral("DejaVu Serif");
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("DejaVu Serif")) << "one resolved before stays";
}

TEST(FontResolver, AUserMapExtendsTheTableAndABadLineIsRefused)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.map"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The content exercises a comment line, an override of a built-in name, a blank line, a new
    // name, and a comment after a value, which must not become part of the family.
    g.write("# site fonts\nromans.shx = DejaVu Serif\n\nOURFONT = DejaVu Sans Mono   # a house font\n");
    // Closed before loading, since load opens the file by its path and has to find the written
    // bytes on disk.
    g.close();
    // load adds to the map it is called on, so starting from the built-in table is what lets the
    // times.ttf check below succeed.
    FontMap map = FontMap::builtIn();
    QString error;
    ASSERT_TRUE(map.load(good, &error)) << error.toStdString();
    const FontResolver fonts(map);
    FontRequest r;
    // The file spells this name in lower case and OURFONT in upper case; both requests use the
    // opposite case, so matching must ignore it.
    r.font = QStringLiteral("ROMANS.SHX");
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("DejaVu Serif")) << "the user's line wins";
    r.font = QStringLiteral("ourfont");
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("DejaVu Sans Mono"));
    r.font = QStringLiteral("times.ttf");
    EXPECT_EQ(fonts.resolve(r).family, QStringLiteral("Liberation Serif")) << "the built-in lines stay";

    const QString bad = dir.filePath(QStringLiteral("bad.map"));
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    // The first line is valid and the second has no "=". Putting the good line first shows that
    // load applies nothing until the whole file has parsed: txt must not become DejaVu Serif.
    b.write("txt = DejaVu Serif\njust a line\n");
    b.close();
    FontMap other = FontMap::builtIn();
    EXPECT_FALSE(other.load(bad, &error));
    // The message carries the number of the offending line between colons, so a user can find it
    // in the map.
    EXPECT_TRUE(error.contains(QStringLiteral(":2:"))) << error.toStdString();
    EXPECT_EQ(other.lookup(QStringLiteral("txt")), QStringLiteral("Liberation Sans")) << "nothing of the file is kept";
    EXPECT_FALSE(other.load(dir.filePath(QStringLiteral("absent.map")), &error));
}

// ---------------------------------------------------------------------------
// TEXT escapes and layout, measured with a made-up font: Latin glyphs 0.6
// cap heights wide, spaces 0.3, CJK 1.

class FakeMeasure : public TextMeasure
{
public:
    // Returns the width for a cap height of 1 and ignores the font, so expected positions can be
    // worked out by hand: the layout code multiplies by height, width factor and tracking. "ABCD"
    // is 4 * 0.6 = 2.4 here and 24 at height 10. It counts UTF-16 units, and from U+2E80 up a unit
    // is 1 wide.
    double advance(const FontRequest&, QStringView text) override
    {
        double w = 0;
        for (const QChar c : text)
            w += c == u' ' ? 0.3 : c.unicode() >= 0x2E80 ? 1.0 : 0.6;
        return w;
    }
    // Also per unit of cap height: at height 10 the descent is 2.5, the offset that bottom
    // justification is expected to give below.
    double descent(const FontRequest&) override { return 0.25; }
};

// Joins the runs in the order they are stored, without looking at positions, so line and column
// breaks leave no trace in the result.
QString joined(const TextBlock& b)
{
    QString s;
    for (const TextRun& r : b.runs)
        s += r.text;
    return s;
}

TEST(TextEscapes, PercentAndCaretCodesBecomeWhatCadProgramsShow)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"45%%d", u"45°"},
        {u"%%p0.5 %%C10", u"±0.5 Ø10"},
        {u"100%%%", u"100%"},
        {u"%%176%%177", u"°±"},
        {u"%%65BC", u"ABC"},
        {u"%%uunder%%u and %%oover", u"under and over"},
        {u"a^Ib", u"a\tb"},
        {u"a^Jb^Mc", u"abc"},
        {u"x^ y", u"x^y"},
        {u"5% of 10", u"5% of 10"},
        {u"%%", u"%%"},
        {u"^", u"^"},
        {u"図面%%d", u"図面°"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(QString::fromUtf16(in).toStdString());
        EXPECT_EQ(textPlain(QString::fromUtf16(in)), QString::fromUtf16(out));
    }
    // %%u and %%o are independent switches. Between the closing %%u and %%o only the overline is
    // on, but no text lies there, so no empty span comes out and the count stays at four.
    const auto spans = textSpans(QStringLiteral("a%%ub%%oc%%u%%od"));
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].lines, 0);
    EXPECT_EQ(spans[1].lines, Underline);
    EXPECT_EQ(spans[2].lines, Underline | Overline);
    EXPECT_EQ(spans[3].lines, 0);
    EXPECT_EQ(spans[3].text, QStringLiteral("d"));
}

TEST(TextLayout, JustificationsFitAlignedAndGenerationFlags)
{
    FakeMeasure m;
    TextParams p;
    p.format.height = 10;
    const QString abc = QStringLiteral("ABCD"); // 24 wide at height 10
    struct Case
    {
        int h, v;
        double x, y; // where the first run's baseline starts
    };
    // Origins are relative to the insertion point. With a width of 24, centring gives x -12 and
    // right justification -24. Vertically, bottom lifts the baseline by the descent, 0.25 * 10 =
    // 2.5; middle lowers it by half the cap height, 5, and top by the full 10. Horizontal code 4
    // centres both ways, even with a vertical code of 0.
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 0, -12, 0}, {2, 0, -24, 0}, {4, 0, -12, -5},
        {0, 1, 0, 2.5}, {0, 2, 0, -5}, {0, 3, 0, -10}, {2, 3, -24, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "/" << c.v);
        p.hAlign = c.h;
        p.vAlign = c.v;
        const TextBlock b = layoutText(abc, p, m);
        ASSERT_EQ(b.runs.size(), 1u);
        EXPECT_NEAR(b.runs[0].origin.x(), c.x, 1e-9);
        EXPECT_NEAR(b.runs[0].origin.y(), c.y, 1e-9);
        EXPECT_NEAR(b.runs[0].advance, 24, 1e-9);
    }
    // Fit: the width stretches to the points, the height stays.
    p.hAlign = 5;
    p.vAlign = 3; // ignored between two points
    // The natural width is 24, so reaching 48 takes a width factor of 48 / 24 = 2.
    p.fitLength = 48;
    TextBlock fit = layoutText(abc, p, m);
    EXPECT_NEAR(fit.runs[0].advance, 48, 1e-9);
    EXPECT_NEAR(fit.runs[0].format.height, 10, 1e-9);
    EXPECT_NEAR(fit.runs[0].format.widthFactor, 2, 1e-9);
    EXPECT_NEAR(fit.runs[0].origin.y(), 0, 1e-9);
    // Aligned: the whole text scales.
    p.hAlign = 3;
    // Here 12 / 24 = 0.5 scales the height from 10 to 5, and the width follows from it, so the
    // width factor stays 1.
    p.fitLength = 12;
    TextBlock aligned = layoutText(abc, p, m);
    EXPECT_NEAR(aligned.runs[0].advance, 12, 1e-9);
    EXPECT_NEAR(aligned.runs[0].format.height, 5, 1e-9);
    EXPECT_NEAR(aligned.runs[0].format.widthFactor, 1, 1e-9);

    // Starts afresh so that the alignment code and fit length set above do not carry over into the
    // mirroring case.
    p = TextParams();
    p.format.height = 10;
    p.backward = true;
    p.upsideDown = true;
    const TextBlock mirrored = layoutText(QStringLiteral("%%uAB"), p, m);
    // Mirroring is reported as two flags and not worked into the coordinates: the underline below
    // still runs 12 to the right (2 * 0.6 * 10) and lies under the baseline. Whoever draws the
    // block has to apply the flags.
    EXPECT_TRUE(mirrored.mirrorX);
    EXPECT_TRUE(mirrored.mirrorY);
    ASSERT_EQ(mirrored.strokes.size(), 1u) << "the underline";
    EXPECT_NEAR(mirrored.strokes[0].to.x() - mirrored.strokes[0].from.x(), 12, 1e-9);
    EXPECT_LT(mirrored.strokes[0].from.y(), 0);
    EXPECT_TRUE(layoutText(abc, TextParams{.format = {.height = 0}}, m).runs.empty()) << "no height, no text";
}

// ---------------------------------------------------------------------------
// MTEXT

// The lines of a block: runs grouped by baseline, top first, each line's text.
std::vector<std::pair<double, QString>> linesOf(const TextBlock& b)
{
    // Rounding to thousandths lets runs whose baselines differ only by floating-point noise share
    // a key, which is why callers compare these values to 1e-3 and not 1e-9. std::greater puts the
    // highest baseline first. Runs at equal height in different columns would merge into one line.
    std::map<double, QString, std::greater<>> byY;
    for (const TextRun& r : b.runs)
        byY[std::round(r.origin.y() * 1000) / 1000] += r.text;
    return {byY.begin(), byY.end()};
}

TEST(MTextLayout, LatinWrapsAtSpacesWithinTheWidth)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 1;
    // A word is 7 * 0.6 = 4.2 wide, so two with a space take 8.7, and a third would bring the line
    // to 13.2.
    p.width = 10; // "alpha01 " is 4.5 wide: two words a line
    const TextBlock b = layoutMText(QStringLiteral("alpha01 alpha02 alpha03 alpha04 alpha05"), p, m);
    const auto lines = linesOf(b);
    ASSERT_EQ(lines.size(), 3u);
    // The space at the break belongs to neither line; the comparison would fail if it stayed at
    // the end of this one.
    EXPECT_EQ(lines[0].second, QStringLiteral("alpha01 alpha02"));
    EXPECT_EQ(lines[1].second, QStringLiteral("alpha03 alpha04"));
    EXPECT_EQ(lines[2].second, QStringLiteral("alpha05"));
    EXPECT_NEAR(lines[0].first, -1, 1e-3) << "top left: the first cap line at the insertion point";
    // Single spacing puts baselines 5/3 of the text height apart, a ratio the later tests build on
    // as well.
    EXPECT_NEAR(lines[0].first - lines[1].first, 5.0 / 3.0, 1e-3);
    for (const TextRun& r : b.runs)
        EXPECT_LE(r.origin.x() + r.advance, 10 + 1e-9);
    // A word longer than the width stays whole on a line of its own.
    const auto longWord = linesOf(layoutMText(QStringLiteral("a verylongwordindeed b"), p, m));
    // The word has 18 letters, 10.8 wide against a width of 10. It is not split; the words around
    // it go to lines of their own.
    ASSERT_EQ(longWord.size(), 3u);
    EXPECT_EQ(longWord[1].second, QStringLiteral("verylongwordindeed"));
    // Without a width only \P breaks lines; \~ never does.
    p.width = 0;
    EXPECT_EQ(linesOf(layoutMText(QStringLiteral("one two\\Pthree\\~four"), p, m)).size(), 2u);
    p.width = 3;
    const auto kept = linesOf(layoutMText(QStringLiteral("ab\\~cd ef"), p, m));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].second, QStringLiteral("ab cd"));
}

TEST(MTextLayout, ParagraphIndentsInTextHeightsNarrowTheLines)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 1;
    p.width = 10;
    // Left 3, the first line 2 less; "alpha01 alpha02" is 8.7 wide.
    TextBlock b = layoutMText(QStringLiteral("\\pxi-2,l3,t4;alpha01 alpha02 alpha03\\Pnext"), p, m);
    auto lines = linesOf(b);
    ASSERT_EQ(lines.size(), 3u);
    // The first line starts at 3 - 2 = 1 and has 9 units left, enough for 8.7. Lines after it
    // start at 3 and have 7, and the third word, 4.2 wide, takes one of them.
    EXPECT_EQ(lines[0].second, QStringLiteral("alpha01 alpha02"));
    EXPECT_EQ(lines[1].second, QStringLiteral("alpha03"));
    // One run per line, so the run indices below are line indices too.
    ASSERT_EQ(b.runs.size(), 3u);
    EXPECT_NEAR(b.runs[0].origin.x(), 1, 1e-9);
    EXPECT_NEAR(b.runs[1].origin.x(), 3, 1e-9);
    EXPECT_NEAR(b.runs[2].origin.x(), 1, 1e-9) << "a new paragraph starts with the first line's indent";
    // A right indent of 2 leaves 8: the two words no longer fit.
    b = layoutMText(QStringLiteral("\\pr2;alpha01 alpha02"), p, m);
    EXPECT_EQ(linesOf(b).size(), 2u);
    // The l1.5 below is multiplied by this height: 1.5 * 2 = 3.
    p.format.height = 2; // indents count in the entity's text height
    b = layoutMText(QStringLiteral("\\pl1.5;ab"), p, m);
    EXPECT_NEAR(b.runs[0].origin.x(), 3, 1e-9);
}

TEST(MTextLayout, JapaneseWrapsBetweenCharactersKeepingPunctuationOffLineStarts)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 1;
    p.width = 4; // four characters a line
    // Eleven characters of width 1 with no space among them: breaks fall after the fourth and the
    // eighth, leaving three for the last line.
    const auto lines = linesOf(layoutMText(QStringLiteral("図面の表題欄に記入する"), p, m));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second, QStringLiteral("図面の表"));
    EXPECT_EQ(lines[1].second, QStringLiteral("題欄に記"));
    EXPECT_EQ(lines[2].second, QStringLiteral("入する"));
    // "。" and small "ょ" may not start a line; "「" may not end one.
    const struct
    {
        const char16_t* in;
        const char16_t* second; // the second line
    } cases[] = {
        {u"設計者が。指定", u"が。指定"},
        {u"設計者きょう", u"きょう"},
        {u"設計者「指定」", u"「指定」"},
    };
    p.width = 4;
    // A plain break after four characters would leave "。" or "ょ" at the start of the second line,
    // or "「" at the end of the first. In these rows the fourth character moves down instead:
    // "設計者が" becomes "設計者", and the second line starts with "が。".
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.in).toStdString());
        const auto l = linesOf(layoutMText(QString::fromUtf16(c.in), p, m));
        ASSERT_GE(l.size(), 2u);
        EXPECT_EQ(l[1].second, QString::fromUtf16(c.second));
    }
}

TEST(MTextLayout, InlineCodesSetHeightColourFontLinesAndStacks)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 2;
    // After nearly every code comes a single letter, so each format ends up in a run of its own.
    // Codes outside braces stay in force: "i" still has the \\W2 and the colour set before "g" and
    // "h". The unknown \\Zzz; is dropped up to its semicolon.
    const TextBlock b = layoutMText(
        QStringLiteral("a{\\H2x;\\C1;B}c\\fArial|b1|i0;d\\Lu\\l\\Zzz;e\\Q15;f\\W2;g\\c255;h\\T2;i\\A1;j\\\\\\{\\}"), p, m);
    EXPECT_EQ(joined(b), QStringLiteral("aBcduefghij\\{}")) << joined(b).toStdString();
    // Keyed by run text, which works because no two runs here have the same text. Looking up a
    // text that did not come out as its own run would give a default format, not an error, so the
    // joined check above matters.
    std::map<QString, TextFormat> f;
    std::map<QString, double> advance;
    for (const TextRun& r : b.runs) {
        f[r.text] = r.format;
        advance[r.text] = r.advance;
    }
    // The "x" makes the height relative: 2 times the current 2.
    EXPECT_DOUBLE_EQ(f[QStringLiteral("B")].height, 4);
    EXPECT_EQ(f[QStringLiteral("B")].color, 1);
    EXPECT_DOUBLE_EQ(f[QStringLiteral("a")].height, 2);
    EXPECT_EQ(f[QStringLiteral("a")].color, kEntityColor);
    EXPECT_DOUBLE_EQ(f[QStringLiteral("c")].height, 2) << "the braces end \\H";
    EXPECT_EQ(f[QStringLiteral("c")].color, kEntityColor);
    EXPECT_EQ(f[QStringLiteral("d")].font.font, QStringLiteral("Arial"));
    EXPECT_TRUE(f[QStringLiteral("d")].font.bold);
    EXPECT_FALSE(f[QStringLiteral("d")].font.italic);
    EXPECT_EQ(f[QStringLiteral("u")].lines, Underline);
    EXPECT_DOUBLE_EQ(f[QStringLiteral("f")].oblique, 15);
    EXPECT_DOUBLE_EQ(f[QStringLiteral("g")].widthFactor, 2);
    // 255 sets only the lowest byte, which \\c reads as red, so it is stored as 0xFF0000. The
    // added 0x1000000 keeps such a value apart from a plain index like the 1 that \\C1 gave "B".
    EXPECT_EQ(f[QStringLiteral("h")].color, 0x1000000 | 0xFF0000) << "\\c is blue green red";
    EXPECT_DOUBLE_EQ(f[QStringLiteral("i")].tracking, 2);
    // The glyph is 0.6 wide per unit; height, width factor and tracking of 2 each make it 4.8.
    EXPECT_NEAR(advance[QStringLiteral("i")], 0.6 * 2 * 2 * 2, 1e-9) << "height, \\W and \\T";
    EXPECT_DOUBLE_EQ(f[QStringLiteral("i")].color, f[QStringLiteral("h")].color);
    EXPECT_EQ(f[QStringLiteral("j\\{}")].align, 1);
    ASSERT_EQ(b.strokes.size(), 1u);
    // "B" is 4 high, so the line's baseline lies at -4. The underline is placed by the height of
    // its own run, 2, and falls 0.4 lower.
    EXPECT_NEAR(b.strokes[0].from.y(), -4 - 0.2 * 2, 1e-9) << "under the baseline of a line as tall as B";

    // A twice-as-tall run lifts the line; both share the baseline.
    const TextBlock tall = layoutMText(QStringLiteral("small{\\H2x;BIG}small"), p, m);
    ASSERT_EQ(tall.runs.size(), 3u);
    EXPECT_DOUBLE_EQ(tall.runs[1].format.height, 2 * tall.runs[0].format.height);
    // The baseline drops by the tallest run's height, 4, and not by that of the first run, 2.
    EXPECT_DOUBLE_EQ(tall.runs[0].origin.y(), -4);
    EXPECT_DOUBLE_EQ(tall.runs[1].origin.y(), -4);

    // Stacks: numerator over denominator with a bar for '/', none for '^'.
    const TextBlock frac = layoutMText(QStringLiteral("1\\S1/2;"), p, m);
    ASSERT_EQ(frac.runs.size(), 3u);
    EXPECT_EQ(frac.runs[1].text, QStringLiteral("1"));
    EXPECT_EQ(frac.runs[2].text, QStringLiteral("2"));
    EXPECT_GT(frac.runs[1].origin.y(), frac.runs[2].origin.y());
    // Both parts of a stack are set at 0.7 of the surrounding height, here 1.4.
    EXPECT_DOUBLE_EQ(frac.runs[1].format.height, 2 * 0.7);
    EXPECT_EQ(frac.strokes.size(), 1u);
    EXPECT_TRUE(layoutMText(QStringLiteral("\\S+0.1^-0.2;"), p, m).strokes.empty());
    EXPECT_EQ(joined(layoutMText(QStringLiteral("\\S\\/x;"), p, m)), QStringLiteral("/x")) << "an escaped slash";
}

TEST(MTextLayout, LineSpacingAttachmentAndColumns)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 3;
    p.lineSpacing = 2;
    p.spacingStyle = 2; // exact
    auto lines = linesOf(layoutMText(QStringLiteral("X\\PY"), p, m));
    ASSERT_EQ(lines.size(), 2u);
    // The pitch is the spacing factor times 5/3 times the height: 2 * 5/3 * 3 = 10.
    EXPECT_NEAR(lines[0].first - lines[1].first, 2 * 5.0 / 3.0 * 3, 1e-3);
    // At least: a taller line below gets room, exact keeps the pitch.
    p.lineSpacing = 1;
    p.spacingStyle = 1;
    lines = linesOf(layoutMText(QStringLiteral("X\\P\\H3x;Y"), p, m));
    // The normal pitch is 5, of which 3 is cap height and 2 is the gap. Y is 9 high, so "at least"
    // keeps the gap and makes room for the taller letter: 2 + 9 = 11.
    EXPECT_NEAR(lines[0].first - lines[1].first, 2.0 / 3.0 * 3 + 9, 1e-3);
    p.spacingStyle = 2;
    lines = linesOf(layoutMText(QStringLiteral("X\\P\\H3x;Y"), p, m));
    // With exact spacing the height of Y plays no part and the pitch stays 5, even though the 9
    // high letter then reaches past the line above.
    EXPECT_NEAR(lines[0].first - lines[1].first, 5, 1e-3);
    p.spacingStyle = 1;

    // Middle centre (5) in a width of 20: "MID" (5.4 wide at 3) centred on 0.
    p.width = 20;
    p.attachment = 5;
    TextBlock b = layoutMText(QStringLiteral("MID"), p, m);
    ASSERT_EQ(b.runs.size(), 1u);
    EXPECT_NEAR(b.runs[0].origin.x(), -2.7, 1e-9);
    // The 3 high cap line is centred on the point, which puts the baseline half of that below it.
    // The descent does not count.
    EXPECT_NEAR(b.runs[0].origin.y(), -1.5, 1e-9);
    // Bottom right (9): the last baseline on the point, lines end at it.
    p.attachment = 9;
    b = layoutMText(QStringLiteral("AB\\PMID"), p, m);
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_NEAR(b.runs[1].origin.y(), 0, 1e-9);
    EXPECT_NEAR(b.runs[1].origin.x() + b.runs[1].advance, 0, 1e-9);
    EXPECT_NEAR(b.runs[0].origin.x() + b.runs[0].advance, 0, 1e-9);
    // A paragraph's own alignment wins over the attachment's.
    b = layoutMText(QStringLiteral("\\pql;AB"), p, m);
    // Attachment 9 is still set, so the 20 wide box ends at x 0 and its left edge is at -20.
    EXPECT_NEAR(b.runs[0].origin.x(), -20, 1e-9);

    // Columns 10 wide with a gutter of 2: \N starts the next one at the top.
    p = MTextParams();
    p.format.height = 1;
    p.width = 10;
    p.columnCount = 2;
    p.columnWidth = 10;
    p.gutter = 2;
    b = layoutMText(QStringLiteral("one\\Ntwo"), p, m);
    ASSERT_EQ(b.runs.size(), 2u);
    // The second column starts one column width and one gutter to the right: 10 + 2.
    EXPECT_NEAR(b.runs[1].origin.x(), 12, 1e-9);
    EXPECT_NEAR(b.runs[1].origin.y(), b.runs[0].origin.y(), 1e-9);
    // A column height: lines that pass it flow into the next column.
    p.columnHeight = 3;
    b = layoutMText(QStringLiteral("a\\Pb\\Pc\\Pd"), p, m);
    // Baselines in the first column fall at -1 and -2.67; the third would be at -4.33, past the
    // height of 3. So c is the first line of the second column, at x 12 and y -1 again.
    ASSERT_EQ(b.runs.size(), 4u);
    EXPECT_NEAR(b.runs[0].origin.x(), 0, 1e-9);
    EXPECT_NEAR(b.runs[2].origin.x(), 12, 1e-9);
    EXPECT_NEAR(b.runs[2].origin.y(), -1, 1e-9);
}

TEST(MTextLayout, BadContentsStayBounded)
{
    FakeMeasure m;
    MTextParams p;
    p.format.height = 1;
    p.width = 5;
    // Each string strains a different part: deeply nested or unbalanced braces, codes cut off
    // before their value or semicolon, numbers far out of range, and very long runs of tabs,
    // column breaks or characters. The two \\H1e308x multiply to more than a double can hold,
    // which without a limit would make the height infinite.
    const QString nasty[] = {
        QString(100000, u'{') + QStringLiteral("x") + QString(100000, u'}'),
        QStringLiteral("\\"), QStringLiteral("\\H"), QStringLiteral("\\H1e308x;\\H1e308x;big"),
        QStringLiteral("\\S"), QStringLiteral("\\S/;"), QStringLiteral("\\f"), QStringLiteral("\\pq"),
        QStringLiteral("\\C-5;\\c99999999999;\\W0;\\Q1e9;\\A7;x"), QStringLiteral("}}}{{{"),
        QStringLiteral("%%"), QStringLiteral("%%9999"), QStringLiteral("^"), QStringLiteral("\\M+1"),
        QString(20000, u'\t'), QStringLiteral("\\N\\N\\N") + QString(300, u'N').replace(u'N', QStringLiteral("\\N")),
        QString(5000, QChar(0x56F3)), QStringLiteral("\xd83d"), // a lone surrogate
    };
    // Some of these strings may leave no run at all; for them the test is that layoutMText
    // returns. Where runs exist, their positions must be finite and their heights at most 1000.
    for (const QString& s : nasty) {
        const TextBlock b = layoutMText(s, p, m);
        for (const TextRun& r : b.runs) {
            EXPECT_TRUE(std::isfinite(r.origin.x()) && std::isfinite(r.origin.y()));
            EXPECT_LE(r.format.height, 1000.0);
        }
    }
    // Limiting the height must not cost the text: the word is still there.
    EXPECT_EQ(joined(layoutMText(QStringLiteral("\\H1e308x;\\H1e308x;big"), p, m)), QStringLiteral("big"));
}

// ---------------------------------------------------------------------------
// What the reader keeps

TEST(TextGeometry, StylesKeepTheirFontBigFontObliqueAndExtendedData)
{
    dxf::Geometry g;
    // The builder fills g as it is fed and turns raw group values into strings with the function
    // given here, so g has to outlive it.
    dxf::GeometryBuilder builder(g, [](std::string_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); });
    // Group 3, the font file, is empty, as for a style chosen by family. The family then comes
    // from the 1000 string in the ACAD extended data, and bold and italic from the 1071 number
    // after it.
    const std::vector<dxf::Group> style = {{2, "BOLDFAM"}, {3, ""}, {4, "extfont2.shx"}, {41, "0.8"}, {50, "15"},
                                           {1001, "ACAD"}, {1000, "Arial"}, {1071, "50331682"}};
    builder.textStyle(style);
    ASSERT_EQ(g.styles.size(), 1u);
    const dxf::TextStyle& s = g.styles[0];
    EXPECT_EQ(s.bigFont, QStringLiteral("extfont2.shx"));
    EXPECT_EQ(s.family, QStringLiteral("Arial"));
    EXPECT_TRUE(s.bold);
    EXPECT_TRUE(s.italic);
    EXPECT_DOUBLE_EQ(s.oblique, 15);
    EXPECT_DOUBLE_EQ(s.widthFactor, 0.8);

    // An MTEXT whose columns come in an embedded object that repeats group codes.
    builder.beginModelSpace();
    // Past group 101 the codes 10, 40, 41, 44, 71 and 73 come again with other meanings. A reader
    // that let the last value win would put the text at x 1 instead of 5, with a line spacing of
    // 50 instead of 1.5.
    const std::vector<dxf::Group> mtext = {{10, "5"}, {20, "6"}, {40, "2.5"}, {41, "50"}, {46, "40"}, {71, "1"},
                                           {1, "A\\NB"}, {44, "1.5"}, {73, "2"}, {101, "Embedded Object"},
                                           {70, "1"}, {10, "1"}, {11, "0"}, {40, "50"}, {41, "40"}, {71, "1"},
                                           {72, "2"}, {44, "50"}, {45, "5"}, {73, "0"}};
    builder.entity("MTEXT", mtext);
    builder.finish();
    ASSERT_EQ(g.items.size(), 1u);
    const dxf::Item& it = g.items[0];
    ASSERT_EQ(it.count, 13u);
    const double* n = g.at(it);
    // In order: the point 5, 6, height 2.5, angle 0, width 50, attachment 1, line spacing 1.5 and
    // its style 2; then column count 2, column width 50, gutter 5, column height 40, and last the
    // mirror flag. Layout and drawing code read these by position, so the order is fixed.
    EXPECT_EQ(std::vector<double>(n, n + 13), (std::vector<double>{5, 6, 2.5, 0, 50, 1, 1.5, 2, 2, 50, 5, 40, 0}));
    EXPECT_EQ(g.texts[it.ref], QStringLiteral("A\\NB")) << "kept with its codes";

    // Seen from below: an angle in its plane turns the other way, and it is mirrored.
    builder.beginModelSpace();
    const std::vector<dxf::Group> below = {{10, "5"}, {20, "6"}, {40, "2.5"}, {50, "30"}, {1, "X"},
                                           {210, "0"}, {220, "0"}, {230, "-1"}};
    builder.entity("MTEXT", below);
    builder.finish();
    // A second beginModelSpace and finish add to the same geometry; the first item is still there
    // at index 0.
    ASSERT_EQ(g.items.size(), 2u);
    const double* m = g.at(g.items[1]);
    // Seen from the other side the x axis is reversed, so an angle of 30 becomes 180 - 30 = 150,
    // and slot 12 marks the text as mirrored.
    EXPECT_NEAR(m[3], 150, 1e-9);
    EXPECT_EQ(m[12], 1);
}

// Reads the three fixture drawings once for the whole suite and shares them through a static map,
// since parsing them again for each test would gain nothing. The tests only read them. The
// pointers handed out by the helpers point into these drawings and are valid until the suite is
// torn down.
struct TextDrawings : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // TEXT_FIXTURES has to be a string literal supplied by the build, because it is joined to
        // the file pattern at compile time.
        for (const char* name : {"text_fonts", "text_mtext", "text_flags"})
            drawings[name] = new DxfDrawing(readDxfFile(QStringLiteral(TEXT_FIXTURES "/%1.dxf").arg(QLatin1String(name))));
    }
    static void TearDownTestSuite()
    {
        for (auto& [name, d] : drawings)
            delete d;
        // The derived suite fills this same map again, so no deleted pointers may be left in it.
        drawings.clear();
    }
    static const dxf::Geometry& g(const char* name) { return *drawings.at(name)->geometry; }
    static std::vector<const dxf::Item*> model(const char* name, dxf::Kind kind)
    {
        std::vector<const dxf::Item*> out;
        const dxf::Geometry& geo = g(name);
        for (quint32 i = geo.modelFirst; i < geo.modelFirst + geo.modelCount; ++i) {
            if (geo.items[i].kind == kind)
                out.push_back(&geo.items[i]);
        }
        return out;
    }
    // Searches the items of blocks as well as those of model space, which is how the constant
    // attribute of a block can be found. The text must match exactly as stored, with its escapes
    // unconverted; without a match the result is null, so callers check it first.
    static const dxf::Item* textItem(const char* name, const QString& text)
    {
        for (const dxf::Item& it : g(name).items) {
            if (it.kind == dxf::Kind::Text && g(name).texts[it.ref] == text)
                return &it;
        }
        return nullptr;
    }
    static inline std::map<std::string, DxfDrawing*> drawings;
};

TEST_F(TextDrawings, TextItemsKeepGenerationFlagsTheirTwoPointsAndRawValues)
{
    const dxf::Item* backward = textItem("text_flags", QStringLiteral("BACKWARD"));
    ASSERT_TRUE(backward);
    ASSERT_EQ(backward->count, 12u);
    // Slot 10 holds the generation flags: 2 for backward and, below, 4 for upside down.
    EXPECT_DOUBLE_EQ(g("text_flags").at(*backward)[10], 2);
    const dxf::Item* upside = textItem("text_flags", QStringLiteral("UPSIDE"));
    ASSERT_TRUE(upside);
    EXPECT_DOUBLE_EQ(g("text_flags").at(*upside)[10], 4);
    const dxf::Item* fitted = textItem("text_flags", QStringLiteral("FITTED"));
    ASSERT_TRUE(fitted);
    // Slots 0, 5, 6 and 11 are the x position, the horizontal and vertical justification codes,
    // and the length that fitted text has to fill.
    const double* f = g("text_flags").at(*fitted);
    EXPECT_DOUBLE_EQ(f[0], 20) << "placed by its first point";
    EXPECT_DOUBLE_EQ(f[5], 5);
    EXPECT_DOUBLE_EQ(f[11], 200) << "the distance between its points";
    const dxf::Item* right = textItem("text_flags", QStringLiteral("R"));
    ASSERT_TRUE(right);
    EXPECT_DOUBLE_EQ(g("text_flags").at(*right)[0], 300) << "placed by its alignment point";
    // 2 is right and, in the next slot, 1 is bottom; for such text the second point in the file
    // places it, not the first.
    EXPECT_DOUBLE_EQ(g("text_flags").at(*right)[5], 2);
    EXPECT_DOUBLE_EQ(g("text_flags").at(*right)[6], 1);
    EXPECT_TRUE(textItem("text_flags", QStringLiteral("%%dDEG %%p1 %%c5 100%%% %%176 ^I^J^ car")))
        << "escapes are converted when drawn";
    // ATTDEF: the tag in model space; in a block only the constant one, with its value.
    EXPECT_TRUE(textItem("text_flags", QStringLiteral("TAGNAME")));
    EXPECT_FALSE(textItem("text_flags", QStringLiteral("DEFAULTVAL")));
    EXPECT_TRUE(textItem("text_flags", QStringLiteral("CONSTVAL")));
    EXPECT_FALSE(textItem("text_flags", QStringLiteral("SHOWN")));
}

TEST_F(TextDrawings, StylesOfTheDrawingAreRead)
{
    // Indexed by name so the order of the style table does not matter. A style that was not read
    // shows up as a default one and fails the comparisons.
    std::map<QString, dxf::TextStyle> styles;
    for (const dxf::TextStyle& s : g("text_fonts").styles)
        styles[s.name] = s;
    EXPECT_EQ(styles[QStringLiteral("ROMANS")].font, QStringLiteral("romans.shx"));
    EXPECT_EQ(styles[QStringLiteral("ROMANS")].bigFont, QStringLiteral("extfont2.shx"));
    EXPECT_DOUBLE_EQ(styles[QStringLiteral("WIDE")].widthFactor, 2);
    EXPECT_DOUBLE_EQ(styles[QStringLiteral("WIDE")].oblique, 15);
}

// ---------------------------------------------------------------------------
// Plotted, A3 landscape at 1:1: a drawing unit is a paper millimetre.

struct Word
{
    QString text;
    QRectF box; // drawing units, y up: box.top() is its lowest y
    // QRectF names its edges for y growing downwards, so with y up its bottom() is the upper edge.
    // Use low() and high() in comparisons to keep this straight.
    double low() const { return box.top(); }
    double high() const { return box.bottom(); }
};

// Plots the fixture drawings to PDF once per suite; the tests then read words, boxes and fonts
// back from those files, so they check the result on paper and not the layout code's own figures.
struct PlottedText : TextDrawings
{
    static void SetUpTestSuite()
    {
        // Static set-up functions do not chain: this one hides the base's, so the drawings are
        // loaded only because it is called here.
        TextDrawings::SetUpTestSuite();
        for (const auto& [name, d] : drawings) {
            if (!dir)
                dir = new QTemporaryDir;
            const QString pdf = dir->filePath(QString::fromStdString(name) + QStringLiteral(".pdf"));
            cadplot::PlotInput input;
            // The input borrows the geometry, which the drawing keeps alive until the suite is
            // torn down.
            input.geometry = d->geometry.get();
            std::copy(std::begin(d->limMin), std::end(d->limMin), input.limMin);
            std::copy(std::begin(d->limMax), std::end(d->limMax), input.limMax);
            input.paper = QPageSize(QPageSize::A3);
            input.setup.landscape = true;
            // No scaling to the page, so a drawing unit comes out as a millimetre and the tests
            // can compare boxes with drawing coordinates directly.
            input.setup.fit = false;
            input.setup.useStyles = false;
            const DxfDrawing* drawing = d;
            // Attribute values come from the drawing, not the geometry: e is an index into its
            // model space and a into that entity's attributes.
            input.attributeText = [drawing](int e, int a) { return drawing->modelSpace[e].attribs[a].text; };
            QFile file(pdf);
            QString error;
            // A failed plot throws and ends the set-up, so a path gets into pdfs only after its
            // file was written.
            if (!file.open(QIODevice::WriteOnly) || !cadplot::writePdf(input, &file, &error))
                throw std::runtime_error(error.toStdString());
            // Closed before the path is used, since the probes open the file by name and need its
            // last bytes on disk.
            file.close();
            pdfs[name] = pdf;
        }
    }
    static void TearDownTestSuite()
    {
        // The PDFs are finished by now and no longer need the drawings. Deleting the directory
        // below removes the files, and the null pointer lets a later set-up create a new one.
        TextDrawings::TearDownTestSuite();
        pdfs.clear();
        delete dir;
        dir = nullptr;
    }

    static std::vector<Word> words(const char* name)
    {
        std::vector<Word> out;
        // 297 is the height in millimetres of an A3 sheet laid landscape, against which the boxes
        // are turned to y up.
        for (const pdfprobe::Word& w : pdfprobe::words(pdfs.at(name), 297))
            out.push_back({w.text, w.box});
        return out;
    }
    // Returns every word equal to the text, so tests can assert how often it occurs before they
    // use its box.
    static std::vector<Word> find(const std::vector<Word>& all, const QString& text)
    {
        std::vector<Word> out;
        for (const Word& w : all) {
            if (w.text == text)
                out.push_back(w);
        }
        return out;
    }
    static inline QTemporaryDir* dir = nullptr;
    static inline std::map<std::string, QString> pdfs;
};

TEST_F(PlottedText, TheStylesFamiliesAreEmbedded)
{
    const QString fonts = pdfprobe::run(QStringLiteral("pdffonts"), {pdfs.at("text_fonts")});
    // The \\b lets a name follow a subset prefix, and the \\s after it keeps "LiberationSans" from
    // being satisfied by "LiberationSans-BoldItalic".
    for (const char* family : {"LiberationSans", "LiberationSerif", "LiberationSans-BoldItalic", "IPAGothic",
                               "IPAMincho"})
        EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("\\b%1\\s").arg(QLatin1String(family)))))
            << family << "\n" << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral(" yes "))) << "embedded";
    const QString text = pdfprobe::text(pdfs.at("text_fonts"));
    EXPECT_TRUE(text.contains(QStringLiteral("ROMANSWORD 図面")));
    EXPECT_TRUE(text.contains(QStringLiteral("MINCHOWORD 明朝")));
    // Width factor 2: WIDEWORD is about twice as wide as the same letters would be.
    const auto all = words("text_fonts");
    const auto wide = find(all, QStringLiteral("WIDEWORD")), arial = find(all, QStringLiteral("ARIALWORD"));
    ASSERT_EQ(wide.size(), 1u);
    ASSERT_EQ(arial.size(), 1u);
    // ARIALWORD has nine letters and WIDEWORD eight, hence 8 / 9. The bound is 1.6 and not 2
    // because the letters themselves differ in width.
    EXPECT_GT(wide[0].box.width(), 1.6 * arial[0].box.width() * 8 / 9);
}

TEST_F(PlottedText, ALongMTextParagraphWrapsWithinItsWidth)
{
    const auto all = words("text_mtext");
    std::set<long> baselines;
    for (int i = 1; i <= 24; ++i) {
        const QString word = QStringLiteral("alpha%1").arg(i, 2, 10, QLatin1Char('0'));
        const auto w = find(all, word);
        // Exactly one match means that wrapping neither lost, repeated nor split the word.
        ASSERT_EQ(w.size(), 1u) << word.toStdString();
        EXPECT_GE(w[0].box.left(), 20 - 0.5) << word.toStdString();
        EXPECT_LE(w[0].box.right(), 120 + 0.5) << word.toStdString();
        EXPECT_LE(w[0].high(), 280 + 2) << word.toStdString(); // the font box rises above the cap line
        // Rounded to whole units, so words on one line count once.
        baselines.insert(std::lround(w[0].low()));
    }
    EXPECT_GE(baselines.size(), 4u) << "several lines";
}

TEST_F(PlottedText, AnH2xRunIsTwiceAsTall)
{
    const auto all = words("text_mtext");
    // pdftotext splits words at a font size change: "small", "BIG", "small".
    const auto big = find(all, QStringLiteral("BIG"));
    const auto small = find(all, QStringLiteral("small"));
    ASSERT_EQ(big.size(), 1u);
    // At least one and not two: how the tool reports the second "small" does not matter for the
    // ratio.
    ASSERT_GE(small.size(), 1u);
    EXPECT_NEAR(big[0].box.height() / small[0].box.height(), 2, 0.1);
}

TEST_F(PlottedText, AJapaneseParagraphWithoutSpacesWraps)
{
    const auto all = words("text_mtext");
    int lines = 0;
    QString text;
    for (const Word& w : all) {
        // The position, a first character from U+3000 up and a length above one pick out the
        // Japanese paragraph from the rest of the sheet.
        if (w.box.left() >= 249 && w.low() > 200 && w.text.size() > 1 && w.text[0].unicode() >= 0x3000) {
            // The paragraph has no spaces, so a word reported by the tool is one wrapped line.
            // Joining them in the order reported must give back the paragraph's beginning and end.
            ++lines;
            text += w.text;
            EXPECT_LE(w.box.right(), 310.5) << w.text.toStdString();
        }
    }
    EXPECT_GE(lines, 5);
    EXPECT_TRUE(text.startsWith(QStringLiteral("図面の表題欄"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("確認用です。"))) << text.toStdString();
}

TEST_F(PlottedText, UnknownCodesAreDroppedAndStacksAndLinesDrawn)
{
    const QString text = pdfprobe::text(pdfs.at("text_mtext"));
    EXPECT_TRUE(text.contains(QStringLiteral("plain")));
    EXPECT_FALSE(text.contains(QStringLiteral("Zzz")));
    EXPECT_FALSE(text.contains(u'\\'));
    const auto all = words("text_mtext");
    const auto twelve = find(all, QStringLiteral("12")), five = find(all, QStringLiteral("25"));
    ASSERT_EQ(twelve.size(), 1u);
    ASSERT_EQ(five.size(), 1u);
    EXPECT_GT(twelve[0].box.center().y(), five[0].box.center().y()) << "numerator over denominator";
    const auto one = find(all, QStringLiteral("COLONE")), two = find(all, QStringLiteral("COLTWO"));
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 1u);
    // The column settings come from the entity's embedded object: 50 wide, gutter 10.
    EXPECT_NEAR(two[0].box.left() - one[0].box.left(), 60, 1) << "the next column, a column and a gutter on";
    // Both columns start at the same height, so the two words share a baseline.
    EXPECT_NEAR(two[0].low(), one[0].low(), 0.1);
    // Seen from below: mirrored, so from its point leftwards and upright.
    const auto q = find(all, QStringLiteral("Q")), z = find(all, QStringLiteral("Z"));
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(z.size(), 1u);
    // Q comes before Z in the text, so finding it further right shows the reversed direction.
    EXPECT_GT(q[0].box.left(), z[0].box.left());
    EXPECT_LE(q[0].box.right(), 200.5);
    EXPECT_LT(q[0].high(), 42) << "hanging from its top-left point";
    EXPECT_GT(q[0].low(), 33);
}

TEST_F(PlottedText, BackwardTextRunsRightToLeftAndFitSpansItsPoints)
{
    const auto all = words("text_flags");
    // The letters are looked up singly because backward text does not come out of the PDF as the
    // word BACKWARD.
    const auto b = find(all, QStringLiteral("B")), d = find(all, QStringLiteral("D"));
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(d.empty());
    // Mirrored about its insertion point at x 80: from there leftwards.
    EXPECT_GT(b.front().box.left(), d.front().box.left());
    EXPECT_LE(b.front().box.right(), 80.5);
    EXPECT_GT(b.front().box.right(), 75);
    const auto fitted = find(all, QStringLiteral("FITTED"));
    ASSERT_EQ(fitted.size(), 1u);
    // From x 20 to 220: the 200 units between the points that the reader stored for this text.
    EXPECT_NEAR(fitted[0].box.left(), 20, 1);
    EXPECT_NEAR(fitted[0].box.right(), 220, 1);
    const auto aligned = find(all, QStringLiteral("ALIGNED"));
    ASSERT_EQ(aligned.size(), 1u);
    EXPECT_NEAR(aligned[0].box.right(), 120, 1);
    EXPECT_GT(aligned[0].box.height(), 10) << "aligned: taller to fill 100 units";
    auto r = find(all, QStringLiteral("R")); // BACKWARD has an R too
    // BACKWARD lies left of x 80, so dropping what starts before 200 leaves only the
    // right-justified R.
    std::erase_if(r, [](const Word& w) { return w.box.left() < 200; });
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0].box.right(), 300, 0.5) << "right-justified at its point";
    EXPECT_NEAR(r[0].low(), 200, 0.3) << "on its point: bottom right";
    const auto deg = find(all, QStringLiteral("°DEG"));
    ASSERT_EQ(deg.size(), 1u);
    // Unlike the R above, which is bottom-justified and rests on y 200 with its whole box, this
    // text has its baseline there.
    EXPECT_LT(deg[0].low(), 199.5) << "on the baseline at y 200: its descent goes below";
}

TEST_F(PlottedText, EscapesAndAttributesShowAsCadProgramsShowThem)
{
    const QString text = pdfprobe::text(pdfs.at("text_flags"));
    EXPECT_TRUE(text.contains(QStringLiteral("°DEG ±1 Ø5 100% °"))) << text.toStdString();
    // From "^I^J^ car" in the drawing: the tab and the dropped line feed leave no visible mark,
    // and "^ " gives the caret.
    EXPECT_TRUE(text.contains(QStringLiteral("^car")));
    EXPECT_FALSE(text.contains(QStringLiteral("^I")));
    EXPECT_TRUE(text.contains(QStringLiteral("TAGNAME")));
    EXPECT_TRUE(text.contains(QStringLiteral("SHOWNVAL")));
    EXPECT_TRUE(text.contains(QStringLiteral("CONSTVAL")));
    EXPECT_FALSE(text.contains(QStringLiteral("HIDDENVAL"))) << "an invisible attribute";
    const auto shown = find(words("text_flags"), QStringLiteral("SHOWNVAL"));
    ASSERT_EQ(shown.size(), 1u);
    // Eight letters side by side are much wider than high; a box more than three times as high as
    // wide can only be the word turned upright.
    EXPECT_GT(shown[0].box.height(), 3 * shown[0].box.width()) << "turned 90 degrees";
    const QString fonts = pdfprobe::run(QStringLiteral("pdffonts"), {pdfs.at("text_flags")});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif"))) << "the attribute keeps its own style";
}

} // namespace
