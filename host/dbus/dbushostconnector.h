#pragma once

// The host link over D-Bus: finds the host by its bus name and hands out
// automation objects that talk to it.

#include "host/attach.h"

#include <QDBusConnection>
#include <atomic>
#include <memory>

namespace host {

struct DBusLinkOptions
{
    int timeoutMs = 5000;           // every call waits at most this long, but for
                                    // a plot's or save's while the host says it lives
    int statusIntervalMs = 2000;    // meanwhile it is asked this often (Control.Status)
    int firstEntityPageSize = 4096; // entities in a model space's first page
    int entityPageSize = 16384;     // at most, in later pages (each twice the one before)
    int documentPageSize = 500;     // documents fetched per round trip
    // Ask for the next entity page (or the next document's first) while the
    // caller reads one: a round trip costs more than building a page here.
    bool readAhead = true;
};

class DBusHostConnector : public IHostConnector
{
public:
    explicit DBusHostConnector(QDBusConnection connection = QDBusConnection::sessionBus(),
                               DBusLinkOptions options = {});

    // NotRunning when nobody owns the host's bus name (the host is never
    // started for us), Refused when /Application lacks the application
    // interface, else Attached. A host that owns the name but does not
    // answer raises HostError.
    Attachment attach() override;

    // Calls sent to the bus and the host so far, by this connector and the
    // objects it handed out.
    qint64 roundTrips() const { return m_roundTrips->load(std::memory_order_relaxed); }

private:
    QDBusConnection m_connection;
    DBusLinkOptions m_options;
    std::shared_ptr<std::atomic<qint64>> m_roundTrips;
};

} // namespace host
