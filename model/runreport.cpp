/*
 * Turns the entries of one run, one per drawing, into a summary line, two verdicts, two plain
 * texts and TSV records appended to a file. Everything is worked out afresh from the entries,
 * which nothing here changes. The two texts share entryLines and differ only in the wording of the
 * outcome. A further outcome needs a word in both switches and a decision in the summary and in
 * each verdict.
 */
#include "runreport.h"

#include "config/safefile.h"
#include "config/userfolders.h"
#include "config/writeguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int RunReport::count(RunOutcome outcome) const
{
    int n = 0;
    for (const RunReportEntry& e : m_entries)
        if (e.outcome == outcome)
            ++n;
    return n;
}

// Of ten entries with 2 unticked, 5 done, 1 unchanged, 1 skipped and 1 failed, the line says 5 of
// 8, then one each unchanged, skipped and failed. Groups with no entries are left out.
QString RunReport::summary(const QString& verb) const
{
    // The drawings the run was meant to touch: all but the unticked or unlisted ones.
    const int meant = int(m_entries.size()) - count(RunOutcome::Unticked) - count(RunOutcome::NotListed);
    const int done = count(RunOutcome::Done);
    QString line = QStringLiteral("%1 件中 %2 件を%3").arg(meant).arg(done).arg(verb);
    const int unchanged = count(RunOutcome::Unchanged);
    if (unchanged > 0)
        line += QStringLiteral("、%1 件変更なし").arg(unchanged);
    const int skipped = count(RunOutcome::Skipped);
    if (skipped > 0)
        line += QStringLiteral("、%1 件スキップ").arg(skipped);
    // A stopped drawing is counted here together with those not attempted, though anyNotDone
    // leaves it out.
    const int notAttempted = count(RunOutcome::NotAttempted) + count(RunOutcome::Stopped);
    if (notAttempted > 0)
        line += QStringLiteral("、%1 件未実行").arg(notAttempted);
    const int failed = count(RunOutcome::Failed);
    // Only one cause is given, that of the first failed drawing. A skipped drawing's cause appears
    // only when nothing failed.
    if (failed > 0) {
        for (const RunReportEntry& e : m_entries)
            if (e.outcome == RunOutcome::Failed) {
                // The two texts go in by a single arg call, so a "%1" inside a drawing's name is
                // not taken for a placeholder.
                line += QStringLiteral("、%1 件失敗: %2 %3").arg(failed).arg(e.drawing, e.detail);
                break;
            }
    } else if (skipped > 0) {
        for (const RunReportEntry& e : m_entries)
            if (e.outcome == RunOutcome::Skipped) {
                line += QStringLiteral(": %1 %2").arg(e.drawing, e.detail);
                break;
            }
    }
    return line;
}

// Not the opposite of allDone: a report whose only entry was skipped or stopped gives false for
// both.
bool RunReport::anyNotDone() const
{
    return count(RunOutcome::Failed) + count(RunOutcome::NotAttempted) > 0;
}

// Unchanged, unticked and unlisted drawings do not spoil the result, and an empty report counts as
// all done.
bool RunReport::allDone() const
{
    for (const RunReportEntry& e : m_entries)
        if (e.outcome != RunOutcome::Done && e.outcome != RunOutcome::Unchanged && e.outcome != RunOutcome::Unticked
            && e.outcome != RunOutcome::NotListed)
            return false;
    return true;
}

// These words are written to the TSV records, so changing one makes new records differ from those
// already in the file.
QString RunReport::outcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Done: return QStringLiteral("done");
    case RunOutcome::Unchanged: return QStringLiteral("unchanged");
    case RunOutcome::Unticked: return QStringLiteral("unticked");
    case RunOutcome::Stopped: return QStringLiteral("stopped");
    case RunOutcome::Skipped: return QStringLiteral("skipped");
    case RunOutcome::Failed: return QStringLiteral("failed");
    case RunOutcome::NotAttempted: return QStringLiteral("not attempted");
    case RunOutcome::NotListed: return QStringLiteral("not listed");
    }
    return QString();
}

// The wording for readableText; the TSV records do not use it.
QString RunReport::outcomeLabel(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Done: return QStringLiteral("完了");
    case RunOutcome::Unchanged: return QStringLiteral("変更なし");
    case RunOutcome::Unticked: return QStringLiteral("チェックなし");
    case RunOutcome::Stopped: return QStringLiteral("中止");
    case RunOutcome::Skipped: return QStringLiteral("スキップ");
    case RunOutcome::Failed: return QStringLiteral("失敗");
    case RunOutcome::NotAttempted: return QStringLiteral("未実行");
    case RunOutcome::NotListed: return QStringLiteral("一覧にない");
    }
    return QString();
}

namespace {

QString entryLines(const RunReportEntry& e, const QString& outcome)
{
    QString out = e.drawing + QStringLiteral("\t") + outcome;
    // Without a detail its TAB is left out too, so the number of columns varies here, unlike in
    // the TSV records.
    if (!e.detail.isEmpty())
        out += QStringLiteral("\t") + e.detail;
    out += QLatin1Char('\n');
    // Each line of what was sent is indented under its drawing; blank ones are dropped.
    for (const QString& line : e.sent.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out += QStringLiteral("    ") + line + QLatin1Char('\n');
    return out;
}

} // namespace

QString RunReport::entryText(const RunReportEntry& e)
{
    return entryLines(e, outcomeName(e.outcome));
}

QString RunReport::text() const
{
    QString out;
    for (const RunReportEntry& e : m_entries)
        out += entryText(e);
    return out;
}

QString RunReport::readableText() const
{
    QString out;
    for (const RunReportEntry& e : m_entries)
        out += entryLines(e, outcomeLabel(e.outcome));
    return out;
}

namespace {

// One TSV field: TABs and line breaks as visible escapes, so a record stays one line.
QString field(QString text)
{
    // Backslashes must be doubled first. Done last, this would also double the one just put in for
    // a TAB, and the escape could no longer be told from a typed backslash.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return text;
}

} // namespace

bool RunReport::appendTsv(const QString& path, QString* why) const
{
    // An existing folder counts as success. The reason is written only if the caller passed
    // somewhere to put it.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (why)
            *why = QStringLiteral("フォルダー %1 を作れません").arg(QFileInfo(path).absolutePath());
        return false;
    }
    // The start of the run, the same in all its records, which ties them together.
    const QString time = m_started.toString(Qt::ISODate);
    QByteArray bytes;
    for (const RunReportEntry& e : m_entries) {
        // Always six fields, empty ones included. The kind goes in unescaped, so it must hold no
        // TAB or line break.
        const QStringList fields = {time, m_kind, field(e.drawing), outcomeName(e.outcome), field(e.detail),
                                    field(e.sent)};
        bytes += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    try {
        // All records go in one append after the loop. A WriteError becomes false with its reason;
        // any other exception passes to the caller.
        safefile::appendToFile(writeguard::require(path), bytes);
        return true;
    } catch (const safefile::WriteError& e) {
        if (why)
            *why = e.japaneseReason();
        return false;
    }
}

QString RunReport::stateFilePath(const QString& fileName)
{
    // Joined with nothing in between, so the folder has to end with its separator.
    return userfolders::stateFolder() + fileName;
}
