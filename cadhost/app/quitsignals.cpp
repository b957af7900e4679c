/*
 * Turns SIGINT and SIGTERM into a normal quit of the Qt event loop. blockQuitSignals() must run
 * before the signals can arrive, since an unblocked one takes its default action instead of
 * waiting in the signalfd.
 */
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace cadhost {
namespace {

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void blockQuitSignals()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = quitSignals();
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
}

QuitOnSignals::~QuitOnSignals()
{
    // The notifier goes first, so it never watches a closed descriptor.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void QuitOnSignals::readSignal()
{
    signalfd_siginfo info;
    // The descriptor is non-blocking: the loop drains all pending signals and ends when read finds
    // none.
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
        QCoreApplication::quit();
}

} // namespace cadhost
