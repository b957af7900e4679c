/*
 * Attaches to a running CAD host in three steps: ask the bus who owns the host's name, introspect
 * that owner's application object, then build a Link and the application proxy over it. Outcomes a
 * caller can expect come back in the Attachment as a status or a cause text, while a bus or host
 * that does not answer in time raises HostError. The round-trip counter is shared with the link,
 * so it goes on counting after attach() has returned.
 */
#include "dbushostconnector.h"

#include "link.h"
#include "proxies.h"

#include <QDBusMessage>
#include <QXmlStreamReader>

namespace host {
namespace {

constexpr cadproto::Method kGetNameOwner{"org.freedesktop.DBus", "GetNameOwner", "s", "s"};
constexpr cadproto::Method kIntrospect{"org.freedesktop.DBus.Introspectable", "Introspect", "", "s"};

// Errors that mean no answer came, as opposed to an error answer. attach() raises for these, since
// silence tells neither that the host is absent nor that it is unfit.
bool isTransportFailure(const QString& errorName)
{
    return errorName == u"org.freedesktop.DBus.Error.NoReply" || errorName == u"org.freedesktop.DBus.Error.Timeout"
        || errorName == u"org.freedesktop.DBus.Error.TimedOut"
        || errorName == u"org.freedesktop.DBus.Error.Disconnected";
}

// The owner went away between the two calls. A bus never gives a unique name to a second process,
// so a restarted host cannot answer under the old one.
bool isGone(const QString& errorName)
{
    return errorName == u"org.freedesktop.DBus.Error.ServiceUnknown"
        || errorName == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

// Finds an interface element of that name at any depth. Malformed XML also ends the loop, because
// atEnd() turns true on a reader error, and then counts as not declared unless the match came
// earlier.
bool declaresInterface(const QString& xml, QLatin1StringView interfaceName)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"interface"
            && reader.attributes().value(QLatin1StringView("name")) == interfaceName)
            return true;
    }
    return false;
}

} // namespace

// The counter is held by shared pointer because the links made later may outlive this connector.
DBusHostConnector::DBusHostConnector(QDBusConnection connection, DBusLinkOptions options)
    : m_connection(std::move(connection)), m_options(options),
      m_roundTrips(std::make_shared<std::atomic<qint64>>(0))
{
}

Attachment DBusHostConnector::attach()
{
    Attachment a;
    if (!m_connection.isConnected()) {
        a.cause = QStringLiteral("セッションバスに接続できません (DBUS_SESSION_BUS_ADDRESS が未設定か、バスが止まっています)。"
                                 "デスクトップの外では dbus-run-session -- sh で始めたシェルの中で cadhost と tarnwick を起動してください");
        return a;
    }

    // The owner's unique name: every later call goes to that very process.
    const QString progId = QLatin1String(kHostProgId);
    const QDBusMessage owner = hostdbus::exchangeRaw(
        m_connection, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        kGetNameOwner, {progId}, m_options.timeoutMs, m_roundTrips);
    if (owner.type() != QDBusMessage::ReplyMessage) {
        // The message shows seconds: a timeout of 2500 ms reads as 2.5.
        if (isTransportFailure(owner.errorName()))
            throw HostError(QStringLiteral("D-Bus が %1 秒以内に応答しませんでした: %2")
                                .arg(m_options.timeoutMs / 1000.0)
                                .arg(owner.errorMessage()));
        // NameHasNoOwner: not running
        a.cause = QStringLiteral("バスに CAD ホスト (%1) がいません。図面を開いた cadhost を起動してください "
                                 "(例: cadhost A-101.dxf A-102.dxf &)")
                      .arg(progId);
        return a;
    }
    const QString service = owner.arguments().value(0).toString();

    // Only now that the name is known to be owned do we look at the object.
    const QDBusMessage description =
        hostdbus::exchangeRaw(m_connection, service, QLatin1String(cadproto::kApplicationPath), kIntrospect, {},
                              m_options.timeoutMs, m_roundTrips);
    if (description.type() != QDBusMessage::ReplyMessage) {
        if (isTransportFailure(description.errorName()))
            throw HostError(QStringLiteral("CAD ホストが %1 秒以内に応答しませんでした (止まっているか、応答できない状態です)。"
                                           "ホストを確かめ、必要なら起動し直してください")
                                .arg(m_options.timeoutMs / 1000.0));
        if (isGone(description.errorName())) {
            a.cause = QStringLiteral("CAD ホストが接続の途中で終了しました。cadhost を起動し直してください");
            return a;
        }
        a.status = AttachStatus::Refused; // no such object, no introspection, ...
        return a;
    }
    const QString xml = description.arguments().value(0).toString();
    if (!declaresInterface(xml, QLatin1StringView(interfaceInfo(InterfaceId::Application).dbusName))) {
        a.status = AttachStatus::Refused;
        return a;
    }

    hostdbus::LinkSettings settings;
    settings.timeoutMs = m_options.timeoutMs;
    // At 0 the wait in exchangeLong() would never sleep and would send one Status after another.
    settings.statusIntervalMs = qMax(1, m_options.statusIntervalMs);
    settings.entityPageSize = qMax(1, m_options.entityPageSize);
    // Uses the later-page size already raised to at least 1, so the bounds cannot cross. With
    // entityPageSize 1000, the default first page of 4096 shrinks to 1000.
    settings.firstEntityPageSize = qBound(1, m_options.firstEntityPageSize, settings.entityPageSize);
    settings.readAhead = m_options.readAhead;
    settings.documentPageSize = qMax(1, m_options.documentPageSize);
    auto link = std::make_shared<hostdbus::Link>(m_connection, service, settings, m_roundTrips);
    a.status = AttachStatus::Attached;
    a.app = hostdbus::makeApplicationProxy(std::move(link));
    return a;
}

} // namespace host
