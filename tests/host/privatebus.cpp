/*
 * Runs a D-Bus daemon and a cadhost process as children of a test, with blocking waits. The bus
 * comes first: its constructor writes a configuration, starts the daemon and reads back the
 * address, which connect() uses and the host gets on its command line. A host counts as started
 * once it prints "ready".
 */
#include "privatebus.h"

#include "host/attach.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QSignalSpy>
#include <QUuid>

#include <csignal>

namespace {

constexpr int kWaitMs = 20000; // an upper bound on waits, never a sleep

} // namespace

PrivateBus::PrivateBus(const QString& serviceDir, qint64 maxMessageBytes)
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return;
    }
    // The socket lies in the bus's own folder, so it goes with the bus (a
    // tmpdir= socket is left in /tmp when the daemon is killed).
    QString xml = QStringLiteral(
        "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>")
                      .arg(m_dir.path().toHtmlEscaped());
    if (!serviceDir.isEmpty())
        xml += QStringLiteral("<servicedir>%1</servicedir>").arg(serviceDir.toHtmlEscaped());
    // Zero or a negative size leaves the daemon's own limit in force.
    if (maxMessageBytes > 0)
        xml += QStringLiteral("<limit name=\"max_message_size\">%1</limit>").arg(maxMessageBytes);
    xml += QStringLiteral("</busconfig>\n");
    file.write(xml.toUtf8());
    file.close();

    // The address goes to descriptor 1, standard output, where the loop below reads it. Without
    // forking, the daemon stays the child that terminate() and kill() reach.
    m_daemon.start(QStringLiteral(DBUS_DAEMON_PATH),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                    QStringLiteral("--nofork")});
    if (!m_daemon.waitForStarted(kWaitMs)) {
        m_error = m_daemon.errorString();
        return;
    }
    // Output may arrive in pieces, so this waits for a whole line; a daemon that exits or stays
    // silent leaves its standard error as the message.
    while (!m_daemon.canReadLine())
        if (!m_daemon.waitForReadyRead(kWaitMs)) {
            m_error = QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return;
        }
    m_address = QString::fromLocal8Bit(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(kWaitMs))
            m_daemon.kill();
        m_daemon.waitForFinished(kWaitMs);
    }
}

void PrivateBus::stop()
{
    m_daemon.kill();
    m_daemon.waitForFinished(kWaitMs);
}

QDBusConnection PrivateBus::connect()
{
    // Qt keeps connections by name for the whole process and would hand back an existing one for a
    // known name, so each call makes a fresh name.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

CadHostProcess::~CadHostProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
}

bool CadHostProcess::start(const QString& busAddress, const QStringList& args)
{
    m_process.start(QStringLiteral(CADHOST_PATH), QStringList{QStringLiteral("--bus"), busAddress} + args);
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    // Lines before "ready" are dropped, and the time limit starts again with each wait for output.
    for (;;) {
        while (m_process.canReadLine())
            if (m_process.readLine().trimmed() == "ready")
                return true;
        if (!m_process.waitForReadyRead(kWaitMs))
            break; // it ended, or said nothing for too long
    }
    m_process.waitForFinished(kWaitMs);
    m_stderr = QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
}

void CadHostProcess::kill(QDBusConnection& bus)
{
    m_process.kill();
    m_process.waitForFinished(kWaitMs);
    // The process can be gone before the daemon has released its name, and a host started in that
    // gap could find it taken.
    waitUntilHostNameIsFree(bus);
}

int CadHostProcess::stop()
{
    m_process.terminate();
    const bool ended = m_process.waitForFinished(kWaitMs);
    m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
    // An exit with code 0 gives 0; a host ended by a signal, or still running after the wait,
    // gives -1.
    return ended && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int CadHostProcess::runToEnd(const QString& busAddress, const QStringList& args)
{
    m_process.start(QStringLiteral(CADHOST_PATH), QStringList{QStringLiteral("--bus"), busAddress} + args);
    if (!m_process.waitForFinished(kWaitMs))
        return -1;
    m_stderr = QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool waitUntilHostNameIsFree(QDBusConnection& bus)
{
    const QString name = QLatin1String(host::kHostProgId);
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForUnregistration);
    // Watching starts before the query, so a release between the two is still noticed; in the
    // other order the wait could run its full time and return false.
    QSignalSpy gone(&watcher, &QDBusServiceWatcher::serviceUnregistered);
    if (!bus.interface()->isServiceRegistered(name).value())
        return true;
    return gone.wait(kWaitMs);
}
