/*
 * Builds DXF text in memory from plain descriptions of drawings. The line, circle and insert
 * helpers fill in Entity values, and dxfText() turns a Drawing into a HEADER section with its
 * limits and an ENTITIES section in list order. Everything passes through the group() overloads,
 * which write a code on one line and its value on the next.
 */
#include "dxffixture.h"

namespace fixture {
namespace {

void group(QByteArray& out, int code, const QString& value)
{
    out += QByteArray::number(code) + '\n' + value.toUtf8() + '\n';
}

// Fixed notation with six decimals keeps exponents out of the file: 420 becomes 420.000000.
void group(QByteArray& out, int code, double value)
{
    out += QByteArray::number(code) + '\n' + QByteArray::number(value, 'f', 6) + '\n';
}

void point(QByteArray& out, const char* name, const double (&p)[2])
{
    group(out, 9, QString::fromLatin1(name));
    group(out, 10, p[0]);
    group(out, 20, p[1]);
}

} // namespace

Entity line(const QString& handle)
{
    return Entity{QStringLiteral("LINE"), handle, {}, {}, 1, 1};
}

Entity circle(const QString& handle)
{
    return Entity{QStringLiteral("CIRCLE"), handle, {}, {}, 1, 1};
}

Entity insert(const QString& handle, const QString& block, QList<QPair<QString, QString>> attributes)
{
    return Entity{QStringLiteral("INSERT"), handle, block, std::move(attributes), 1, 1};
}

Entity multipleInsert(const QString& handle, const QString& block, int rows, int columns)
{
    return Entity{QStringLiteral("INSERT"), handle, block, {}, rows, columns};
}

QByteArray dxfText(const Drawing& drawing)
{
    QByteArray out;
    group(out, 0, QStringLiteral("SECTION"));
    group(out, 2, QStringLiteral("HEADER"));
    group(out, 9, QStringLiteral("$ACADVER"));
    group(out, 1, QStringLiteral("AC1021"));
    point(out, "$LIMMIN", drawing.limMin);
    point(out, "$LIMMAX", drawing.limMax);
    group(out, 0, QStringLiteral("ENDSEC"));

    group(out, 0, QStringLiteral("SECTION"));
    group(out, 2, QStringLiteral("ENTITIES"));
    for (const Entity& e : drawing.entities) {
        group(out, 0, e.type);
        group(out, 5, e.handle);
        group(out, 8, QStringLiteral("0"));
        if (e.type != u"INSERT") {
            group(out, 10, 0.0);
            group(out, 20, 0.0);
            continue;
        }
        // Code 66 announces that ATTRIB records follow, and SEQEND closes them. Both are left out
        // when there are no attributes.
        if (!e.attributes.isEmpty())
            group(out, 66, QStringLiteral("1"));
        group(out, 2, e.block);
        group(out, 10, 0.0);
        group(out, 20, 0.0);
        // Left out for 1, so a reader has to take a missing count as 1. Two rows by three columns
        // give 70 = 3 and 71 = 2.
        if (e.columns > 1)
            group(out, 70, QString::number(e.columns));
        if (e.rows > 1)
            group(out, 71, QString::number(e.rows));
        if (e.attributes.isEmpty())
            continue;
        int serial = 0;
        for (const auto& [tag, text] : e.attributes) {
            group(out, 0, QStringLiteral("ATTRIB"));
            // Derived from the insert's handle and still hexadecimal: insert 20 gets attributes
            // 20A0 and 20A1, and its SEQEND 20F.
            group(out, 5, e.handle + QStringLiteral("A%1").arg(serial++));
            group(out, 8, QStringLiteral("0"));
            group(out, 1, text);
            group(out, 2, tag);
        }
        group(out, 0, QStringLiteral("SEQEND"));
        group(out, 5, e.handle + QStringLiteral("F"));
    }
    group(out, 0, QStringLiteral("ENDSEC"));
    group(out, 0, QStringLiteral("EOF"));
    return out;
}

} // namespace fixture
