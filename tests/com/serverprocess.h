#pragma once

// The test server in a process of its own, registered under the host's
// ProgID while a test runs (in the test run's own Wine prefix).

#include "cadhost/com/registration.h"

#include <QStringList>

// The test server's exit code once stopped, before the count of its objects still alive.
inline constexpr unsigned kServedExit = 100;

// The test server program, as Windows names it.
QString testServerPath();

// cadhost's class registered under the host's ProgID for the test server,
// removed again at the end.
class ScopedRegistration
{
public:
    ScopedRegistration();
    ~ScopedRegistration();
    bool done() const { return m_result.done; }
    QString message() const { return m_result.message; }

private:
    cadcom::RegistrationResult m_result;
};

class ServerProcess
{
public:
    // Starts the server with these arguments and waits until it serves.
    explicit ServerProcess(const QStringList& arguments = {});
    ~ServerProcess(); // asks it to stop, and ends it if it does not
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool serving() const { return m_serving; }
    QString failure() const { return m_failure; }
    bool exited(DWORD* code) const; // ended already, and how
    // Asks it to stop and waits: its exit code (0 when it did not end).
    DWORD stop();

private:
    HANDLE m_ready = nullptr;
    HANDLE m_stop = nullptr;
    PROCESS_INFORMATION m_process{};
    bool m_serving = false;
    QString m_failure;
};
