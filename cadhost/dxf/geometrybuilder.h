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

struct Group
{
    int code = 0;
    std::string_view value;
};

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
    void beginBlock(std::span<const Group> groups);
    void endBlock();
    void beginModelSpace();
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
    // The annotations of geometryannotations.cpp; false for a type it does not draw.
    bool annotation(std::string_view type, std::span<const Group> g);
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
    // An open POLYLINE: its item is pushed at SEQEND.
    struct OpenPolyline;
    std::unique_ptr<OpenPolyline> m_polyline;
};

} // namespace dxf
