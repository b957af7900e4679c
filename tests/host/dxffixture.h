#pragma once

// Small DXF drawings written as text for the host tests: what cadhost reads
// from files and the in-process model loads the same way.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace fixture {

struct Entity
{
    QString type;   // LINE, CIRCLE, INSERT, ...
    QString handle;
    QString block;  // INSERT only
    QList<QPair<QString, QString>> attributes; // tag, text
    int rows = 1;
    int columns = 1;
};

struct Drawing
{
    QString fileName;
    double limMin[2] = {0, 0};
    double limMax[2] = {420, 297};
    QList<Entity> entities;
};

Entity line(const QString& handle);
Entity circle(const QString& handle);
Entity insert(const QString& handle, const QString& block, QList<QPair<QString, QString>> attributes = {});
Entity multipleInsert(const QString& handle, const QString& block, int rows, int columns);

// An R2007 ASCII DXF (UTF-8 text) with the header limits and the entities.
QByteArray dxfText(const Drawing& drawing);

} // namespace fixture
