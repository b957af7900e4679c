#include "writeback.h"

#include "config/attdefs.h"
#include "drawings/hostattach.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "model/progress.h"

#include <QSet>

#include <optional>

namespace {

using host::Variant;

const QString kBlockReference = QStringLiteral("AcDbBlockReference");

// One drawing's scan against its grid row.
class DrawingWriter
{
public:
    // written receives "TAG: old → new" as each value goes out.
    DrawingWriter(GridModel& grid, int row, int n, bool dryRun, QStringList& written)
        : written(written), m_grid(grid), m_row(row), m_n(n), m_dryRun(dryRun) {}

    QStringList& written;
    QStringList notes; // edits that found no attribute

    bool hasEdits() const
    {
        for (int d = 2; d < m_n; ++d)
            if (m_grid.isEdited(d, m_row))
                return true;
        return false;
    }

    void scan(host::IAcadModelSpace& modelSpace, qint32 count)
    {
        for (int d = 0; d < m_n; ++d)
            AttDefs[d].chkFlag = false;
        for (qint32 k = 0; k < count; ++k) {
            scanEntity(modelSpace.Item(Variant(k)));
            if (allDone())
                break;
        }
        for (int d = 2; d < m_n; ++d)
            if (!AttDefs[d].chkFlag && m_grid.isEdited(d, m_row))
                notes << QStringLiteral("%1: 属性が見つかりません (%2)").arg(AttDefs[d].TagName,
                                                                                 AttDefs[d].BlkName);
    }

private:
    bool allDone() const
    {
        for (int d = 2; d < m_n; ++d)
            if (!AttDefs[d].chkFlag)
                return false;
        return true;
    }

    bool openEntryFor(const QString& block) const
    {
        for (int d = 2; d < m_n; ++d)
            if (!AttDefs[d].chkFlag && AttDefs[d].BlkName == block)
                return true;
        return false;
    }

    void scanEntity(const std::shared_ptr<host::IAcadEntity>& entity)
    {
        if (entity->EntityName() != kBlockReference)
            return;
        auto ref = host::queryInterface<host::IAcadBlockReference>(entity);
        if (!ref->HasAttributes())
            return;
        const QString name = ref->Name();
        if (!openEntryFor(name))
            return;
        const Variant attributes = ref->GetAttributes();
        const host::VariantArray& array = attributes.array();
        // 64-bit, so that an array ending at the largest index cannot wrap.
        const qint64 end = qint64(array.lowerBound) + qint64(array.items.size());
        for (qint64 e = array.lowerBound; e < end; ++e) {
            auto att = host::queryInterface<host::IAcadAttributeReference>(array.at(qint32(e)).object());
            writeAttribute(*att, name, att->TagString());
        }
    }

    // Every open entry of this block and tag acts on the attribute, in column
    // order, and is marked whether or not it wrote.
    void writeAttribute(host::IAcadAttributeReference& att, const QString& block, const QString& tag)
    {
        std::optional<QString> present; // read once, when an edited cell needs it
        for (int d = 2; d < m_n; ++d) {
            TBcadAtt& def = AttDefs[d];
            if (def.chkFlag || def.BlkName != block || def.TagName != tag)
                continue;
            def.chkFlag = true;
            if (!m_grid.isEdited(d, m_row))
                continue;
            const QString text = m_grid.cell(d, m_row);
            if (!present)
                present = att.TextString();
            if (text != *present) {
                if (!m_dryRun) {
                    att.setTextString(text);
                    att.Update();
                }
                written << QStringLiteral("%1: %2 → %3").arg(tag, *present, text);
                present = text;
            }
            // The cell now says what the drawing holds.
            if (!m_dryRun)
                m_grid.setAcquired(d, m_row, text);
        }
    }

    GridModel& m_grid;
    const int m_row;
    const int m_n;
    const bool m_dryRun;
};

// The first row naming this drawing; rows below it are not looked at.
int findRow(const GridModel& grid, const QString& name, const QString& folder)
{
    const int folderCol = grid.cols() - 1;
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.cell(1, r) == name && grid.cell(folderCol, r) == folder)
            return r;
    return -1;
}

bool rowHasEdits(const GridModel& grid, int row)
{
    const int n = int(AttDefs.size());
    for (int d = 2; d < n && d < grid.cols(); ++d)
        if (grid.isEdited(d, row))
            return true;
    return false;
}

} // namespace

WriteBackResult Button7Click(host::IHostConnector& connector, IDialogs& dialogs, GridModel& grid,
                             IProgress& progress, bool& RunFlag, const WriteBackControls& controls,
                             const WriteBackOptions& options)
{
    WriteBackResult result;
    const auto app = attachOrTell(connector, dialogs, host::RefusalText::Select);
    if (!app)
        return result;

    result.report.setListener(options.onEntry);
    bool running = false;
    QSet<int> visited;      // the grid rows whose drawing the run reached
    // Rows with edits that the run never reached (stopped, or ended by a
    // failure) are in the report too, so that the counts add up.
    const auto reportUnvisited = [&](RunOutcome outcome, const QString& why) {
        for (int r = 1; r < grid.rows(); ++r)
            if (!visited.contains(r) && rowHasEdits(grid, r))
                result.report.add({grid.cell(1, r), QString(), outcome, why});
    };
    RunReportEntry current; // the drawing being visited, for the error
    QStringList written;    // its values written so far
    try {
        const int n = int(AttDefs.size());
        auto docs = app->Documents();
        const qint32 c = docs->Count();
        RunFlag = true;
        if (c > 0) {
            controls.setRunning(true);
            running = true;
            progress.setMaximum(c);
            for (qint32 i = 0; i < c; ++i) {
                progress.step();
                dialogs.processMessages();
                if (!RunFlag)
                    break;
                current = RunReportEntry{QStringLiteral("#%1").arg(i + 1), {}, RunOutcome::Unchanged, {}};
                written.clear();
                auto doc = docs->Item(Variant(i));
                current.drawing = doc->GetVariable(QStringLiteral("DWGNAME")).toText();
                const QString folder = doc->GetVariable(QStringLiteral("DWGPREFIX")).toText();
                const int row = findRow(grid, current.drawing, folder);
                if (row > 0)
                    visited.insert(row);
                if (row < 0) {
                    current.outcome = RunOutcome::NotListed;
                    current.detail = QStringLiteral("一覧にない図面");
                    result.report.add(current);
                    continue;
                }
                DrawingWriter writer(grid, row, n, options.dryRun, written);
                // With nothing edited in the row nothing can be written: the
                // drawing's model space is not read at all.
                if (writer.hasEdits()) {
                    auto modelSpace = doc->ModelSpace();
                    const qint32 count = modelSpace->Count();
                    if (count <= 0) {
                        current.outcome = RunOutcome::Skipped;
                        current.detail = QStringLiteral("モデル空間が空");
                        result.report.add(current);
                        continue;
                    }
                    writer.scan(*modelSpace, count);
                    // The link may hold writes back; a drawing counts as
                    // written only once they have reached the host.
                    if (!writer.written.isEmpty())
                        host::flushWrites(*app);
                }
                if (!writer.written.isEmpty()) {
                    current.outcome = RunOutcome::Done;
                    current.sent = writer.written.join(QStringLiteral("; "));
                    result.changed.append(ChangedDrawing{i, current.drawing, folder});
                }
                current.detail = writer.notes.join(QStringLiteral("; "));
                result.report.add(current);
            }
            current = RunReportEntry{};
            written.clear();
            host::flushWrites(*app);
            progress.setValue(0);
        }
        result.end = RunFlag ? WriteBackEnd::Finished : WriteBackEnd::Stopped;
        if (!RunFlag)
            reportUnvisited(RunOutcome::Stopped, QStringLiteral("中止されたため"));
        // The closing message keeps its words; what did not get done is
        // counted on a second line.
        QString closing = RunFlag ? QStringLiteral("更新が終了しました．") : QStringLiteral("更新を中止しました．");
        if (!result.report.allDone())
            closing += u'\n' + result.report.summary(QStringLiteral("更新"));
        dialogs.showMessage(closing);
        if (running)
            controls.setRunning(false);
    } catch (const host::HostError& e) {
        // No message box: the run goes back to idle and its report tells
        // which drawing failed and why. Values already written stay.
        current.outcome = RunOutcome::Failed;
        current.detail = e.message();
        current.sent = written.join(QStringLiteral("; "));
        result.report.add(current);
        reportUnvisited(RunOutcome::NotAttempted, QStringLiteral("前の図面で実行が終了したため"));
        result.end = WriteBackEnd::HostFailed;
        RunFlag = false;
        progress.setValue(0);
        if (running)
            controls.setRunning(false);
    }
    return result;
}
