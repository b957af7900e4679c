/*
 * Starts, extends and stops a scheduler through a helper script, and points CUPS_SERVER at its
 * socket for the object's lifetime.
 */
#include "privatecups.h"

#include <QProcess>

PrivateCups::PrivateCups(const QStringList& printers)
{
    // The flag is kept beside the value because an unset variable must be unset again, not
    // restored as an empty one.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    m_running = script(QStringList{QStringLiteral("start"), m_dir.path()} + printers);
    if (m_running)
        qputenv("CUPS_SERVER", server().toUtf8());
}

PrivateCups::~PrivateCups()
{
    script({QStringLiteral("stop"), m_dir.path()});
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
}

QString PrivateCups::server() const
{
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

bool PrivateCups::addPrinter(const QString& name)
{
    return script({QStringLiteral("add"), m_dir.path(), name});
}

QString PrivateCups::jobFolder(const QString& printer) const
{
    return m_dir.filePath(QStringLiteral("jobs/") + printer);
}

bool PrivateCups::script(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PRIVATE_CUPS_SCRIPT), args);
    // Blocks for up to 60 seconds; a timeout, a crash and a nonzero exit code all count as
    // failure, with the script's error output kept for error().
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}
