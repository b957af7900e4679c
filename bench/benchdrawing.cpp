/*
 * Writes an ASCII DXF file as pairs of lines, a group code and then its value, through one text
 * stream. The two group overloads put out a single pair, entity puts out the pairs that begin a
 * record, and writeBenchDrawing calls them in file order: version and limits, the entities, the
 * end mark. Kind, colour and place of an entity follow from its index alone, so the same count
 * gives the same drawing.
 */
#include "benchdrawing.h"

#include <QFile>
#include <QTextStream>

namespace {

void group(QTextStream& out, int code, const QString& value)
{
    out << code << '\n' << value << '\n';
}

// Fixed notation with three decimals, so 41 is written as 41.000 and no value turns into exponent
// form.
void group(QTextStream& out, int code, double value)
{
    group(out, code, QString::number(value, 'f', 3));
}

// The record's start with the subclass markers an R2007 reader expects.
void entity(QTextStream& out, const char* type, const QString& color, const char* subclass)
{
    group(out, 0, QLatin1String(type));
    group(out, 100, QStringLiteral("AcDbEntity"));
    group(out, 8, QStringLiteral("0"));
    group(out, 62, color);
    group(out, 100, QLatin1String(subclass));
}

} // namespace

bool writeBenchDrawing(const QString& path, int entities)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    group(out, 0, QStringLiteral("SECTION"));
    group(out, 2, QStringLiteral("HEADER"));
    group(out, 9, QStringLiteral("$ACADVER"));
    group(out, 1, QStringLiteral("AC1021"));
    group(out, 9, QStringLiteral("$LIMMIN"));
    group(out, 10, 0.0);
    group(out, 20, 0.0);
    group(out, 9, QStringLiteral("$LIMMAX"));
    group(out, 10, 4200.0);
    group(out, 20, 2970.0);
    group(out, 0, QStringLiteral("ENDSEC"));
    group(out, 0, QStringLiteral("SECTION"));
    group(out, 2, QStringLiteral("ENTITIES"));
    const int columns = 100;
    for (int i = 0; i < entities; ++i) {
        // The grid has 100 columns and 70 rows, 41 units apart. The last cell starts at 20 + 99 *
        // 41 = 4079 and 20 + 69 * 41 = 2849, inside the 4200 by 2970 limits. Entity 7000 wraps
        // round to row 0 and lies over entity 0.
        const double x = 20 + (i % columns) * 41.0, y = 20 + (i / columns % 70) * 41.0;
        const QString color = QString::number(1 + i % 7);
        switch (i % 5) {
        case 0:
            entity(out, "LINE", color, "AcDbLine");
            group(out, 10, x);
            group(out, 20, y);
            group(out, 11, x + 30);
            group(out, 21, y + 20);
            break;
        case 1:
            entity(out, "CIRCLE", color, "AcDbCircle");
            group(out, 10, x + 15);
            group(out, 20, y + 15);
            group(out, 40, 12.0);
            break;
        case 2:
            entity(out, "ARC", color, "AcDbCircle");
            group(out, 10, x + 15);
            group(out, 20, y + 15);
            group(out, 40, 14.0);
            group(out, 100, QStringLiteral("AcDbArc"));
            group(out, 50, 30.0);
            group(out, 51, 240.0);
            break;
        case 3:
            entity(out, "LWPOLYLINE", color, "AcDbPolyline");
            group(out, 90, QStringLiteral("4"));
            group(out, 70, QStringLiteral("1"));
            // Four vertices, as group 90 promised. The 0.5 bends the side from (30,0) to (30,30)
            // outwards by 0.5 * 15 = 7.5, still within the 41 unit pitch.
            for (const auto& [px, py, bulge] : {std::tuple{0.0, 0.0, 0.0}, {30.0, 0.0, 0.5}, {30.0, 30.0, 0.0}, {0.0, 30.0, 0.0}}) {
                group(out, 10, x + px);
                group(out, 20, y + py);
                group(out, 42, bulge);
            }
            break;
        default:
            entity(out, "TEXT", color, "AcDbText");
            group(out, 10, x);
            group(out, 20, y + 10);
            group(out, 40, 5.0);
            // Here i % 10 is 4 or 9, so every second text is Japanese.
            group(out, 1, i % 10 == 4 ? QStringLiteral("図面 %1").arg(i) : QStringLiteral("Part %1").arg(i));
            group(out, 100, QStringLiteral("AcDbText"));
            break;
        }
    }
    group(out, 0, QStringLiteral("ENDSEC"));
    group(out, 0, QStringLiteral("EOF"));
    // Pushes out what the stream still buffers, so that a write failing only now shows in the
    // error read next.
    out.flush();
    return file.error() == QFileDevice::NoError;
}
