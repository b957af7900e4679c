/*
 * Builds a model in memory that depends on the two counts alone, so equal arguments give equal
 * drawings. What an entity is follows from its position in the drawing, and the drawing's own
 * index changes just its name, limits and title block texts.
 */
#include "generate.h"

namespace cadhost {
namespace {

const QString kOtherNames[] = {QStringLiteral("AcDbLine"), QStringLiteral("AcDbCircle"),
                               QStringLiteral("AcDbPolyline"), QStringLiteral("AcDbText"),
                               QStringLiteral("AcDbArc")};

cad::Entity insert(const QString& block, std::initializer_list<std::pair<QString, QString>> attributes)
{
    cad::Entity e;
    e.objectName = QStringLiteral("AcDbBlockReference");
    e.blockName = block;
    for (const auto& [tag, text] : attributes)
        e.attributes.append(cad::Attribute{tag, text});
    // Derived from the list, so a block inserted with an empty list reports no attributes.
    e.hasAttributes = !e.attributes.isEmpty();
    return e;
}

// The title block test comes first and wins where patterns meet: with m = 127, index 125 is the
// title block and not a REV. A drawing of fewer than two entities gets no title block, since m - 2
// is then negative.
cad::Entity entityAt(int d, int k, int m)
{
    if (k == m - 2) // the title block, with only one line after it
        return insert(QLatin1String(kGeneratedTitleBlock),
                      {{QStringLiteral("ZSHEET"), QStringLiteral("A-%1").arg(d + 1, 3, 10, QLatin1Char('0'))},
                       {QStringLiteral("ZITEM9"), QStringLiteral("Item %1").arg(d + 1)},
                       {QStringLiteral("ZTITLE"), QStringLiteral("Drawing %1").arg(d + 1)},
                       {QStringLiteral("ZDATE"), QStringLiteral("2024-04-01")},
                       {QStringLiteral("ZDRAWN"), QStringLiteral("K. Sato")},
                       {QStringLiteral("ZSCALE"), QStringLiteral("1:100")}});
    // Hits 125, 375, 625 and so on, numbered 0, 1, 2. None of these leaves 50 when divided by 100,
    // so the NORTH pattern below loses no entity to it.
    if (k % 250 == 125)
        return insert(QStringLiteral("REV"), {{QStringLiteral("REVNO"), QString::number(k / 250)},
                                              {QStringLiteral("REVDATE"), QStringLiteral("2024-03-01")},
                                              {QStringLiteral("REVBY"), QStringLiteral("M. Ito")}});
    if (k % 100 == 50)
        return insert(QStringLiteral("NORTH"), {});
    if (k % 1000 == 999) {
        cad::Entity e = insert(QStringLiteral("GRID"), {});
        // The name is replaced after building, so code that looks for exactly AcDbBlockReference
        // skips this insert.
        e.objectName = QStringLiteral("AcDbMInsertBlock");
        return e;
    }
    cad::Entity e;
    e.objectName = kOtherNames[k % 5];
    return e;
}

} // namespace

std::shared_ptr<cad::HostModel> generateModel(int drawings, int entitiesPerDrawing)
{
    auto model = std::make_shared<cad::HostModel>();
    for (int d = 0; d < drawings; ++d) {
        // The number is padded to four digits: the first drawing is D0001.dxf. Limits alternate,
        // 420 by 297 for even d and 841 by 594 for odd.
        auto doc = model->addDocument(QStringLiteral("/bench/drawings/D%1.dxf").arg(d + 1, 4, 10, QLatin1Char('0')));
        doc->limMax[0] = d % 2 ? 841.0 : 420.0;
        doc->limMax[1] = d % 2 ? 594.0 : 297.0;
        doc->modelSpace.reserve(entitiesPerDrawing);
        for (int k = 0; k < entitiesPerDrawing; ++k) {
            cad::Entity e = entityAt(d, k, entitiesPerDrawing);
            // Counts up from hexadecimal 30, so index 10 gets "3A". Handles are unique within a
            // drawing but repeat from one drawing to the next.
            e.handle = QString::number(0x30 + k, 16).toUpper();
            doc->modelSpace.append(std::move(e));
        }
    }
    return model;
}

} // namespace cadhost
