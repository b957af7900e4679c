#pragma once

// A private CUPS scheduler for a test (tests/cups/private-cups): printers
// that collect their jobs in a folder. Sets CUPS_SERVER for this process
// while it runs, so libcups and QPrinterInfo use it.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivateCups
{
public:
    explicit PrivateCups(const QStringList& printers);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    QString server() const; // the socket CUPS_SERVER names
    bool addPrinter(const QString& name);
    // Where a printer's jobs land: job-<id>.ps or .pdf, and job-<id>.title.
    QString jobFolder(const QString& printer) const;

private:
    bool script(const QStringList& args);

    QTemporaryDir m_dir;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_running = false;
    QString m_error;
};
