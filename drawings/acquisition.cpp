#include "acquisition.h"

#include "config/attdefs.h"
#include "gridmodel.h"
#include "gridnumbers.h"
#include "gridview.h"
#include "hostattach.h"
#include "progress.h"

#include <optional>

namespace {

using host::Variant;

const QString kBlockReference = QStringLiteral("AcDbBlockReference");

// Writes the value of definition entry m into row r.
void writeDefinitionValue(const AcquisitionTarget& c, int m, int r, const QString& text)
{
    if (m == 0)
        c.drawingList->setAcquired(kSheetCol, r, text);
    else if (m == 1)
        c.drawingList->setAcquired(kPageCol, r, text);
    else
        c.infoGrid->setAcquired(m, r, text);
}

bool allSettled(int L)
{
    for (int i = 0; i < L; ++i)
        if (!AttDefs[i].chkFlag)
            return false;
    return true;
}

// Each definition takes its value from the first block reference with
// attributes of its block, and there from the first attribute with its tag.
void scanModelSpace(const std::shared_ptr<host::IAcadDocument>& doc, int L, int r,
                    const AcquisitionTarget& c)
{
    auto modelSpace = doc->ModelSpace();
    const qint32 M = modelSpace->Count();
    if (M <= 0)
        return;
    for (int i = 0; i < L; ++i)
        AttDefs[i].chkFlag = false;

    for (qint32 k = 0; k < M; ++k) {
        auto entity = modelSpace->Item(Variant(k));
        if (entity->EntityName() == kBlockReference) {
            auto ref = host::queryInterface<host::IAcadBlockReference>(entity);
            if (ref->HasAttributes()) {
                std::optional<QString> name; // read once, when first compared
                for (int i = 0; i < L; ++i) {
                    if (AttDefs[i].chkFlag)
                        continue;
                    if (!name)
                        name = ref->Name();
                    if (*name != AttDefs[i].BlkName)
                        continue;
                    const Variant attributes = ref->GetAttributes();
                    const host::VariantArray& array = attributes.array();
                    // 64-bit, so that an array ending at the largest index cannot wrap.
                    const qint64 end = qint64(array.lowerBound) + qint64(array.items.size());
                    for (qint64 e = array.lowerBound; e < end; ++e) {
                        auto att =
                            host::queryInterface<host::IAcadAttributeReference>(array.at(qint32(e)).object());
                        const QString tag = att->TagString();
                        for (int m = 0; m < L; ++m) {
                            TBcadAtt& def = AttDefs[m];
                            if (!def.chkFlag && def.BlkName == *name && def.TagName == tag) {
                                writeDefinitionValue(c, m, r, att->TextString());
                                def.chkFlag = true;
                            }
                        }
                    }
                    AttDefs[i].chkFlag = true;
                }
            }
        }
        if (allSettled(L))
            return;
    }
}

// Writes one listed drawing's row in both grids, in the order the host is
// asked: a failing limits read leaves the number and name already shown.
void fillRow(const AcquisitionTarget& c, int r, qint32 number, const QString& name, const QString& folder,
             const std::shared_ptr<host::IAcadDocument>& doc)
{
    GridModel& list = *c.drawingList;
    list.setAcquired(kNoCol, r, QString::number(number));
    list.setAcquired(1, r, name);
    const Variant limMax = doc->GetVariable(QStringLiteral("LIMMAX"));
    const Variant limMin = doc->GetVariable(QStringLiteral("LIMMIN"));
    const double maxX = limMax.array().at(0).toDouble();
    const double maxY = limMax.array().at(1).toDouble();
    const double minX = limMin.array().at(0).toDouble();
    const double minY = limMin.array().at(1).toDouble();
    list.setAcquired(kLimWCol, r, formatFixed(maxX - minX, 1));
    list.setAcquired(kLimHCol, r, formatFixed(maxY - minY, 1));
    // Both scale factors divide the x of LIMMAX alone.
    list.setAcquired(kAtA3Col, r, formatFixed(maxX / 420.0, 3));
    list.setAcquired(kAtA4Col, r, formatFixed(maxX / 297.0, 3));
    list.setFlag(1, r, true);

    GridModel& info = *c.infoGrid;
    info.setAcquired(0, r, QString::number(number));
    info.setAcquired(1, r, name);
    info.setAcquired(info.cols() - 1, r, folder);
}

void clearRows(GridModel& grid, int lastRow)
{
    for (int r = 1; r <= lastRow; ++r)
        for (int col = 0; col < grid.cols(); ++col)
            grid.setAcquired(col, r, QString());
}

} // namespace

AcquisitionResult acquireDrawings(host::IHostConnector& connector, IDialogs& dialogs, const AcquisitionTarget& c,
                     const AcquisitionClosing& closing)
{
    const auto app = attachOrTell(connector, dialogs, host::RefusalText::Acquire);
    if (!app)
        return {AcquisitionEnd::NotAttached, {}};
    c.drawingListView->commitEdit();
    c.infoGridView->commitEdit();

    QString current; // the drawing being read, for the error text
    try {
        auto docs = app->Documents();
        auto active = app->ActiveDocument();
        const QString folder = active->GetVariable(QStringLiteral("DWGPREFIX")).toText();
        c.showFolder(folder);

        const int L = int(AttDefs.size());
        int n = 0;
        std::shared_ptr<host::IAcadDocument> last = active;
        const qint32 C = docs->Count();
        if (C > 0) {
            c.progress->setMaximum(C);
            c.progress->setValue(0);
            c.drawingList->setRows(C + 1);
            c.infoGrid->setRows(C + 1);
            clearRows(*c.drawingList, C);
            clearRows(*c.infoGrid, C);

            for (qint32 j = 0; j < C; ++j) {
                auto doc = docs->Item(Variant(j));
                last = doc;
                current = QStringLiteral("#%1").arg(j + 1);
                const QString name = doc->GetVariable(QStringLiteral("DWGNAME")).toText();
                current = name;
                const QString prefix = doc->GetVariable(QStringLiteral("DWGPREFIX")).toText();
                if (prefix != folder)
                    continue;
                const int r = n + 1;
                fillRow(c, r, j + 1, name, prefix, doc);
                scanModelSpace(doc, L, r, c);
                c.progress->step();
                ++n;
            }

            c.drawingList->setRows(n + 1);
            c.infoGrid->setRows(n + 1);
            // Each move of a current cell runs that grid's click.
            c.drawingListView->setRow(1);
            c.drawingListView->setCol(2);
            c.drawingListView->setFocus();
            c.infoGridView->setRow(1);
            c.infoGridView->setCol(2);
            c.showListedCount(QStringLiteral("/") + QString::number(n));
            c.progress->setValue(0);
        }

        current.clear();
        // The rows are all read: a failure preparing the plot choices is
        // told, but the count and the sort still run, so the grids never
        // show a stale count or an order that depends on the printers.
        QString plotChoicesError;
        if (closing.preparePlotChoices) {
            try {
                closing.preparePlotChoices(last);
            } catch (const host::HostError& e) {
                plotChoicesError = e.message();
            }
        }
        if (closing.dispCheckedCount)
            closing.dispCheckedCount();
        if (closing.sortBySheetNumber)
            closing.sortBySheetNumber();
        if (!plotChoicesError.isEmpty())
            return {AcquisitionEnd::PlotChoicesFailed, plotChoicesError};
        return {AcquisitionEnd::Done, {}};
    } catch (const host::HostError& e) {
        // A host failure after the attach ends acquisition silently; what was
        // written so far stays.
        QString text = e.message();
        if (!current.isEmpty())
            text = current + QStringLiteral(": ") + text;
        return {AcquisitionEnd::HostFailed, text};
    }
}
