/*
 * Answers D-Bus calls on the application, control and document paths, and describes those paths to
 * callers who introspect them. A call goes from handleMessage() to answer(), which parses the
 * path, picks a route by interface and member, compares the argument signature, resolves the
 * automation object and runs the route's handler. A step that refuses the call ends it with an
 * error reply; a handler that answers later leaves nothing to send here. Introspection uses the
 * same path parser, interface list and resolver.
 */
#include "hostservice.h"

#include "interfaces.h"
#include "pagetypes.h"

#include <QDBusError>
#include <QDBusMessage>

namespace cadhost {
namespace {

using cadproto::ObjectPath;
using host::HostError;
using Kind = cadproto::ObjectPath::Kind;

// A name that is not in the protocol table gives an empty string, so introspect() just adds
// nothing for it.
QString fragment(const QString& interface)
{
    for (const cadproto::Interface& i : cadproto::kInterfaces)
        if (interface == QLatin1String(i.name))
            return QString::fromUtf8(i.xml);
    return QString();
}

// Introspection names at most this many children (the rest in a comment):
// a drawing of millions of entities would make an answer too large for the
// bus, and the answer is Qt's to send, past the service's own bound.
constexpr qsizetype kMaxIntrospectedChildren = 10000;

// Children are named by index from 0. With a count of 10002, nodes 0 to 9999 are written and the
// comment reads "2 more, 10000 to 10001"; at exactly 10000 there is no comment.
QString childNodes(qsizetype count)
{
    QString xml;
    for (qsizetype i = 0; i < qMin(count, kMaxIntrospectedChildren); ++i)
        xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(i);
    if (count > kMaxIntrospectedChildren)
        xml += QStringLiteral("  <!-- and %1 more, %2 to %3 -->\n")
                   .arg(count - kMaxIntrospectedChildren)
                   .arg(kMaxIntrospectedChildren)
                   .arg(count - 1);
    return xml;
}

// Names go into the attribute unescaped, so pass only ones without XML special characters, as the
// decimal ids and fixed words below are.
QString childNodes(const QStringList& names)
{
    QString xml;
    for (const QString& name : names)
        xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(name);
    return xml;
}

} // namespace

HostService::HostService(std::shared_ptr<cad::HostModel> model, ControlActions control, LongCalls* longCalls,
                         QObject* parent)
    : QDBusVirtualObject(parent), m_objects(std::move(model)), m_control(std::move(control)), m_longCalls(longCalls)
{
    cadproto::registerTypes();
}

// error must not be null. When a path is refused, those registered before it stay registered;
// unregisterFrom() removes them.
bool HostService::registerOn(QDBusConnection& connection, QString* error)
{
    const QString paths[] = {cadproto::str(cadproto::kApplicationPath), cadproto::str(cadproto::kControlPath)};
    for (const QString& path : paths)
        if (!connection.registerVirtualObject(path, this, QDBusConnection::SingleNode)) {
            *error = QStringLiteral("cannot serve %1").arg(path);
            return false;
        }
    // SubPath brings calls for the paths below this one here as well, so nothing has to be
    // registered when a drawing or entity appears; answer() reads the full path from the message.
    if (!connection.registerVirtualObject(cadproto::str(cadproto::kDocumentsPath), this, QDBusConnection::SubPath)) {
        *error = QStringLiteral("cannot serve %1").arg(cadproto::str(cadproto::kDocumentsPath));
        return false;
    }
    return true;
}

void HostService::unregisterFrom(QDBusConnection& connection)
{
    for (const char* path : {cadproto::kApplicationPath, cadproto::kControlPath, cadproto::kDocumentsPath})
        connection.unregisterObject(cadproto::str(path), QDBusConnection::UnregisterTree);
}

QString HostService::introspect(const QString& path) const
{
    const std::optional<ObjectPath> where = cadproto::parseObjectPath(path);
    if (!where)
        return QString();
    const PathInterfaces interfaces = interfacesOf(where->kind);
    QString xml;
    for (const QString& name : interfaces.fixed)
        xml += fragment(name);
    // The fixed interfaces are in xml before anything here can throw, so a HostError costs only
    // what was still to be added.
    try {
        const host::ObjectRef object = where->kind == Kind::Control ? nullptr : m_objects.resolve(*where);
        if (object && interfaces.queried && object->queryInterface(*interfaces.queried))
            xml += fragment(QLatin1String(host::interfaceInfo(*interfaces.queried).dbusName));

        // Entities and Attributes are counted by the object that owns them. Changing only the kind
        // in this copy keeps the drawing and entity the path names, and resolves to that owner.
        ObjectPath parent = *where;
        switch (where->kind) {
        case Kind::Documents: {
            QStringList ids;
            for (const auto& doc : m_objects.model()->documents)
                ids << QString::number(doc->id);
            xml += childNodes(ids);
            break;
        }
        case Kind::Document:
            if (object)
                xml += childNodes({QStringLiteral("ModelSpace"), QStringLiteral("Entities"),
                                   QStringLiteral("PlotConfigurations"), QStringLiteral("Plot")});
            break;
        case Kind::Entities:
            parent.kind = Kind::ModelSpace;
            if (auto space = std::dynamic_pointer_cast<host::IAcadModelSpace>(m_objects.resolve(parent)))
                xml += childNodes(space->Count());
            break;
        case Kind::Entity:
            if (auto ref = std::dynamic_pointer_cast<host::IAcadBlockReference>(object))
                if (!ref->GetAttributes().array().items.empty())
                    xml += childNodes({QStringLiteral("Attributes")});
            break;
        case Kind::Attributes:
            parent.kind = Kind::Entity;
            if (auto ref = std::dynamic_pointer_cast<host::IAcadBlockReference>(m_objects.resolve(parent)))
                xml += childNodes(qsizetype(ref->GetAttributes().array().items.size()));
            break;
        case Kind::PlotConfigurations:
            if (auto configs = std::dynamic_pointer_cast<host::IAcadPlotConfigurations>(object))
                xml += childNodes(configs->Count());
            break;
        default: break;
        }
    } catch (const HostError&) {
        // A closed drawing still introspects as what it was.
    }
    return xml;
}

// False leaves the message to Qt; true claims it, even when no reply goes out now. A caller that
// wants no reply still has its call carried out.
bool HostService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Introspectable, Peer and Properties are answered by Qt.
    if (message.interface().startsWith(u"org.freedesktop.DBus."))
        return false;
    const std::optional<QDBusMessage> reply = answer(message, message.signature(), connection);
    if (reply && message.isReplyRequired())
        connection.send(fittedReply(message, *reply, m_answerLimit));
    return true;
}

// Returns null when no interface of the path has the member. Without an interface in the message
// the first match wins, fixed interfaces before the queried one; with one, only that interface is
// searched, and only if the path has it.
const Route* HostService::routeFor(const QDBusMessage& message, const PathInterfaces& interfaces) const
{
    QStringList candidates = interfaces.fixed;
    if (interfaces.queried)
        candidates << QLatin1String(host::interfaceInfo(*interfaces.queried).dbusName);
    if (!message.interface().isEmpty())
        candidates = candidates.contains(message.interface()) ? QStringList{message.interface()} : QStringList{};
    for (const QString& interface : candidates)
        if (const Route* route = m_routes.find(interface, message.member()))
            return route;
    return nullptr;
}

// Path, route and signature are settled before the model is touched. Also called again from within
// a handler, through dispatch below.
std::optional<QDBusMessage> HostService::answer(const QDBusMessage& message, const QString& signature,
                                                const QDBusConnection& connection)
{
    const std::optional<ObjectPath> where = cadproto::parseObjectPath(message.path());
    const PathInterfaces interfaces = where ? interfacesOf(where->kind) : PathInterfaces{};
    // Also catches a path that did not parse, since interfaces is then empty; past this point
    // where holds a value.
    if (interfaces.fixed.isEmpty())
        return message.createErrorReply(QDBusError::UnknownObject,
                                        QStringLiteral("No object at %1").arg(message.path()));
    const Route* route = routeFor(message, interfaces);
    if (!route) {
        // Chooses the error: a missing member is UnknownMethod if the path has the interface or
        // none was given, otherwise UnknownInterface.
        const bool known = message.interface().isEmpty() || interfaces.fixed.contains(message.interface())
            || (interfaces.queried
                && message.interface() == QLatin1String(host::interfaceInfo(*interfaces.queried).dbusName));
        return message.createErrorReply(
            known ? QDBusError::UnknownMethod : QDBusError::UnknownInterface,
            QStringLiteral("No method %1.%2 at %3").arg(message.interface(), message.member(), message.path()));
    }
    // The signature must match exactly, with no conversion: a method declared as "s" refuses "i".
    // Handlers can thus rely on the number and types of their arguments.
    if (signature != QLatin1String(route->method.in))
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("%1 takes (%2), not (%3)")
                                            .arg(QLatin1String(route->method.name),
                                                 QLatin1String(route->method.in), signature));
    try {
        host::ObjectRef object;
        if (where->kind != Kind::Control) {
            object = m_objects.resolve(*where);
            if (!object)
                return message.createErrorReply(QDBusError::UnknownObject,
                                                QStringLiteral("No object at %1").arg(message.path()));
            // An interface the object refuses is one it does not have.
            const QLatin1String interface(route->method.interface);
            // interfacesOf() knows only the kind of path, so the object itself has the last word
            // on the queried interface. Routes of fixed interfaces skip this.
            if (interfaces.queried && interface == QLatin1String(host::interfaceInfo(*interfaces.queried).dbusName)
                && !object->queryInterface(*interfaces.queried))
                return message.createErrorReply(QDBusError::UnknownInterface,
                                                QStringLiteral("%1 has no interface %2").arg(message.path(), interface));
        }
        // Nested calls go through the same checks as calls from the bus. connection is captured by
        // reference, so a handler must not keep this beyond its own run.
        const Dispatch dispatch = [this, &connection](const QDBusMessage& call, const QString& callSignature) {
            // Calls made inside the host answer at once: none of them opens a
            // drawing, plots or saves.
            return answer(call, callSignature, connection)
                .value_or(call.createErrorReply(QLatin1String(cadproto::kErrorName),
                                                QStringLiteral("%1 cannot be part of a batch").arg(call.member())));
        };
        CallContext context{message, *where, std::move(object), m_objects, m_control,
                            dispatch,  connection, m_longCalls, m_answerLimit};
        QVariantList values = route->handler(context);
        // The handler has taken over the reply, so values is dropped.
        if (context.answeredLater)
            return std::nullopt;
        return message.createReply(values);
    } catch (const HostError& e) {
        return message.createErrorReply(QLatin1String(cadproto::kErrorName), e.message());
    } catch (const std::exception& e) {
        // The host keeps serving whatever one call runs into.
        return message.createErrorReply(QLatin1String(cadproto::kErrorName), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace cadhost
