#pragma once

// The host's long work (plots and saves) on a worker thread, one job at a
// time in the order asked, while the thread that owns the runner (the
// service's) goes on answering calls. A job starts in the owner's thread
// when its turn comes (so it sees the model as the jobs before it left
// it), works on the worker thread with what it took along and never with
// the live model, and ends in the owner's thread again.

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>

namespace cadhost {

class JobRunner : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker. cancel is set when the host quits: stop soon,
    // having changed nothing.
    using Work = std::function<void(const std::atomic<bool>& cancel)>;

    // What a job does once its turn has come: work, then finish in the
    // owner's thread. Only what work captured crosses to the worker, so it
    // takes copies, never the live model.
    struct Started
    {
        Work work; // none: the job ended as it started
        std::function<void()> finish;
    };

    struct Job
    {
        QString activity; // what Status says meanwhile: "plotting A-101.dxf"
        // Runs in the owner's thread when the job's turn comes.
        std::function<Started()> start;
        // The job will not finish: the host is quitting, or the work failed
        // unexpectedly.
        std::function<void(const QString& why)> fail;
        // Its work leaves nothing half done when the process ends under it
        // (a plot renders into memory and writes its files whole), so a
        // quitting host need not wait for it.
        bool abandonable = false;
        // It only reads the drawing (a measure, a preview, a layout list):
        // holdPlotsUntil() lets it through.
        bool readsOnly = false;
    };

    explicit JobRunner(QObject* parent = nullptr);
    // stop()s.
    ~JobRunner() override;

    void add(Job job);
    // A job running or waiting.
    bool busy() const { return m_running || !m_queue.isEmpty(); }
    // The running job's activity, and how many wait after it.
    QString activity() const;

    // Cancels the running job and waits until its work returns (an
    // abandonable one at most graceMs, -1: for ever). A job whose work
    // returned ends as its work left it (a save that replaced its file is
    // saved, whether or not it heard the cancel); one still running fails,
    // and so does every waiting job; jobs added later fail at once. False
    // when the work still runs: the process must then end without waiting
    // for the worker (std::_Exit), as the runner's destructor would wait.
    bool stop(int graceMs = -1);

    // For tests: every job's work waits until this file exists, as a long
    // plot or save would take long. It is cancelled meanwhile, but for an
    // abandonable job when deaf is set.
    void holdWorkUntil(const QString& file, bool deaf = false)
    {
        m_hold = file;
        m_deafHold = deaf;
    }
    // For tests: as holdWorkUntil, for plots and saves only.
    void holdPlotsUntil(const QString& file) { m_holdPlots = file; }
    // For tests: every job's work, once it returned, waits until this file
    // exists or the host quits, as if the quit came just after the work
    // (after a save's rename) and before its end reached the owner.
    void holdAfterWorkUntil(const QString& file) { m_holdAfter = file; }

private:
    void next();
    void done(const QString& failure);
    // Ends the current job with its work's outcome; true when one ran.
    bool end(const QString& failure);

    QList<Job> m_queue;
    bool m_running = false;
    bool m_starting = false;
    bool m_stopped = false;
    Job m_current;
    std::function<void()> m_finish; // of the current job
    std::atomic<bool> m_cancel{false};
    QString m_hold;
    bool m_deafHold = false;
    QString m_holdAfter;
    QString m_holdPlots;
    QString m_workFailure; // the worker's, read once its work has returned
    QThreadPool m_pool;
};

} // namespace cadhost
