// `tarnwick export` and `tarnwick update`: the information grid to and from
// a TSV file, and the write-back run without a window.

#include "commands.h"

#include "config/textfile.h"
#include "drawings/drawinglist.h"
#include "drawings/folderpath.h"
#include "model/runreport.h"
#include "table.h"
#include "titleblock/infotable.h"
#include "titleblock/writeback.h"

#include "config/safefile.h"
#include "config/writeguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cli {

namespace {

Table asTable(const QList<QStringList>& records)
{
    Table t;
    t.header = records.value(0);
    t.rows = records.mid(1);
    return t;
}

// open: the open drawings' files, which the table must not replace.
void writeTsvFile(const QString& path, const Table& table, const QStringList& open)
{
    QString text;
    QTextStream stream(&text);
    writeTsv(stream, table);
    stream.flush();
    try {
        safefile::writeFile(writeguard::require(path, {open, {}}), text.toUtf8());
    } catch (const safefile::WriteError& e) {
        throw CommandError{QStringLiteral("%1 に書けません: %2").arg(path, e.japaneseReason())};
    }
}

// An update table is a spreadsheet's export: far below this.
constexpr qint64 kMaxTableBytes = 64 * 1024 * 1024;

QList<QStringList> readTsvFile(const QString& path)
{
    // Only a regular file: a FIFO would block, a device never end.
    const QFileInfo info(path);
    if (!info.exists())
        throw CommandError{QStringLiteral("%1 を読めません: ファイルがありません").arg(path)};
    if (!info.isFile())
        throw CommandError{QStringLiteral("%1 を読めません: 通常のファイルではありません").arg(path)};
    if (info.size() > kMaxTableBytes)
        throw CommandError{QStringLiteral("%1 を読めません: %2 バイトは表の上限 %3 MiB を超えています")
                               .arg(path)
                               .arg(info.size())
                               .arg(kMaxTableBytes >> 20)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CommandError{QStringLiteral("%1 を読めません: %2").arg(path, file.errorString())};
    const QByteArray bytes = file.read(kMaxTableBytes + 1); // it may have grown since
    if (bytes.size() > kMaxTableBytes)
        throw CommandError{QStringLiteral("%1 を読めません: %2 MiB を超えています").arg(path).arg(kMaxTableBytes >> 20)};
    const tarnwick::TextFile text = tarnwick::decodeText(bytes);
    if (text.undecodable)
        throw CommandError{QStringLiteral("%1 は UTF-8、UTF-16、CP932 のどのテキストでもありません").arg(path)};
    int unclosed = 0;
    QList<QStringList> records = parseTsv(text.text, &unclosed);
    if (unclosed > 0)
        throw CommandError{
            QStringLiteral("%1:%2: この行で始まる引用符付きの欄が閉じていません。何も変更していません")
                .arg(path)
                .arg(unclosed)};
    return records;
}

// Values the host cannot hold are refused before anything is written.
void checkStorable(const QString& path, const QList<QStringList>& records)
{
    for (int i = 1; i < records.size(); ++i)
        for (int f = 0; f < records[i].size(); ++f) {
            try {
                host::requireStorableText(records[i][f]);
            } catch (const host::HostError& e) {
                throw CommandError{QStringLiteral("%1: %2 件目の列 '%3': %4。何も変更していません")
                                       .arg(path)
                                       .arg(i + 1)
                                       .arg(records[0].value(f), e.message())};
            }
        }
}

// One line per drawing: its name, the outcome, the values written
// ("TAG: old → new; ..."), and a note or the host's error.
void printEntry(QTextStream& out, const RunReportEntry& e, bool dryRun)
{
    QString outcome = RunReport::outcomeName(e.outcome);
    if (dryRun && e.outcome == RunOutcome::Done)
        outcome = QStringLiteral("would change");
    out << tsvField(e.drawing) << '\t' << outcome << '\t' << tsvField(e.sent) << '\t' << tsvField(e.detail) << '\n';
    out.flush();
}

// Saves the drawings that the run changed, each made active for its save
// command; the drawing active before is active again afterwards. Prints one
// line per drawing as its save ends: "saved", "not saved" with the host's
// reason, or "not attempted" when the host went away before it. True when
// every drawing was saved.
bool saveChanged(Session& session, const QList<ChangedDrawing>& changed, QTextStream& out)
{
    host::Attachment a = session.connector().attach();
    if (a.status != host::AttachStatus::Attached)
        throw CommandError{host::noHostMessage()};
    const auto line = [&out](const QString& outcome, const ChangedDrawing& d, const QString& why) {
        out << outcome << '\t' << tsvField(drawingFile(d.folder, d.name)) << '\t' << tsvField(why) << '\n';
        out.flush();
    };
    bool all = true;
    qsizetype next = 0;
    try {
        auto docs = a.app->Documents();
        auto active = a.app->ActiveDocument();
        for (; next < changed.size(); ++next) {
            const ChangedDrawing& d = changed[next];
            auto doc = docs->Item(host::Variant(qint32(d.position)));
            // Saving another drawing than the one written would be worse than not saving.
            if (!sameDrawing(doc, d.name, d.folder)) {
                line(QStringLiteral("not saved"), d, QStringLiteral("取得した位置に開いていません"));
                all = false;
                continue;
            }
            a.app->setActiveDocument(doc);
            const host::CommandOutcome outcome = doc->SendCommand(QStringLiteral("_QSAVE\r"));
            const host::CommandResult* failed = outcome.firstNotDone();
            if (!failed && !outcome.results.isEmpty() && outcome.waiting.isEmpty()) {
                line(QStringLiteral("saved"), d, QString());
            } else {
                const QString why = failed ? failed->message : QString();
                line(QStringLiteral("not saved"), d, why.isEmpty() ? QStringLiteral("ホストが保存しませんでした") : why);
                all = false;
            }
        }
        a.app->setActiveDocument(active);
    } catch (const host::HostError& e) {
        // The drawing in hand and every one after it stay written but unsaved.
        for (qsizetype i = next; i < changed.size(); ++i)
            line(i == next ? QStringLiteral("not saved") : QStringLiteral("not attempted"), changed[i],
                 i == next ? e.message() : QStringLiteral("前の図面で実行が終わりました"));
        return false;
    }
    return all;
}

} // namespace

int runExport(const Invocation& inv)
{
    const Context& ctx = inv.context;
    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    session.acquire();
    const Table table = asTable(infoGridTable(session.infoGrid()));
    const QString path = inv.positionals.value(0);
    if (path == QLatin1String("-")) {
        writeTsv(*ctx.out, table);
        return kExitOk;
    }
    writeTsvFile(path, table, session.openDrawings());
    // Standard output stays for data (export -): what was written goes beside the messages.
    *ctx.err << QStringLiteral("%1 件の図面の情報を %2 に書きました")
                    .arg(table.rows.size())
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
             << Qt::endl;
    return kExitOk;
}

int runUpdate(const Invocation& inv)
{
    const Context& ctx = inv.context;
    WriteBackOptions options;
    options.dryRun = inv.options.isSet(QStringLiteral("dry-run"));
    const bool save = inv.options.isSet(QStringLiteral("save"));
    if (options.dryRun && save)
        throw UsageError{QStringLiteral("--dry-run と --save は同時に指定できません")};
    const QString path = inv.positionals.value(0);
    const QList<QStringList> records = readTsvFile(path);
    checkStorable(path, records);

    Session session(ctx.programPath, *ctx.connector, ctx.printers, *ctx.err);
    session.acquire();
    const InfoImport import = importInfoTable(session.infoGrid(), records, session.folder());
    if (!import.error.isEmpty())
        throw CommandError{QStringLiteral("%1: %2").arg(path, import.error)};
    for (const QString& column : import.unknownColumns)
        *ctx.err << QStringLiteral("tarnwick: 知らない列: %1").arg(column) << Qt::endl;
    for (const QString& row : import.unmatchedRows)
        *ctx.err << QStringLiteral("tarnwick: 一覧にない図面: %1").arg(row) << Qt::endl;

    RecordingDialogs dialogs;
    ProgressState progress;
    bool runFlag = false;
    WriteBackControls controls;
    controls.setRunning = [](bool) {};
    // Each drawing's line is out as soon as it ends, so an interrupted run
    // still shows what was done.
    QTextStream& out = *ctx.out;
    bool headed = false;
    options.onEntry = [&](const RunReportEntry& e) {
        // The run visits every open drawing; one the list does not hold was
        // never the file's business (its rows without a drawing are above).
        if (e.outcome == RunOutcome::NotListed)
            return;
        if (!headed)
            out << "drawing\toutcome\tvalues\tdetail\n";
        headed = true;
        printEntry(out, e, options.dryRun);
    };
    const WriteBackResult result =
        Button7Click(session.connector(), dialogs, session.infoGrid(), progress, runFlag, controls, options);
    if (result.end == WriteBackEnd::NotAttached)
        throw CommandError{dialogs.messages.join(u'\n')};
    if (!headed)
        out << "drawing\toutcome\tvalues\tdetail\n";
    out.flush();
    if (!options.dryRun) {
        const QString log = RunReport::stateFilePath(QStringLiteral("update-runs.tsv"));
        QString why;
        if (!result.report.appendTsv(log, &why))
            *ctx.err << QStringLiteral("tarnwick: %1 に記録できませんでした: %2").arg(log, why) << Qt::endl;
    }
    *ctx.err << errorLines(result.report.summary(options.dryRun ? QStringLiteral("更新予定") : QStringLiteral("更新")))
             << Qt::endl;
    if (result.end == WriteBackEnd::HostFailed)
        throw CommandError{QStringLiteral("ホストの失敗で更新が終わりました。何も保存していません")};
    bool ok = !result.report.anyNotDone() && import.unmatchedRows.isEmpty();
    if (save && !saveChanged(session, result.changed, out))
        ok = false;
    return ok ? kExitOk : kExitFailure;
}

} // namespace cli
