#include "quitsignals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace cadhost {
namespace {

// Set once the watch ends, i.e. once main has left its loop and cleaned up.
HANDLE g_ended = nullptr;

// Runs on a thread of its own that the system starts. The event loop is
// asked to quit, as SIGTERM asks it on Linux. For a closing console, log-off
// and shut-down the process ends as soon as this returns, so it waits
// (within the system's few seconds) for the host to wind down first.
BOOL WINAPI onControl(DWORD type)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        if (g_ended)
            WaitForSingleObject(g_ended, 4000);
    }
    return TRUE;
}

} // namespace

struct QuitOnSignals::Watch
{
};

// Nothing to block: the control handler runs on its own thread.
void blockQuitSignals() {}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_valid = g_ended && SetConsoleCtrlHandler(onControl, TRUE);
}

QuitOnSignals::~QuitOnSignals()
{
    SetConsoleCtrlHandler(onControl, FALSE);
    if (g_ended)
        SetEvent(g_ended);
}

} // namespace cadhost
