/*
 * Runs the COM test server as a child process and keeps its registration in place for the life of
 * a scope. Two named events link the processes: the child sets one when it serves, and the parent
 * sets the other to end it. The constructor creates both before starting the child, because the
 * child only opens them by name. Failures are kept as text for the test to report, not thrown.
 */
#include "serverprocess.h"

#include "cadhost/com/server.h"

namespace {

// The pointer lives only as long as the string. A temporary passed within a call lasts until that
// call returns, which is enough for the event names below.
const wchar_t* w(const QString& s)
{
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

cadcom::Registration testServerRegistration()
{
    cadcom::Registration r;
    r.exePath = testServerPath();
    r.clsid = cadcom::kCadHostClsid;
    return r;
}

} // namespace

QString testServerPath()
{
    // The build names it by its path on the build machine: Wine's Z: drive.
    QString path = QStringLiteral(TARNWICK_COM_TEST_SERVER);
    // For example, /b/t/server.exe becomes Z:\b\t\server.exe; a path that already has a drive
    // letter only gets its slashes turned.
    if (path.startsWith(u'/'))
        path = QStringLiteral("Z:") + path;
    return path.replace(u'/', u'\\');
}

ScopedRegistration::ScopedRegistration() : m_result(cadcom::registerServer(testServerRegistration()))
{
}

ScopedRegistration::~ScopedRegistration()
{
    // A refused registration left the ProgID to somebody else, so there is nothing of ours to
    // remove.
    if (m_result.done)
        cadcom::unregisterServer(testServerRegistration());
}

ServerProcess::ServerProcess(const QStringList& arguments)
{
    // Process id plus serial keeps the event names apart between test programs running together
    // and between servers started by one of them.
    static int serial = 0;
    const QString base = QStringLiteral("Local\\TarnwickComTest-%1-%2").arg(GetCurrentProcessId()).arg(++serial);
    // Both events are manual-reset: once set they stay set, so setting stop again later does no
    // harm.
    m_ready = CreateEventW(nullptr, TRUE, FALSE, w(base + QStringLiteral("-ready")));
    m_stop = CreateEventW(nullptr, TRUE, FALSE, w(base + QStringLiteral("-stop")));
    if (!m_ready || !m_stop) {
        m_failure = QStringLiteral("CreateEventW: %1").arg(GetLastError());
        return;
    }
    QString command = u'"' + testServerPath() + QStringLiteral("\" --ready ") + base + QStringLiteral("-ready --stop ")
                      + base + QStringLiteral("-stop");
    for (const QString& a : arguments)
        command += u' ' + a;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into its command line, so it gets a modifiable copy.
    std::wstring line = command.toStdWString();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_process)) {
        m_failure = QStringLiteral("CreateProcessW %1: %2").arg(command).arg(GetLastError());
        return;
    }
    HANDLE either[] = {m_ready, m_process.hProcess};
    // Waiting on the process too ends the wait at once if the server dies early. If both are
    // signalled the lower index is reported, so ready wins.
    const DWORD woke = WaitForMultipleObjects(2, either, FALSE, 60000);
    m_serving = woke == WAIT_OBJECT_0;
    if (!m_serving)
        m_failure = woke == WAIT_OBJECT_0 + 1 ? QStringLiteral("the server ended before it served")
                                              : QStringLiteral("the server did not start serving within a minute");
}

ServerProcess::~ServerProcess()
{
    if (m_process.hProcess) {
        SetEvent(m_stop);
        if (WaitForSingleObject(m_process.hProcess, 30000) != WAIT_OBJECT_0)
            TerminateProcess(m_process.hProcess, 9);
        // TerminateProcess only starts the ending; this waits for it to complete. After a normal
        // exit it returns immediately.
        WaitForSingleObject(m_process.hProcess, 10000);
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    if (m_ready)
        CloseHandle(m_ready);
    if (m_stop)
        CloseHandle(m_stop);
}

DWORD ServerProcess::stop()
{
    DWORD code = 0;
    if (!m_process.hProcess)
        return code;
    SetEvent(m_stop);
    // On a timeout the code stays 0 and the process is left running; the destructor is what ends
    // it by force.
    if (WaitForSingleObject(m_process.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

bool ServerProcess::exited(DWORD* code) const
{
    // Does not ask the server to stop; it gives a process that is already ending up to ten
    // seconds, and leaves code untouched when it returns false.
    if (!m_process.hProcess || WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0)
        return false;
    GetExitCodeProcess(m_process.hProcess, code);
    return true;
}
