#pragma once

// A dbus-daemon of our own for one test, and cadhost processes on it. The
// bus has no service directory unless one is given, so nothing is ever
// started by bus activation behind the test's back.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateBus
{
public:
    // serviceDir: a folder of .service files the bus may activate, or empty.
    // maxMessageBytes: the daemon's max_message_size (0: its default); a
    // client that sends a larger message is disconnected by the bus.
    explicit PrivateBus(const QString& serviceDir = QString(), qint64 maxMessageBytes = 0);
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // A new client connection to this bus (closed with the bus).
    QDBusConnection connect();
    // Ends the bus daemon now, as a session that ends does.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

class CadHostProcess
{
public:
    ~CadHostProcess();

    // Starts cadhost on the bus and waits for its "ready"; false (with what
    // it said) when it ended first.
    bool start(const QString& busAddress, const QStringList& args);
    // SIGKILL, and waits until the bus has seen the host go.
    void kill(QDBusConnection& bus);
    // SIGTERM; its exit code, or -1 when it did not end normally (or not at all).
    int stop();
    // Runs cadhost to its end; for starts that must fail.
    int runToEnd(const QString& busAddress, const QStringList& args);

    QProcess& process() { return m_process; }
    QString errorOutput() const { return m_stderr; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_stderr;
};

// Blocks until nobody owns the host's bus name (driven by the bus's own
// NameOwnerChanged, not by sleeping).
bool waitUntilHostNameIsFree(QDBusConnection& bus);
