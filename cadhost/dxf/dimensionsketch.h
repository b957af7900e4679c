#pragma once

// Dimensions drawn from their definition points and dimension style: what a
// DIMENSION saved without its block would have held (lines, arrowheads, the
// measurement text), as a sketch the geometry builder turns into items.
// Pure: group values in, points and texts out.

#include "geometrybuilder.h"

#include <QString>

#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

namespace dxf {
namespace annot {

using Decode = GeometryBuilder::Decode;

// Sizes are kept within this: a plot of a drawing with 1e300 arrowheads
// must still measure finite.
inline constexpr double kLargest = 1e12;

struct Vec
{
    double x = 0, y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator*(double k) const { return {x * k, y * k}; }
    double dot(Vec o) const { return x * o.x + y * o.y; }
    double length() const { return std::hypot(x, y); }
    Vec unit() const
    {
        const double l = length();
        return l > 0 ? Vec{x / l, y / l} : Vec{1, 0};
    }
    Vec left() const { return {-y, x}; }
    double angle() const { return std::atan2(y, x); }
};

inline Vec polar(double angle) { return {std::cos(angle), std::sin(angle)}; }

// What a dimension or leader is drawn with, by DIMSTYLE group code; the
// defaults are those of the DXF header.
struct DimStyle
{
    double scale = 1, arrow = 0.18, text = 0.18, extOffset = 0.0625, extBeyond = 0.18, gap = 0.09, tick = 0,
           lineBeyond = 0, factor = 1, round = 0;
    int above = 0, decimals = 4, angleDecimals = 0, zeros = 0, angleZeros = 0;
    QChar separator = u'.';
    bool noExt1 = false, noExt2 = false;
    // Arrowhead blocks by their BLOCK_RECORD handle, 0 the closed filled one:
    // DIMBLK, or DIMBLK1 and DIMBLK2 with DIMSAH; DIMLDRBLK for leaders.
    quint64 blk = 0, blk1 = 0, blk2 = 0, ldrblk = 0;
    bool separateArrows = false;
    qint32 lineColor = kByBlock, extColor = kByBlock, textColor = kByBlock;
    qint16 lineWeight = kLwByBlock, extWeight = kLwByBlock;
    QString post; // DIMPOST: "<>" stands for the value

    // DIMSCALE 0 scales to a layout's viewport; a plot of model space takes 1.
    double s() const { return scale > 0 ? scale : 1; }

    // One DIMSTYLE group (or its override) by its code; values past reason are clamped.
    void set(int code, std::string_view raw, const Decode& decode);

    // The ACAD application's DSTYLE list in an entity's extended data:
    // 1070 code, then its value, between 1002 { and }.
    void override(std::span<const Group> g, const Decode& decode);
};

struct DimensionInput
{
    int type = 0;
    bool xOrdinate = false;
    Vec p10, p11, p13, p14, p15, p16;
    bool has11 = false;
    double angle = 0;        // group 50, radians
    double textRotation = 0; // group 53, degrees; 0: along the dimension line
    bool hasTextRotation = false;
    QString text;
};

// A measured value as the dimension style writes it; zeros as DIMZIN
// (4 leading, 8 trailing zeros suppressed).
QString formatValue(double v, const DimStyle& s, int decimals, int zeros);
// Group 1: "<>" stands for the measurement, empty is the measurement
// alone, a single space suppresses the text; DIMPOST around the value.
QString dimensionText(const QString& raw, const QString& measured, const DimStyle& s);
// What a text of n characters spans: a guess, the builder has no fonts.
double textWidth(const QString& text, double height);

} // namespace annot

struct AnnotationSketch
{
    using Vec = annot::Vec;
    struct Line
    {
        std::vector<Vec> points;
        qint32 color = kByBlock;   // by block: the annotation's own colour
        qint16 weight = kLwByBlock;
    };
    struct Fill
    {
        std::array<Vec, 3> corners;
        qint32 color = kByBlock;
    };
    struct ArrowBlock // an arrowhead drawn by a block of the file
    {
        Vec tip, direction;
        double size = 0;
        quint64 block = 0;
        qint32 color = kByBlock;
    };
    struct Label
    {
        Vec at;
        double height = 0, rotationDeg = 0;
        QString text;
        qint32 color = kByBlock;
    };
    std::vector<Line> lines;
    std::vector<Fill> fills;
    std::vector<ArrowBlock> arrowBlocks;
    std::vector<Label> labels;

    void line(std::vector<Vec> points, qint32 color, qint16 weight)
    {
        lines.push_back({std::move(points), color, weight});
    }
    // An arrowhead, its tip at tip, pointing along direction: the block
    // (a BLOCK_RECORD handle) scaled by size, or the closed filled one.
    void arrow(Vec tip, Vec direction, double size, qint32 color, quint64 block = 0)
    {
        if (!(size > 0))
            return;
        if (block) {
            arrowBlocks.push_back({tip, direction.unit(), size, block, color});
            return;
        }
        const Vec d = direction.unit(), n = d.left();
        const Vec base = tip - d * size;
        const double half = size / 6;
        fills.push_back({{tip, base + n * half, base - n * half}, color});
    }
    // An oblique stroke across the point (DIMTSZ).
    void tick(Vec at, Vec direction, double size, qint32 color, qint16 weight)
    {
        const Vec d = direction.unit();
        const Vec diagonal = (d + d.left()) * (size / 2);
        line({at - diagonal, at + diagonal}, color, weight);
    }
};

namespace annot {

// The dimension's parts, its text h high; false for a kind it cannot draw
// (an unknown type, an angle between parallel lines).
bool sketchDimension(const DimensionInput& in, const DimStyle& style, double h, AnnotationSketch& out);

} // namespace annot
} // namespace dxf
