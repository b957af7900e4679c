/*
 * Builds a fixed model of two drawings through a chain of builder calls. The lastEntity() and
 * lastDrawing() settings apply to whatever was added latest, so their place in the order matters.
 */
#include "testmodel.h"

#include "cadhost/model/builder.h"

std::shared_ptr<cad::HostModel> makeTestModel()
{
    cad::ModelBuilder b;
    b.drawing(QStringLiteral("C:/図面/A-101.dxf"))
        .limits(0, 0, 420, 297)
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("SHEET"), QStringLiteral("A-101")},
                                          {QStringLiteral("TITLE"), QStringLiteral("一階平面図 𠮷野家")}})
        .line()
        .insert(QStringLiteral("NORTH"))
        .plotConfiguration(QStringLiteral("Setup1"));
    b.drawing(QStringLiteral("C:/図面/A-102.dxf"))
        .limits(-10.5, 0, 830.25, 594)
        .line()
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("SHEET"), QStringLiteral("A-102")},
                                          {QStringLiteral("TITLE"), QStringLiteral("二階平面図")}});
    // This is the A-102 title block: its attributes are numbered from 1, while the vector index
    // below still counts from 0, so attributes[1] is the TITLE text.
    b.lastEntity().attributesLowerBound = 1;
    b.lastEntity().attributes[1].refusesWrite = true;
    b.lastDrawing().failingVariables.insert(QStringLiteral("USERS1"));
    b.activate(0);
    return b.build();
}
