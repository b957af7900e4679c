/*
 * Holds what the route handlers share: the table that finds a handler by interface and member, the
 * conversion of values between D-Bus and the automation model, and the sending of answers. The
 * table fills itself when constructed and is then only looked up through find. Answers given later
 * pass through fittedReply, which replaces an oversized one with an error.
 */
#include "routes.h"

#include "variantcodec.h"

#include <QDBusObjectPath>

namespace cadhost {

host::Variant CallContext::variantArg(int i) const
{
    return cadproto::decodeVariant(arg(i), [this](const QString& path) {
        const auto where = cadproto::parseObjectPath(path);
        // A malformed path and a well-formed one that names nothing end in the same error; resolve
        // may also raise its own HostError.
        host::ObjectRef object = where ? objects.resolve(*where) : nullptr;
        if (!object)
            throw host::HostError(QStringLiteral("オブジェクト %1 はありません").arg(path));
        return object;
    });
}

QDBusVariant plain(const host::Variant& value)
{
    return cadproto::encodeVariant(value, [](const host::ObjectRef&, qsizetype) -> QString {
        throw host::HostError(QStringLiteral("オブジェクトを返せません"));
    });
}

QVariant objectPath(const QString& path)
{
    return QVariant::fromValue(QDBusObjectPath(path));
}

RouteTable::RouteTable()
{
    addDocumentRoutes(*this);
    addModelSpaceRoutes(*this);
    addPlotRoutes(*this);
    addControlRoutes(*this);
    addWriteBatchRoutes(*this);
}

// Adding the same interface and member again replaces the earlier handler.
void RouteTable::add(const cadproto::Method& method, Handler handler)
{
    m_routes.insert(QLatin1String(method.interface) + u'.' + QLatin1String(method.name),
                    Route{method, std::move(handler)});
}

// The pointer leads into the hash, so it must not be kept across a later add.
const Route* RouteTable::find(const QString& interface, const QString& member) const
{
    const auto it = m_routes.constFind(interface + u'.' + member);
    return it == m_routes.cend() ? nullptr : &*it;
}

} // namespace cadhost

namespace cadhost {

QDBusMessage fittedReply(const QDBusMessage& call, const QDBusMessage& reply, qint64 limit)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        constexpr qsizetype kMaxErrorText = 4096;
        if (reply.errorMessage().size() <= kMaxErrorText)
            return reply;
        // Here arg applies to the suffix alone, so a "%1" inside the error text stays as it is. A
        // text of 5000 characters keeps its first 4096, followed by the count 5000.
        return call.createErrorReply(reply.errorName(),
                                     reply.errorMessage().left(kMaxErrorText) + QStringLiteral("… (%1 文字)")
                                         .arg(reply.errorMessage().size()));
    }
    const QVariantList arguments = reply.arguments();
    // The quick bound clears nearly every answer; only one near the limit
    // has its texts counted.
    if (const qint64 bound = cadproto::wireSizeBound(arguments); bound >= 0 && bound <= limit)
        return reply;
    // Reached when the bound is negative or above the limit. With a limit of 1000 and a bound of
    // 1500, an exact size of 900 is still sent and 1200 becomes the error below.
    const qint64 bytes = cadproto::wireSize(arguments);
    if (bytes >= 0 && bytes <= limit)
        return reply;
    return call.createErrorReply(
        QLatin1String(cadproto::kErrorName),
        bytes < 0 ? QStringLiteral("%1 の応答は大きさを確かめられない形のため送りません").arg(call.member())
                  : QStringLiteral("%1 の応答 (%2 バイト) はバスで送れる大きさ (%3 バイト) を超えるため送りません")
                        .arg(call.member())
                        .arg(bytes)
                        .arg(limit));
}

// A caller that asked for no reply is sent none. Nothing here records that a reply went out, so
// whoever holds this must end the call once, by answer or by fail.
void LaterReply::answer(const QVariantList& values) const
{
    if (m_call.isReplyRequired())
        m_connection.send(fittedReply(m_call, m_call.createReply(values), m_limit));
}

void LaterReply::fail(const QString& message) const
{
    if (m_call.isReplyRequired())
        m_connection.send(fittedReply(
            m_call, m_call.createErrorReply(QLatin1String(cadproto::kErrorName), message), m_limit));
}

} // namespace cadhost
