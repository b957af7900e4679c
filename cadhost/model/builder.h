#pragma once

// Builds a HostModel in a few lines, for tests and benchmarks.

#include "drawingmodel.h"

#include <QPair>
#include <initializer_list>

namespace cad {

using AttributeList = std::initializer_list<QPair<QString, QString>>; // tag, text

class ModelBuilder
{
public:
    ModelBuilder();

    // Opens a drawing; it becomes the active one and receives what follows.
    ModelBuilder& drawing(const QString& absolutePath);
    ModelBuilder& limits(double minX, double minY, double maxX, double maxY);
    ModelBuilder& entity(const QString& objectName); // any other entity
    ModelBuilder& line() { return entity(QStringLiteral("AcDbLine")); }
    ModelBuilder& insert(const QString& block, AttributeList attributes = {});
    ModelBuilder& insert(const QString& block, const QList<Attribute>& attributes);
    ModelBuilder& multipleInsert(const QString& block, AttributeList attributes = {});
    ModelBuilder& plotConfiguration(const QString& name);
    ModelBuilder& activate(int index);

    // The last entity added, to set faults on it.
    Entity& lastEntity();
    Document& lastDrawing();

    std::shared_ptr<HostModel> build() { return m_model; }

private:
    std::shared_ptr<HostModel> m_model;
    int m_serial = 0;
};

} // namespace cad
