#pragma once

// Ends the event loop cleanly on SIGINT and SIGTERM: the signals are blocked
// and read from a signalfd in the loop, so no handler runs at a bad moment.

#include <QObject>

class QSocketNotifier;

namespace cadhost {

// Blocks SIGINT and SIGTERM in this thread and every thread started after:
// call first thing in main.
void blockQuitSignals();

class QuitOnSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    bool isValid() const { return m_fd >= 0; }

private:
    void readSignal();
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace cadhost
