#pragma once

// What a plot needs of a drawing: layers, text styles, blocks and the
// geometry of model space, flattened to 2D world coordinates (object
// coordinate systems already applied). Kept compact: one small item per
// entity, its numbers in one shared array.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <map>
#include <vector>

namespace dxf {

// Colour of an item: an ACI 1..255, kByBlock, kByLayer, or a true colour
// kTrueColor | 0xRRGGBB.
inline constexpr qint32 kByBlock = 0;
inline constexpr qint32 kByLayer = 256;
inline constexpr qint32 kTrueColor = 0x1000000;
// Lineweights in 1/100 mm, or one of these.
inline constexpr qint16 kLwByLayer = -1;
inline constexpr qint16 kLwByBlock = -2;
inline constexpr qint16 kLwDefault = -3;
// Linetypes: an index into Geometry::linetypes, or one of these.
inline constexpr qint16 kLtByLayer = -1;
inline constexpr qint16 kLtByBlock = -2;
inline constexpr qint16 kLtContinuous = -3; // also past the index range

struct Layer
{
    QString name;
    qint32 color = 7; // ACI or true colour, never by-layer/by-block
    bool on = true;
    bool frozen = false;
    bool plot = true;
    qint16 lineweight = kLwDefault;
    qint16 linetype = kLtContinuous; // never by-layer/by-block
};

// A LTYPE table record. Complex elements (text or shape, group 74) keep only
// their dash or gap length: their text and shapes are not drawn.
struct Linetype
{
    QString name;
    double length = 0;            // group 40 as written; dashing sums the elements
    std::vector<double> elements; // group 49: dash > 0, gap < 0, dot 0
};

struct TextStyle
{
    QString name;
    QString font;      // group 3
    double height = 0; // 0: each text gives its height
    double widthFactor = 1;
    QString bigFont;        // group 4: an SHX big font for Asian characters
    QString family;         // a TrueType family from the style's ACAD extended data; wins over font
    bool bold = false;      // that data's flags
    bool italic = false;
    double oblique = 0;     // group 50, degrees: what texts of the style lean by unless they say
};

enum class Kind : quint8 {
    Polyline, // x y bulge per vertex; then one number: constant width
    Conic,    // cx cy ux uy vx vy t0 t1: point at t is c + u cos t + v sin t
    Point,    // x y
    Fill,     // ring count; per ring its corner count, then x y per corner: filled even-odd; then a gradient with GradientFill
    Text,     // x y height rotation widthFactor hAlign vAlign; then entity, attribute (-1 -1 for none);
              // optionally oblique (degrees), generation flags (2 backward, 4 upside down), the distance
              // between the two points of an aligned or fit text; its text as the entity holds it (%% codes)
    MText,    // x y height rotation width attachment; optionally line spacing factor and style, column
              // count, width, gutter and height, 1 when mirrored (seen from below); its text as the
              // entity holds it (format codes)
    Insert,   // x y, the block's x and y axes (2 numbers each), columns rows, column and row step (2 each)
    Segments, // x1 y1 x2 y2 per segment: separate straight lines (hatch pattern lines, wireframes), drawn continuous
    Ray,      // x y dx dy: a construction line from (x y) along (dx dy), both ways with BothWays; clipped to the page
    Viewport, // paper space: centre x y, width, height; model view centre x y, view height, twist (degrees);
              // then the count of layers frozen in it and their indices
};

enum ItemFlag : quint8 {
    Closed = 1,    // Polyline
    Attribute = 2, // Text: an ATTRIB whose current value lives in the drawing model
    LinetypeGeneration = 4, // Polyline: the pattern runs on across its vertices (flag 128)
    BothWays = 8,  // Ray: an XLINE, endless in both directions
    Mask = 16,     // Fill: the paper's colour whatever the item's (a wipeout hiding what lies under it)
    GradientFill = 32, // Fill: after the rings, shape (0 linear from point 1 to 2, 1 radial round point 1 through 2),
                       // x1 y1 x2 y2, stop count, position and RGB per stop
};

struct Item
{
    Kind kind = Kind::Polyline;
    quint8 flags = 0;
    qint16 lineweight = kLwByLayer;
    qint16 linetype = kLtByLayer;
    quint16 linetypeScale = 0; // group 48, an index into Geometry::linetypeScales
    qint32 color = kByLayer;
    qint32 layer = 0;  // index into layers
    qint32 ref = -1;   // Text/MText: index into texts; Insert: block index (-1: no such block)
    qint32 style = -1; // Text/MText: index into styles
    quint32 first = 0; // into numbers
    quint32 count = 0;
};

struct Block
{
    QString name;
    double base[2]{0, 0};
    quint64 handle = 0; // of its BLOCK_RECORD (the BLOCK's owner, group 330), by which multileaders name it; 0: none
    quint32 first = 0; // into items
    quint32 count = 0;
};

// A paper space layout: its items are a block's (the other layouts) or
// the run after model space (the active one, "*Paper_Space").
struct Layout
{
    QString name;
    int tabOrder = 0;
    qint32 block = -1; // into blocks; -1: the active layout
    bool hasLimits = false;
    double limMin[2]{0, 0};
    double limMax[2]{0, 0};
};

struct Geometry
{
    std::vector<Layer> layers; // element 0 is layer "0"
    std::vector<Linetype> linetypes;
    std::vector<double> linetypeScales{1.0}; // the items' distinct scales, 1 first
    double ltscale = 1; // $LTSCALE ($PSLTSCALE, for paper space, is not read: layouts are not plotted)
    std::vector<TextStyle> styles;
    std::vector<Block> blocks;
    // QList, not std::vector: growing them reallocates in place, so a large
    // drawing does not hold two copies while it is read.
    QList<Item> items; // the blocks' items, then model space's
    QList<double> numbers;
    QList<QString> texts;
    quint32 modelFirst = 0;
    quint32 modelCount = 0;
    // The active layout's items; the layouts in tab order ("Model" left out).
    quint32 paperFirst = 0;
    quint32 paperCount = 0;
    std::vector<Layout> layouts;
    double paperLimMin[2]{0, 0}; // $PLIMMIN, $PLIMMAX: the active layout's limits
    double paperLimMax[2]{420, 297};
    bool psltscale = true; // $PSLTSCALE: viewports scale linetypes to the paper
    std::map<QString, int> unknownTypes; // entity types that are not drawn, with their count
    std::map<QString, int> paperUnknownTypes; // the same in paper space: only a layout's plot would draw them
    qint64 unknownCount = 0;
    quint64 hatchWork = 0; // pattern lines and dashes worked out while reading, bounded per drawing

    const double* at(const Item& item) const { return numbers.data() + item.first; }
};

} // namespace dxf
