// `tarnwick export` and `tarnwick update`: the information grid to and from
// a TSV file, and the write-back run without a window.

#include "commands.h"

#include "config/textfile.h"
#include "drawings/drawinglist.h"
#include "model/runreport.h"
#include "table.h"
#include "titleblock/infotable.h"
#include "titleblock/writeback.h"

#include <QFile>
#include <QSaveFile>

namespace cli {

namespace {

Table asTable(const QList<QStringList>& records)
{
    Table t;
    t.header = records.value(0);
    t.rows = records.mid(1);
    return t;
}

void writeTsvFile(const QString& path, const Table& table)
{
    QString text;
    QTextStream stream(&text);
    writeTsv(stream, table);
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw CommandError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
}

QList<QStringList> readTsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())};
    const tarnwick::TextFile text = tarnwick::decodeText(file.readAll());
    if (text.undecodable)
        throw CommandError{QStringLiteral("%1 is neither UTF-8, UTF-16 nor CP932 text").arg(path)};
    return parseTsv(text.text);
}

// One line per drawing: its name, the outcome, the values written
// ("TAG: old → new; ..."), and a note or the host's error.
void printReport(QTextStream& out, const RunReport& report, bool dryRun)
{
    out << "drawing\toutcome\tvalues\tdetail\n";
    for (const RunReportEntry& e : report.entries()) {
        QString outcome = RunReport::outcomeName(e.outcome);
        if (dryRun && e.outcome == RunOutcome::Done)
            outcome = QStringLiteral("would change");
        out << tsvField(e.drawing) << '\t' << outcome << '\t' << tsvField(e.sent) << '\t' << tsvField(e.detail)
            << '\n';
    }
    out.flush();
}

// Saves the drawings that the run changed, each made active for its save
// command; the drawing active before is active again afterwards.
void saveChanged(Session& session, const QList<ChangedDrawing>& changed, QTextStream& out)
{
    host::Attachment a = session.connector().attach();
    if (a.status != host::AttachStatus::Attached)
        throw CommandError{host::noHostMessage()};
    auto docs = a.app->Documents();
    auto active = a.app->ActiveDocument();
    QStringList failed;
    for (const ChangedDrawing& d : changed) {
        auto doc = docs->Item(host::Variant(qint32(d.position)));
        // Saving another drawing than the one written would be worse than not saving.
        if (!sameDrawing(doc, d.name, d.folder)) {
            failed << d.name;
            continue;
        }
        a.app->setActiveDocument(doc);
        doc->SendCommand(QStringLiteral("_QSAVE\r"));
        out << "saved\t" << tsvField(d.folder + d.name) << '\n';
    }
    a.app->setActiveDocument(active);
    out.flush();
    if (!failed.isEmpty())
        throw CommandError{QStringLiteral("not saved, no longer open at their places: %1").arg(failed.join(u", "))};
}

} // namespace

int runExport(const Invocation& inv)
{
    const Context& ctx = inv.context;
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    session.acquire();
    const Table table = asTable(infoGridTable(session.infoGrid()));
    const QString path = inv.positionals.value(0);
    if (path == QLatin1String("-"))
        writeTsv(*ctx.out, table);
    else
        writeTsvFile(path, table);
    return kExitOk;
}

int runUpdate(const Invocation& inv)
{
    const Context& ctx = inv.context;
    WriteBackOptions options;
    options.dryRun = inv.options.isSet(QStringLiteral("dry-run"));
    const bool save = inv.options.isSet(QStringLiteral("save"));
    if (options.dryRun && save)
        throw UsageError{QStringLiteral("--dry-run and --save exclude each other")};
    const QString path = inv.positionals.value(0);
    const QList<QStringList> records = readTsvFile(path);

    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    session.acquire();
    const InfoImport import = importInfoTable(session.infoGrid(), records, session.folder());
    if (!import.error.isEmpty())
        throw CommandError{QStringLiteral("%1: %2").arg(path, import.error)};
    for (const QString& column : import.unknownColumns)
        *ctx.err << "unknown column: " << column << Qt::endl;
    for (const QString& row : import.unmatchedRows)
        *ctx.err << "no listed drawing: " << row << Qt::endl;

    RecordingDialogs dialogs;
    ProgressState progress;
    bool runFlag = false;
    WriteBackControls controls;
    controls.setRunning = [](bool) {};
    const WriteBackResult result =
        Button7Click(session.connector(), dialogs, session.infoGrid(), progress, runFlag, controls, options);
    if (result.end == WriteBackEnd::NotAttached)
        throw CommandError{dialogs.messages.join(u'\n')};
    printReport(*ctx.out, result.report, options.dryRun);
    if (!options.dryRun) {
        const QString log = RunReport::stateFilePath(QStringLiteral("update-runs.tsv"));
        if (!result.report.appendTsv(log))
            *ctx.err << "cannot record the run in " << log << Qt::endl;
    }
    if (result.end == WriteBackEnd::HostFailed)
        throw CommandError{QStringLiteral("update ended by a host failure; nothing was saved")};
    if (save) {
        try {
            saveChanged(session, result.changed, *ctx.out);
        } catch (const host::HostError& e) {
            throw CommandError{QStringLiteral("save failed: %1").arg(e.message())};
        }
    }
    return kExitOk;
}

} // namespace cli
