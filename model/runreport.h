#pragma once

// What a long run (plot run, write-back) did to each drawing it visited, so
// that no failure goes unheard: one line in the window, the whole report one
// click away, and a TSV record under the user's state folder.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

enum class RunOutcome {
    Done,      // plotted (handed to the host) or written
    Unchanged, // visited, nothing needed
    Unticked,  // skipped: the row is not ticked
    Stopped,   // skipped: the run was stopped
    Skipped,   // skipped for a reason given in the detail
    Failed,    // the host's error, in the detail
    NotAttempted, // the run ended (a failure, the host gone) before this drawing
    NotListed,    // visited, but not one of the drawings the run works on
};

struct RunReportEntry
{
    QString drawing; // file name, or "#n" when not known
    QString sent;    // what was sent to the host, as readable text
    RunOutcome outcome = RunOutcome::Done;
    QString detail;
    QString file; // a plot the host wrote to a file: that file
};

class RunReport
{
public:
    explicit RunReport(QString kind = QString()) : m_kind(std::move(kind)), m_started(QDateTime::currentDateTime()) {}

    void add(RunReportEntry entry)
    {
        m_entries.append(std::move(entry));
        if (m_listener)
            m_listener(m_entries.last());
    }
    // Called with each entry as it is added, so that a run's lines can be
    // shown as each drawing ends.
    void setListener(std::function<void(const RunReportEntry&)> listener) { m_listener = std::move(listener); }
    const QList<RunReportEntry>& entries() const { return m_entries; }
    // Why a run that reached no drawing did not start, when the user should know.
    QString notice() const { return m_notice; }
    void setNotice(const QString& notice) { m_notice = notice; }
    QString kind() const { return m_kind; }
    int count(RunOutcome outcome) const;
    bool hasFailures() const { return count(RunOutcome::Failed) > 0; }
    // True when every drawing the run was meant to touch is done (or needed
    // nothing): none failed, was skipped, stopped or left unattempted.
    bool allDone() const;
    // "6 件中 4 件を印刷、1 件失敗: A-103.dxf …" with the verb given
    // ("印刷", "更新"); counts the drawings the run was meant to touch. The
    // one summary of a run: the window's status line and closing message, and
    // the command line's last line.
    QString summary(const QString& verb) const;
    // One line per entry: drawing, outcome, detail, what was sent; the
    // outcome as the documented word ("done") that scripts read.
    QString text() const;
    static QString entryText(const RunReportEntry& entry);
    // The same lines for people: the outcome in words of the window (完了).
    QString readableText() const;
    // A drawing failed or was never attempted: the run did not do its work.
    bool anyNotDone() const;
    // Appends one TSV line per entry (time, kind, drawing, outcome, detail,
    // sent) to the file, creating it and its folder. False on failure, with
    // the file as it was (no half line); *why says what failed. A file the
    // write guard refuses (a drawing, a link to one, a pipe) is not touched.
    bool appendTsv(const QString& path, QString* why = nullptr) const;

    static QString outcomeName(RunOutcome outcome);
    // 完了, 失敗, 未実行, ...: the words of the summary.
    static QString outcomeLabel(RunOutcome outcome);
    // $XDG_STATE_HOME/tarnwick/<fileName> (default ~/.local/state/tarnwick/);
    // on Windows %LOCALAPPDATA%\tarnwick\<fileName>.
    static QString stateFilePath(const QString& fileName);

private:
    QString m_kind;
    QDateTime m_started;
    QList<RunReportEntry> m_entries;
    QString m_notice;
    std::function<void(const RunReportEntry&)> m_listener;
};
