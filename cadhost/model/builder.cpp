/*
 * Fills one shared HostModel through chained calls, each handing back the builder. Steps that
 * describe a drawing act on the one added last, and attributes go to its last entity, so a drawing
 * has to come before its contents. build() hands out that same model, not a copy.
 */
#include "builder.h"

namespace cad {

ModelBuilder::ModelBuilder() : m_model(std::make_shared<HostModel>()) {}

ModelBuilder& ModelBuilder::drawing(const QString& absolutePath)
{
    m_model->addDocument(absolutePath);
    return *this;
}

ModelBuilder& ModelBuilder::limits(double minX, double minY, double maxX, double maxY)
{
    Document& d = lastDrawing();
    d.limMin[0] = minX;
    d.limMin[1] = minY;
    d.limMax[0] = maxX;
    d.limMax[1] = maxY;
    return *this;
}

ModelBuilder& ModelBuilder::entity(const QString& objectName)
{
    Entity e;
    // The serial runs on across drawings, so no two entities of a model share a handle: the first
    // gets 100, the eleventh 10A.
    e.handle = QString::number(0x100 + m_serial++, 16).toUpper();
    e.objectName = objectName;
    lastDrawing().modelSpace.append(e);
    return *this;
}

ModelBuilder& ModelBuilder::insert(const QString& block, AttributeList attributes)
{
    QList<Attribute> list;
    for (const auto& [tag, text] : attributes)
        list.append(Attribute{tag, text});
    return insert(block, list);
}

ModelBuilder& ModelBuilder::insert(const QString& block, const QList<Attribute>& attributes)
{
    entity(QStringLiteral("AcDbBlockReference"));
    Entity& e = lastEntity();
    e.blockName = block;
    e.attributes = attributes;
    e.hasAttributes = !attributes.isEmpty();
    return *this;
}

ModelBuilder& ModelBuilder::multipleInsert(const QString& block, AttributeList attributes)
{
    insert(block, attributes);
    // Only the object name differs from a plain insert, so the attributes are filled in there.
    lastEntity().objectName = QStringLiteral("AcDbMInsertBlock");
    return *this;
}

ModelBuilder& ModelBuilder::plotConfiguration(const QString& name)
{
    PlotConfiguration pc;
    pc.name = name;
    lastDrawing().plotConfigurations.append(pc);
    return *this;
}

ModelBuilder& ModelBuilder::activate(int index)
{
    m_model->activeIndex = index;
    return *this;
}

// The reference points into the list; adding another entity may move it.
Entity& ModelBuilder::lastEntity()
{
    return lastDrawing().modelSpace.last();
}

Document& ModelBuilder::lastDrawing()
{
    return *m_model->documents.last();
}

} // namespace cad
