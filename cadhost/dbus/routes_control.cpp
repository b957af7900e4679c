/*
 * Registers what is done at the host itself: opening, closing, activating and saving drawings, and
 * reading status, logs and state. These handlers work on the HostModel directly, since /Control
 * has no automation object. Opening is answered later, and so is saving when longCalls is set.
 */
#include "dxfsave.h"
#include "longcalls.h"
#include "modelstate.h"
#include "pagetypes.h"
#include "routes.h"

#include <QJsonDocument>

namespace cadhost {
namespace {

using host::HostError;
namespace Ctl = cadproto::Control;

// Checks the first argument against the open drawings, so callers can use the result as an index
// at once. With 2 drawings open, 0 and 1 pass, while -1 and 2 raise an error that also tells how
// many are open.
int drawingIndex(const CallContext& c)
{
    const int index = c.arg(0).toInt();
    if (index < 0 || index >= c.model().documents.size())
        throw HostError(QStringLiteral("図面 %1 はありません (開いている図面は %2 枚)")
                            .arg(index)
                            .arg(c.model().documents.size()));
    return index;
}

} // namespace

void addControlRoutes(RouteTable& t)
{
    t.add(Ctl::OpenDrawing, [](CallContext& c) -> QVariantList {
        if (!c.control.openDrawing)
            throw HostError(QStringLiteral("このホストは図面を開けません"));
        // answerLater() marks the call, so the empty list returned below is not taken as the
        // answer.
        c.control.openDrawing(c.arg(0).toString(), c.answerLater());
        return {};
    });
    t.add(Ctl::CloseDrawing, [](CallContext& c) -> QVariantList {
        c.model().closeDocument(drawingIndex(c));
        return {};
    });
    t.add(Ctl::SetActive, [](CallContext& c) -> QVariantList {
        c.model().activeIndex = drawingIndex(c);
        return {};
    });
    t.add(Ctl::Save, [](CallContext& c) -> QVariantList {
        const int index = drawingIndex(c);
        // Without longCalls the save runs here, and the caller waits until it is done.
        if (!c.longCalls) {
            cad::saveDrawing(c.model(), index);
            return {};
        }
        c.longCalls->save(c.model().documents[index], c.answerLater());
        return {};
    });
    t.add(Ctl::Status, [](CallContext& c) -> QVariantList {
        // With no longCalls, plots and saves run within their own calls, so there is no activity
        // to report.
        if (!c.longCalls)
            return {false, QString()};
        return {c.longCalls->busy(), c.longCalls->activity()};
    });
    t.add(Ctl::ListDrawings, [](CallContext& c) -> QVariantList {
        QList<cadproto::DrawingEntry> list;
        const cad::HostModel& m = c.model();
        for (int i = 0; i < m.documents.size(); ++i)
            list.append({m.documents[i]->id, m.documents[i]->name, m.documents[i]->path, i == m.activeIndex});
        return {QVariant::fromValue(list)};
    });
    t.add(Ctl::CommandLog, [](CallContext& c) -> QVariantList {
        QList<cadproto::CommandEntry> list;
        for (const cad::Command& line : c.model().commandLog)
            list.append({line.documentId, line.text});
        return {QVariant::fromValue(list)};
    });
    t.add(Ctl::ModelState, [](CallContext& c) -> QVariantList {
        return {QString::fromUtf8(QJsonDocument(modelState(c.model())).toJson(QJsonDocument::Compact))};
    });
}

} // namespace cadhost
