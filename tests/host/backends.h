#pragma once

// The two hosts the contract suite runs against: the drawing model
// in-process, and cadhost on a private bus reached through the D-Bus link.
// Both load the same DXF files and the same faults, the way cadhost does.

#include "dxffixture.h"

#include "host/attach.h"

#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

struct HostFixture
{
    QList<fixture::Drawing> drawings;
    QStringList faults;   // cadhost --fault forms
    bool running = true;  // false: no host at all
};

class HostBackend
{
public:
    virtual ~HostBackend() = default;
    // Starts a host serving the fixture's drawings from dir; false with a
    // reason in error() when it could not.
    virtual bool start(const HostFixture& f, const QString& dir) = 0;
    virtual QString error() const = 0;
    virtual host::IHostConnector& connector() = 0;
    // cadhost::modelState of what the host holds now.
    virtual QJsonObject state() = 0;
    // What a person at the host does, naming a drawing by its number (as
    // Control.ListDrawings lists it: 1 for the first drawing opened).
    virtual void closeDrawing(quint64 number) = 0;
    // Control.Save; raises HostError with the host's reason when it refuses.
    virtual void save(quint64 number) = 0;
    // The host goes away for good.
    virtual void killHost() = 0;
};

enum class BackendKind { InProcess, DBus };

std::unique_ptr<HostBackend> makeBackend(BackendKind kind);

// Writes the fixture's drawings into dir; their paths in order.
QStringList writeDrawings(const HostFixture& f, const QString& dir);
