#include "link.h"

#include "host/hosterror.h"

#include <QDBusMessage>

namespace hostdbus {
namespace {

using host::HostError;

QString callName(const cadproto::Method& method)
{
    return QLatin1String(method.interface) + u'.' + QLatin1String(method.name);
}

[[noreturn]] void raiseFor(const QDBusMessage& reply, const cadproto::Method& method)
{
    const QString name = reply.errorName();
    if (name == QLatin1String(cadproto::kErrorName))
        throw HostError(reply.errorMessage());
    const bool noReply = name == u"org.freedesktop.DBus.Error.NoReply";
    // The bus answers NoReply, too, for a host that died while our call waited.
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown" || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"
        || name == u"org.freedesktop.DBus.Error.Disconnected"
        || (noReply && reply.errorMessage().contains(u"disconnected", Qt::CaseInsensitive)))
        throw HostError(QStringLiteral("CAD ホストとの接続が失われました (%1)").arg(callName(method)));
    if (noReply || name == u"org.freedesktop.DBus.Error.Timeout" || name == u"org.freedesktop.DBus.Error.TimedOut")
        throw HostError(QStringLiteral("CAD ホストが応答しません (%1)").arg(callName(method)));
    throw HostError(QStringLiteral("CAD ホストの呼び出し %1 に失敗しました: %2 (%3)")
                        .arg(callName(method), reply.errorMessage(), name));
}

} // namespace

namespace {

QDBusMessage methodCall(const QDBusConnection& connection, const QString& service, const QString& path,
                        const cadproto::Method& method, const QVariantList& args, const RoundTripCounter& counter)
{
    if (!connection.isConnected())
        throw HostError(QStringLiteral("CAD ホストとの接続が失われました (%1)").arg(callName(method)));
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, QLatin1String(method.interface),
                                                          QLatin1String(method.name));
    // Never let the bus start a host for us.
    message.setAutoStartService(false);
    message.setArguments(args);
    if (counter)
        counter->fetch_add(1, std::memory_order_relaxed);
    return message;
}

} // namespace

QDBusMessage exchangeRaw(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter)
{
    return connection.call(methodCall(connection, service, path, method, args, counter), QDBus::Block, timeoutMs);
}

QList<QVariant> checkedAnswer(const QDBusMessage& reply, const cadproto::Method& method)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        raiseFor(reply, method);
    if (reply.signature() != QLatin1String(method.out))
        throw HostError(QStringLiteral("CAD ホストの応答の型が正しくありません (%1: %2)")
                            .arg(callName(method), reply.signature()));
    return reply.arguments();
}

QList<QVariant> exchange(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter)
{
    return checkedAnswer(exchangeRaw(connection, service, path, method, args, timeoutMs, counter), method);
}

PendingAnswer Link::callAhead(const QString& path, const cadproto::Method& method, const QVariantList& args) const
{
    const QDBusMessage message = methodCall(m_connection, m_service, path, method, args, m_counter);
    return PendingAnswer(m_connection.asyncCall(message, m_settings.timeoutMs), method);
}

QList<QVariant> PendingAnswer::take()
{
    // The call's own timeout bounds the wait: it then ends with an error.
    m_call.waitForFinished();
    return checkedAnswer(m_call.reply(), m_method);
}

Link::Link(QDBusConnection connection, QString service, LinkSettings settings, RoundTripCounter counter)
    : m_connection(std::move(connection)), m_service(std::move(service)), m_settings(settings),
      m_counter(std::move(counter))
{
}

void Link::noteWrite(const QString& attributePath, const QString& text)
{
    m_written.insert(attributePath, Written{++m_writes, text});
}

std::optional<QString> Link::textWrittenSince(quint64 mark, const QString& attributePath) const
{
    const auto it = m_written.constFind(attributePath);
    if (it == m_written.cend() || it->serial <= mark)
        return std::nullopt;
    return it->text;
}

} // namespace hostdbus
