#pragma once

// Turns DXF records into dxf::Geometry while the reader walks the file.

#include "dxfgeometry.h"

#include <QHash>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

namespace dxf {

class Ocs;

struct Group
{
    int code = 0;
    std::string_view value;
};

// The lines, arrowheads and texts an annotation is drawn with (geometryannotations.cpp).
struct AnnotationSketch;

// MTEXT contents as plain text: \P breaks lines, format codes are dropped.
QString mtextPlain(const QString& text);

class GeometryBuilder
{
public:
    using Decode = std::function<QString(std::string_view)>;
    GeometryBuilder(Geometry& geometry, Decode decode);
    ~GeometryBuilder();

    void layer(std::span<const Group> groups);
    void linetype(std::span<const Group> groups);
    // The header's $LTSCALE, its raw value (unreadable or non-positive: 1).
    void linetypeScale(std::string_view raw);
    void textStyle(std::span<const Group> groups);
    // DIMSTYLE table records, and the header's $DIM variables (for
    // dimensions whose style the table lacks): sizes of arrowheads, texts,
    // extension lines.
    void dimensionStyle(std::span<const Group> groups);
    void dimensionVariable(std::string_view name, std::string_view raw);
    void beginBlock(std::span<const Group> groups);
    void endBlock();
    void beginModelSpace();
    // After model space: the active layout's entities (geometrylayouts.cpp).
    void beginPaperSpace();
    // OBJECTS' LAYOUT records, and $PLIMMIN, $PLIMMAX, $PSLTSCALE.
    void layout(std::span<const Group> groups);
    void paperVariable(std::string_view name, int code, std::string_view raw);
    // One record of a block or of model space, sequences (VERTEX, SEQEND,
    // ATTRIB) included. entity/attribute: where an ATTRIB's value lives in
    // the drawing model, -1 when it has none there.
    void entity(std::string_view type, std::span<const Group> groups, int entity = -1, int attribute = -1);
    // Ends what is open and resolves block names.
    void finish();

private:
    struct Style // of the record being read
    {
        qint32 color = kByLayer;
        qint32 layer = 0;
        qint16 lineweight = kLwByLayer;
        qint16 linetype = kLtByLayer;
        quint16 linetypeScale = 0;
    };
    Style styleOf(std::span<const Group> groups);
    qint32 layerIndex(std::string_view raw);
    qint16 linetypeIndex(std::string_view raw, bool byAllowed);
    quint16 scaleIndex(double scale);
    void push(Kind kind, const Style& style, quint8 flags = 0);
    void flushPolyline();
    void endSequence();
    void unknown(std::string_view type);
    // The not-drawn list an entity of type read here goes to: paper space's or model space's.
    std::map<QString, int>& unknownTypesHere(std::string_view type);

    void line(std::span<const Group> g);
    void circle(std::span<const Group> g, bool arc);
    void ellipse(std::span<const Group> g);
    void lwpolyline(std::span<const Group> g);
    void polyline(std::span<const Group> g);
    void vertex(std::span<const Group> g);
    void spline(std::span<const Group> g);
    void point(std::span<const Group> g);
    void quad(std::span<const Group> g, bool filled);
    // shown: what an ATTDEF shows (attrib is then true); else its group 1.
    void text(std::span<const Group> g, bool attrib, int entity, int attribute, const QString* shown = nullptr);
    void mtext(std::span<const Group> g);
    // Model space shows an ATTDEF's tag; a block only its constant value.
    void attdef(std::span<const Group> g);
    void insert(std::span<const Group> g, std::string_view kind);
    void hatch(std::span<const Group> g);
    void leader(std::span<const Group> g);
    // The entity kinds of geometryentities.cpp; false for a type it does not draw.
    bool otherEntity(std::string_view type, std::span<const Group> g);
    void ray(std::span<const Group> g, bool bothWays);
    void subdMesh(std::span<const Group> g);
    void image(std::span<const Group> g, bool wipeout);
    void mline(std::span<const Group> g);
    void helix(std::span<const Group> g);
    // POLYLINE meshes (geometryentities.cpp); xyb: x y bulge per vertex, in world coordinates.
    void polygonMesh(const Style& style, const std::vector<double>& xyb, long long m, long long n, bool mClosed,
                     bool nClosed);
    void polyfaceMesh(const Style& style, const std::vector<double>& xyb, const std::vector<qint32>& faces);
    // Edges between points (x y each), each drawn once, as one Segments item;
    // false when none is left to draw.
    bool wireframe(const Style& style, const std::vector<double>& xy, std::vector<std::pair<quint32, quint32>>& edges);
    // Filled bands for the segments of a 2D polyline that have a width
    // (widths: start end per vertex), tapering from start to end; true per
    // segment that got one.
    std::vector<bool> widthBands(const Style& style, const Ocs& ocs, double elevation, const std::vector<double>& xyb,
                                 const std::vector<double>& widths, bool closed);
    // A polyline whose widths vary: the bands, and the segments without
    // width as plain polylines.
    void taperedPolyline(const Style& style, const Ocs& ocs, double elevation, const std::vector<double>& xyb,
                         const std::vector<double>& widths, bool closed, quint8 flags);
    // The annotations of geometryannotations.cpp; false for a type it does not draw.
    bool annotation(std::string_view type, std::span<const Group> g);
    // Parts of geometryannotations.cpp: dimensions, tables, multileaders,
    // and the dimensions without a block that finish() draws from their
    // definition points.
    struct Annotations;
    struct AnnotationsDelete
    {
        void operator()(Annotations* a) const;
    };
    Annotations& annotations();
    void dimension(std::string_view type, std::span<const Group> g);
    void table(std::span<const Group> g);
    void multileader(std::span<const Group> g);
    void emit(const AnnotationSketch& sketch, const Style& style, qint32 textStyle);
    void finishAnnotations();
    // One MTEXT item from contents as an entity holds them (format codes
    // included); MTEXT and the text of other entities (multileaders) alike.
    void pushMText(const Style& style, qint32 textStyle, double x, double y, double height, double rotationDeg,
                   double width, int attachment, const QString& contents);

    Geometry& m_g;
    Decode m_decode;
    std::unordered_map<std::string_view, qint32> m_layerByRaw;
    QHash<QString, qint32> m_layerByName; // upper case
    std::unordered_map<std::string_view, qint16> m_linetypeByRaw;
    QHash<QString, qint16> m_linetypeByName; // upper case
    std::unordered_map<double, quint16> m_scaleIndex;
    QHash<QString, qint32> m_styleByName;
    std::vector<QString> m_insertBlocks; // block names, resolved at the end
    std::vector<quint32> m_insertItems;  // the Insert items they belong to
    quint32 m_start = 0;     // numbers of the item being read begin here
    int m_block = -1;        // block being read
    bool m_inModel = false;
    bool m_inPaper = false;
    void viewport(std::span<const Group> g);
    void finishLayouts();
    std::unordered_map<quint64, qint32> m_layerByHandle; // for the layers frozen in a viewport
    std::vector<quint64> m_layoutBlocks; // block record handle per layout
    // An open POLYLINE: its item is pushed at SEQEND.
    struct OpenPolyline;
    std::unique_ptr<OpenPolyline> m_polyline;
    std::unique_ptr<Annotations, AnnotationsDelete> m_annotations;
};

} // namespace dxf
