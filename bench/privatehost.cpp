/*
 * Runs a dbus-daemon and a cadhost as child processes and takes both down again. The daemon comes
 * first, because the address it prints on its standard output is handed to the host; the host
 * counts as started once it prints a line "ready". A failed step ends the sequence and leaves its
 * reason in the error text.
 */
#include "privatehost.h"

#include <QFile>

namespace {

constexpr int kWaitMs = 60000;

bool readLine(QProcess& p, QByteArray* line)
{
    // False when the process ends or prints nothing for kWaitMs before a full line is there.
    while (!p.canReadLine())
        if (!p.waitForReadyRead(kWaitMs))
            return false;
    *line = p.readLine().trimmed();
    return true;
}

void end(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    // SIGTERM first, and kill only when the process has not ended within kWaitMs.
    p.terminate();
    if (!p.waitForFinished(kWaitMs))
        p.kill();
    p.waitForFinished(kWaitMs);
}

} // namespace

PrivateHost::PrivateHost(int drawings, int entitiesPerDrawing, const QStringList& extraArgs)
{
    m_ready = m_dir.isValid() && startBus()
              && startHost(QStringList{QStringLiteral("--generate"),
                                       QStringLiteral("%1x%2").arg(drawings).arg(entitiesPerDrawing)}
                           + extraArgs);
}

PrivateHost::PrivateHost(const QStringList& files)
{
    m_ready = m_dir.isValid() && startBus() && startHost(files);
}

PrivateHost::~PrivateHost()
{
    // The host goes before the bus it is connected to.
    end(m_host);
    end(m_bus);
}

bool startPrivateBus(QProcess& bus, const QString& dir, QString* address, QString* error)
{
    const QString config = dir + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    // The folder's path is escaped because it becomes part of an XML file.
    file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(dir.toHtmlEscaped())
                   .toUtf8());
    file.close();
    // Without forking, the daemon stays this QProcess's own child, so its output can be read and
    // end() reaches it.
    bus.start(QStringLiteral(DBUS_DAEMON_PATH),
              {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
               QStringLiteral("--nofork")});
    QByteArray line;
    if (!bus.waitForStarted(kWaitMs) || !readLine(bus, &line)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(bus.readAllStandardError());
        return false;
    }
    *address = QString::fromLocal8Bit(line);
    return true;
}

bool PrivateHost::startBus()
{
    return startPrivateBus(m_bus, m_dir.path(), &m_address, &m_error);
}

bool PrivateHost::startHost(const QStringList& args)
{
    m_host.start(QStringLiteral(CADHOST_PATH), QStringList{QStringLiteral("--bus"), m_address} + args);
    QByteArray line;
    // Lines before "ready" are skipped.
    while (m_host.waitForStarted(kWaitMs) && readLine(m_host, &line))
        if (line == "ready")
            return true;
    m_error = QStringLiteral("cadhost did not start: ") + QString::fromLocal8Bit(m_host.readAllStandardError());
    return false;
}
