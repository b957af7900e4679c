/*
 * Turns SIGINT and SIGTERM into a quit of the Qt event loop by reading them from a descriptor.
 * blockQuitSignals must run before other threads start, since a thread with the signals unblocked
 * could take their default action instead.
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

struct QuitOnSignals::Watch
{
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
};

void blockQuitSignals()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent), m_watch(std::make_unique<Watch>())
{
    const sigset_t set = quitSignals();
    m_watch->fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_watch->fd < 0)
        return;
    m_valid = true;
    m_watch->notifier = new QSocketNotifier(m_watch->fd, QSocketNotifier::Read, this);
    connect(m_watch->notifier, &QSocketNotifier::activated, this, [fd = m_watch->fd] {
        signalfd_siginfo info;
        // Reads until nothing is pending; the descriptor does not block, so the last read fails
        // and ends the loop.
        while (::read(fd, &info, sizeof info) == ssize_t(sizeof info))
            QCoreApplication::quit();
    });
}

QuitOnSignals::~QuitOnSignals()
{
    // The notifier goes first, so that it does not watch a closed descriptor.
    delete m_watch->notifier;
    if (m_watch->fd >= 0)
        ::close(m_watch->fd);
}

} // namespace cadhost
