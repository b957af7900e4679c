#include "jobrunner.h"

#include <QMetaObject>
#include <QThread>

#include <QFileInfo>

#include <new>
#include <utility>

namespace cadhost {
namespace {

const QString kQuitting = QStringLiteral("CAD ホストが終了するため中止しました");

// Waits until the file exists, or until cancel is set.
void hold(const QString& file, const std::atomic<bool>* cancel)
{
    // Polls every 10 ms. With a null cancel only the appearance of the file ends the wait.
    while (!(cancel && cancel->load()) && !QFileInfo::exists(file))
        QThread::msleep(10);
}

} // namespace

JobRunner::JobRunner(QObject* parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

JobRunner::~JobRunner()
{
    stop();
}

void JobRunner::add(Job job)
{
    if (m_stopped) {
        if (job.fail)
            job.fail(kQuitting);
        return;
    }
    m_queue.append(std::move(job));
    next();
}

QString JobRunner::activity() const
{
    if (!m_running)
        return m_queue.isEmpty() ? QString() : QStringLiteral("%1 waiting").arg(m_queue.size());
    return m_queue.isEmpty() ? m_current.activity
                             : QStringLiteral("%1 (%2 more waiting)").arg(m_current.activity).arg(m_queue.size());
}

void JobRunner::next()
{
    // A job that ends as it starts may add the next one: this loop takes it.
    if (m_starting)
        return;
    m_starting = true;
    while (!m_running && !m_stopped && !m_queue.isEmpty()) {
        Job job = m_queue.takeFirst();
        Started started;
        try {
            started = job.start();
        } catch (const std::exception& e) {
            if (job.fail)
                job.fail(QString::fromLocal8Bit(e.what()));
            continue;
        }
        if (!started.work)
            continue;
        m_current = std::move(job);
        m_finish = std::move(started.finish);
        m_running = true;
        m_workFailure.clear();
        const bool deaf = m_deafHold && m_current.abandonable;
        const bool held = !m_current.readsOnly && !m_holdPlots.isEmpty();
        m_pool.start([this, deaf, held, work = std::move(started.work)] {
            QString failure;
            try {
                if (!m_hold.isEmpty())
                    hold(m_hold, deaf ? nullptr : &m_cancel);
                if (held)
                    hold(m_holdPlots, &m_cancel);
                work(m_cancel);
                if (!m_holdAfter.isEmpty())
                    hold(m_holdAfter, &m_cancel);
            } catch (const std::bad_alloc&) {
                failure = QStringLiteral("out of memory");
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
                if (failure.isEmpty())
                    failure = QStringLiteral("failed");
            }
            m_workFailure = failure; // for stop(), which waits for this thread
            // Queued to the owner's thread; dropped when the runner is gone.
            QMetaObject::invokeMethod(this, [this, failure] { done(failure); }, Qt::QueuedConnection);
        });
    }
    m_starting = false;
}

void JobRunner::done(const QString& failure)
{
    if (m_stopped)
        return; // stop() ended the job already
    end(failure);
    next();
}

bool JobRunner::end(const QString& failure)
{
    if (!m_running)
        return false;
    const Job job = std::exchange(m_current, Job());
    const std::function<void()> finish = std::exchange(m_finish, nullptr);
    m_running = false;
    QString failed = failure;
    if (failed.isEmpty() && finish) {
        try {
            finish();
        } catch (const std::exception& e) {
            failed = QString::fromLocal8Bit(e.what()); // nothing may leave the event loop
        }
    }
    if (!failed.isEmpty() && job.fail)
        job.fail(failed);
    return true;
}

bool JobRunner::stop(int graceMs)
{
    if (m_stopped)
        return m_pool.activeThreadCount() == 0;
    m_stopped = true;
    m_cancel = true;
    const bool done = m_pool.waitForDone(m_running && m_current.abandonable ? graceMs : -1);
    QList<Job> failing = std::move(m_queue);
    m_queue.clear();
    // Work that returned has done what it did: its answer says so. (Its
    // queued end is dropped, m_stopped being set.)
    if (!(done && end(m_workFailure)) && m_running && m_current.fail)
        failing.prepend(m_current);
    m_running = false;
    m_current = Job();
    m_finish = nullptr;
    for (const Job& job : failing)
        if (job.fail)
            job.fail(kQuitting);
    return done;
}

} // namespace cadhost
