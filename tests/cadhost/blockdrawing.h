/*
 * Builds an ASCII DXF file in memory from chained calls, each of which appends finished group
 * lines to a buffer or sets a value and returns the object. Entities go through add() to the
 * buffer m_body points at: the model's entities, or the block being defined between beginBlock and
 * endBlock. Those two calls must therefore be paired. Records keep the order of the calls, and
 * names are not checked, so a block may insert itself or one defined later. bytes() wraps the
 * buffers in their sections without changing them, so more can be added after it.
 */
#pragma once

// Small ASCII DXF drawings written in the tests: blocks that insert blocks
// (themselves among them), row/column inserts, layers that are off.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

class BlockDrawing
{
public:
    // Layers besides "0"; off ones have a negative colour, frozen ones flag 1.
    BlockDrawing& layer(const QString& name, int color, bool on = true, bool frozen = false)
    {
        // Being off and being frozen are independent: colour 3 is written as -3 when off, and flag
        // 1 is set when frozen. The colour must be above 0, as 0 has no negative form.
        m_layers += group(0, "LAYER") + group(2, name) + group(70, frozen ? "1" : "0")
                    + group(62, QString::number(on ? color : -color)) + group(6, "CONTINUOUS");
        return *this;
    }
    // Sets the upper right corner; the lower left one is written as 0,0.
    BlockDrawing& limits(double x1, double y1)
    {
        m_limMax[0] = x1;
        m_limMax[1] = y1;
        return *this;
    }
    BlockDrawing& beginBlock(const QString& name)
    {
        // Switched before the BLOCK record is added, so that the record itself lands among the
        // blocks.
        m_body = &m_blocks;
        add(group(0, "BLOCK") + group(8, "0") + group(2, name) + group(70, "0") + point(10, 0, 0));
        return *this;
    }
    BlockDrawing& endBlock()
    {
        // ENDBLK still belongs to the block, so it is added before m_body goes back to the
        // entities.
        add(group(0, "ENDBLK") + group(8, "0"));
        m_body = &m_entities;
        return *this;
    }
    // Colour 256 means "by layer" in DXF.
    BlockDrawing& line(double x0, double y0, double x1, double y1, const QString& layer = QStringLiteral("0"),
                       int color = 256)
    {
        add(group(0, "LINE") + group(8, layer) + group(62, QString::number(color)) + point(10, x0, y0)
            + point(11, x1, y1));
        return *this;
    }
    BlockDrawing& polyline(const QList<QPointF>& points, const QString& layer = QStringLiteral("0"))
    {
        QByteArray r = group(0, "LWPOLYLINE") + group(8, layer) + group(90, QString::number(points.size()))
                       + group(70, "0");
        for (const QPointF& p : points)
            r += point(10, p.x(), p.y());
        add(r);
        return *this;
    }
    BlockDrawing& text(const QString& value, double x, double y, double height = 5)
    {
        add(group(0, "TEXT") + group(8, "0") + point(10, x, y) + group(40, QString::number(height))
            + group(1, value));
        return *this;
    }
    BlockDrawing& insert(const QString& block, double x, double y, int columns = 1, int rows = 1,
                         double columnStep = 0, double rowStep = 0, const QString& layer = QStringLiteral("0"))
    {
        QByteArray r = group(0, "INSERT") + group(8, layer) + group(2, block) + point(10, x, y);
        // A plain insert leaves these groups out, and the steps with them. With 3 columns and 1
        // row it writes all four, 70 being 3 and 71 being 1.
        if (columns != 1 || rows != 1)
            r += group(70, QString::number(columns)) + group(71, QString::number(rows))
                 + group(44, QString::number(columnStep)) + group(45, QString::number(rowStep));
        add(r);
        return *this;
    }
    // A block reference with one attribute, as an ATTRIB after it.
    BlockDrawing& insertWithAttribute(const QString& block, double x, double y, const QString& tag,
                                      const QString& value)
    {
        // Group 66 set to 1 announces that attributes follow, and SEQEND closes them. The
        // attribute sits at the insertion point.
        add(group(0, "INSERT") + group(8, "0") + group(66, "1") + group(2, block) + point(10, x, y)
            + group(0, "ATTRIB") + group(8, "0") + point(10, x, y) + group(40, "2") + group(1, value)
            + group(2, tag) + group(70, "0") + group(0, "SEQEND") + group(8, "0"));
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray r = group(0, "SECTION") + group(2, "HEADER") + group(9, "$ACADVER") + group(1, "AC1009")
                       + group(9, "$LIMMIN") + point(10, 0, 0) + group(9, "$LIMMAX")
                       + point(10, m_limMax[0], m_limMax[1]) + group(0, "ENDSEC");
        r += group(0, "SECTION") + group(2, "TABLES") + group(0, "TABLE") + group(2, "LAYER") + m_layers
             + group(0, "ENDTAB") + group(0, "ENDSEC");
        r += group(0, "SECTION") + group(2, "BLOCKS") + m_blocks + group(0, "ENDSEC");
        r += group(0, "SECTION") + group(2, "ENTITIES") + m_entities + group(0, "ENDSEC");
        return r + group(0, "EOF");
    }

private:
    // A group is two lines, the code padded to three places and the value: code 0 with LINE gives
    // "  0", then "LINE".
    static QByteArray group(int code, const QString& value)
    {
        return QByteArray::number(code).rightJustified(3, ' ') + '\n' + value.toUtf8() + '\n';
    }
    static QByteArray group(int code, const char* value) { return group(code, QString::fromUtf8(value)); }
    // The y code is the x code plus 10, so point(11, ...) writes groups 11 and 21. QString::number
    // keeps six significant digits, so 1234.567 becomes 1234.57.
    static QByteArray point(int code, double x, double y)
    {
        return group(code, QString::number(x)) + group(code + 10, QString::number(y));
    }
    void add(const QByteArray& record) { *m_body += record; }

    QByteArray m_layers;
    QByteArray m_blocks;
    QByteArray m_entities;
    QByteArray* m_body = &m_entities;
    double m_limMax[2]{420, 297};
};
