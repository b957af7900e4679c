#pragma once

// The service's methods: one handler per method of com.tarnwick.CadHost.xml,
// each forwarding to the in-process automation object at the call's path.

#include "objectresolver.h"
#include "protocol.h"
#include "wiresize.h"

#include "host/variant.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QVariantList>
#include <functional>

namespace cadhost {

// The reply to send for call: one too large for the bus (over limit bytes)
// becomes an error that says so, and an error's text is cut to a length a
// person reads. The host never sends what would cost it its connection.
QDBusMessage fittedReply(const QDBusMessage& call, const QDBusMessage& reply, qint64 limit);

// A call's answer given after the handler returned, from the service's thread.
class LaterReply
{
public:
    LaterReply(QDBusMessage call, QDBusConnection connection, qint64 limit = cadproto::kMaxAnswerBytes)
        : m_call(std::move(call)), m_connection(std::move(connection)), m_limit(limit) {}
    void answer(const QVariantList& values) const;
    void fail(const QString& message) const; // as a HostError
private:
    QDBusMessage m_call;
    QDBusConnection m_connection;
    qint64 m_limit;
};

// What a person does at the host, supplied by the program.
struct ControlActions
{
    // Opens a drawing file without blocking the service: answers the
    // drawing's number (its id, as ListDrawings gives it) through the reply
    // once it is read, or an error naming the file.
    std::function<void(const QString& path, LaterReply reply)> openDrawing;
};

// Answers a call made inside the host as the service answers one from the
// bus; signature: its arguments' (a message made here has none yet).
using Dispatch = std::function<QDBusMessage(const QDBusMessage& call, const QString& signature)>;

class LongCalls;

struct CallContext
{
    const QDBusMessage& message;
    const cadproto::ObjectPath& where;
    host::ObjectRef object; // the automation object at the path; null for /Control
    ObjectResolver& objects;
    const ControlActions& control;
    const Dispatch& dispatch;
    const QDBusConnection& connection;
    // Runs plots and saves apart; null: they run within the call.
    LongCalls* longCalls = nullptr;
    // The largest answer the service sends (cadproto::kMaxAnswerBytes but in tests).
    qint64 answerLimit = cadproto::kMaxAnswerBytes;
    bool answeredLater = false;

    cad::HostModel& model() const { return *objects.model(); }
    // The handler's return value is then no answer: the reply is.
    LaterReply answerLater()
    {
        answeredLater = true;
        return LaterReply(message, connection, answerLimit);
    }
    QVariant arg(int i) const { return message.arguments().at(i); }
    // A "v" argument as a Variant; object paths name objects of this host.
    host::Variant variantArg(int i) const;
    // The object, as the interface its path promises.
    template <class T>
    std::shared_ptr<T> self() const
    {
        auto face = std::dynamic_pointer_cast<T>(object);
        if (!face)
            throw host::HostError(QStringLiteral("オブジェクトがこの操作に対応していません"));
        return face;
    }
};

// A Variant answer without objects in it (objects raise HostError).
QDBusVariant plain(const host::Variant& value);
inline QVariant plainVariant(const host::Variant& value) { return QVariant::fromValue(plain(value)); }
QVariant objectPath(const QString& path);

using Handler = std::function<QVariantList(CallContext&)>;

struct Route
{
    cadproto::Method method;
    Handler handler;
};

class RouteTable
{
public:
    RouteTable();
    void add(const cadproto::Method& method, Handler handler);
    const Route* find(const QString& interface, const QString& member) const;

private:
    QHash<QString, Route> m_routes; // "interface.member"
};

void addDocumentRoutes(RouteTable& table);
void addModelSpaceRoutes(RouteTable& table);
void addPlotRoutes(RouteTable& table);
void addControlRoutes(RouteTable& table);
void addWriteBatchRoutes(RouteTable& table);

} // namespace cadhost
