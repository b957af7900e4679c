#include "dxfsave.h"
#include "longcalls.h"
#include "modelstate.h"
#include "pagetypes.h"
#include "routes.h"
#include "wiresize.h"

#include <QJsonDocument>

namespace cadhost {
namespace {

using host::HostError;
namespace Ctl = cadproto::Control;

// The drawing a Control call names by its number (its /Documents/N path,
// as ListDrawings gives it): where it stands in the model now. A number of
// a drawing closed since, or of none ever opened, names no other drawing.
int drawingIndex(const CallContext& c)
{
    const qint64 number = c.arg(0).toLongLong();
    const int index = number > 0 ? c.model().indexOf(quint64(number)) : -1;
    if (index < 0)
        throw HostError(QStringLiteral("図面 %1 は開いていません (ListDrawings の番号で指定してください)").arg(number));
    return index;
}

} // namespace

void addControlRoutes(RouteTable& t)
{
    t.add(Ctl::OpenDrawing, [](CallContext& c) -> QVariantList {
        if (!c.control.openDrawing)
            throw HostError(QStringLiteral("このホストは図面を開けません"));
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
        if (!c.longCalls) {
            cad::saveDrawing(c.model(), index);
            return {};
        }
        c.longCalls->save(c.model().documents[index], c.answerLater());
        return {};
    });
    t.add(Ctl::Status, [](CallContext& c) -> QVariantList {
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
        // The newest lines that fit the answer; a first line says how many
        // older ones are left out (here or dropped by the log itself).
        const QList<cad::Command>& log = c.model().commandLog;
        constexpr qint64 kMarkerRoom = 1024;
        qint64 room = c.answerLimit - kMarkerRoom;
        qsizetype first = log.size();
        while (first > 0) {
            const qint64 n = cadproto::wireSize(
                QVariant::fromValue(cadproto::CommandEntry{log[first - 1].documentId, log[first - 1].text}));
            if (n > room)
                break;
            room -= n;
            --first;
        }
        QList<cadproto::CommandEntry> list;
        if (const qint64 leftOut = c.model().commandLogDropped + first; leftOut > 0)
            list.append({0, QStringLiteral("… %1 earlier lines left out").arg(leftOut)});
        for (qsizetype i = first; i < log.size(); ++i)
            list.append({log[i].documentId, log[i].text});
        return {QVariant::fromValue(list)};
    });
    t.add(Ctl::ModelState, [](CallContext& c) -> QVariantList {
        // Room for the parts every state has (a drawing's name and limits).
        const qint64 room = c.answerLimit - qMin<qint64>(c.answerLimit / 8, 64 * 1024);
        return {QString::fromUtf8(QJsonDocument(modelState(c.model(), room)).toJson(QJsonDocument::Compact))};
    });
}

} // namespace cadhost
