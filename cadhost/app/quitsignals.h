#pragma once

// Ends the event loop cleanly when the host is asked to stop: on Linux
// SIGINT and SIGTERM, blocked and read from a signalfd in the loop so that
// no handler runs at a bad moment (quitsignals_posix.cpp); on Windows
// Ctrl+C, Ctrl+Break, the console's closing, log-off and shut-down, from a
// console control handler (quitsignals_windows.cpp).

#include <QObject>

#include <memory>

namespace cadhost {

// Linux: blocks SIGINT and SIGTERM in this thread and every thread started
// after. Call first thing in main.
void blockQuitSignals();

class QuitOnSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    bool isValid() const { return m_valid; }

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
    bool m_valid = false;
};

} // namespace cadhost
