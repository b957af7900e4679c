#pragma once

// A dbus-daemon of the benchmark's own with cadhost serving a generated model
// on it; both stop when this object goes.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Starts a dbus-daemon of one's own as `bus`, its socket and configuration
// in `dir` (a private folder, removed by its owner), and gives its address;
// on failure, false and what the daemon said in *error.
bool startPrivateBus(QProcess& bus, const QString& dir, QString* address, QString* error);

class PrivateHost
{
public:
    PrivateHost(int drawings, int entitiesPerDrawing, const QStringList& extraArgs = {});
    // cadhost opening these drawing files (and nothing generated).
    explicit PrivateHost(const QStringList& files);
    ~PrivateHost();
    bool isReady() const { return m_ready; }
    QString busAddress() const { return m_address; }
    QString error() const { return m_error; }

private:
    bool startBus();
    bool startHost(const QStringList& args);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_host;
    QString m_address;
    QString m_error;
    bool m_ready = false;
};
