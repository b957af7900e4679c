#pragma once

// Text as CAD programs set it, apart from any painting: TEXT values with
// their %% and caret escapes, and MTEXT contents with their inline codes,
// broken into lines at the reference width and placed at the attachment
// point. Codes in, positioned runs out, in the entity's own units: x along
// its direction, y up, the insertion point at 0,0.

#include "fontresolver.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace cadplot {

enum TextLine : quint8 { Underline = 1, Overline = 2, StrikeThrough = 4 };

inline constexpr qint32 kEntityColor = -1; // a run drawn in its entity's colour

struct TextFormat
{
    FontRequest font;
    double height = 1; // cap height, drawing units
    double widthFactor = 1;
    double oblique = 0; // degrees, positive leans right
    double tracking = 1; // \T: each character's advance times this
    qint32 color = kEntityColor; // else an ACI 1..255 or dxf::kTrueColor | 0xRRGGBB
    quint8 lines = 0;            // TextLine bits
    quint8 align = 0;            // \A: 0 baseline, 1 centre, 2 top, within a taller line
};

// Widths of text, so that the layout needs no fonts of its own.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // Advance of text in the font at cap height 1 and width factor 1.
    virtual double advance(const FontRequest& font, QStringView text) = 0;
    // Depth below the baseline, in cap heights.
    virtual double descent(const FontRequest& font) = 0;
};

struct TextRun
{
    QString text;
    QPointF origin; // the start of its baseline
    double advance = 0;
    TextFormat format;
};

// Lines that go with the text: under-, over- and strike-through lines and
// fraction bars.
struct TextStroke
{
    QPointF from, to;
    double height = 1; // of the text it belongs to: the pen follows it
    qint32 color = kEntityColor;
};

struct TextBlock
{
    std::vector<TextRun> runs;
    std::vector<TextStroke> strokes;
    // Glyphs mirrored about the insertion point (TEXT generation flags).
    bool mirrorX = false;
    bool mirrorY = false;
};

// A TEXT, ATTRIB or ATTDEF value: %%d %%p %%c %%% and %%nnn as characters,
// %%u %%o %%k as line switches; caret escapes (^I a tab, "^ " a caret, other
// control characters) as the characters they stand for.
struct TextSpan
{
    QString text;
    quint8 lines = 0;
};
std::vector<TextSpan> textSpans(const QString& value);
QString textPlain(const QString& value);

struct TextParams
{
    TextFormat format;
    int hAlign = 0;       // group 72: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    int vAlign = 0;       // group 73 (74 for attributes): 0 baseline, 1 bottom, 2 middle, 3 top
    double fitLength = 0; // aligned and fit: the distance between the two points
    bool backward = false;
    bool upsideDown = false;
};
TextBlock layoutText(const QString& value, const TextParams& params, TextMeasure& measure);

struct MTextParams
{
    TextFormat format;       // the entity's height and the style's font
    double width = 0;        // reference width; 0: lines break only at \P
    int attachment = 1;      // 1..9: top left ... bottom right
    double lineSpacing = 1;  // factor of the default 5/3 of the text height
    int spacingStyle = 1;    // 1 at least (taller lines get room), 2 exact
    int columnCount = 0;     // 0: no columns
    double columnWidth = 0;
    double gutter = 0;
    double columnHeight = 0; // a column ends below this; 0: only at \N
};
TextBlock layoutMText(const QString& contents, const MTextParams& params, TextMeasure& measure);

} // namespace cadplot
