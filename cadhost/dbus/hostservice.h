#pragma once

// cadhost's automation object model on D-Bus: every call is answered by the
// in-process automation object at the call's path (cad::makeApplication over
// the served model), so the bus and the in-process model share one set of
// semantics. Calls arrive in the thread that owns this object.

#include "objectresolver.h"
#include "interfaces.h"
#include "routes.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <optional>

namespace cadhost {

class HostService : public QDBusVirtualObject
{
    Q_OBJECT
public:
    // longCalls: runs plots and saves apart, answering their calls once
    // they end; null: they run within the call, as in-process.
    HostService(std::shared_ptr<cad::HostModel> model, ControlActions control, LongCalls* longCalls = nullptr,
                QObject* parent = nullptr);

    // Answers over this many bytes are refused (cadproto::kMaxAnswerBytes;
    // lower in tests, so that "too large" needs no huge drawing).
    void setAnswerLimit(qint64 bytes) { m_answerLimit = bytes; }

    // Serves /Application, /Documents with everything below it, and /Control.
    bool registerOn(QDBusConnection& connection, QString* error);
    void unregisterFrom(QDBusConnection& connection);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    // signature: the arguments' D-Bus signature (a message made here has none
    // yet). nullopt: the handler answers later, through the connection.
    std::optional<QDBusMessage> answer(const QDBusMessage& message, const QString& signature,
                                       const QDBusConnection& connection);
    const Route* routeFor(const QDBusMessage& message, const PathInterfaces& interfaces) const;

    mutable ObjectResolver m_objects; // introspection resolves objects too
    RouteTable m_routes;
    ControlActions m_control;
    LongCalls* m_longCalls;
    qint64 m_answerLimit = cadproto::kMaxAnswerBytes;
};

} // namespace cadhost
