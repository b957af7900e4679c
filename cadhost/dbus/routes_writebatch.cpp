/*
 * Applies a list of attribute writes in one call by turning each into a method call and sending it
 * through the service's own dispatch. Writes run in list order and stop at the first error reply.
 */
#include "routes.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace cadhost {

void addWriteBatchRoutes(RouteTable& t)
{
    // Each write is answered exactly as the same call sent alone, so a batch
    // leaves the drawings as the calls one by one would.
    t.add(cadproto::WriteBatch::Apply, [](CallContext& c) -> QVariantList {
        namespace Att = cadproto::AttributeReference;
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(c.arg(0));
        const QByteArray ops = c.arg(1).toByteArray();
        const QStringList texts = c.arg(2).toStringList();
        // The three lists are read by the same position, so an Update needs a text entry too,
        // though it is not used.
        if (ops.size() != paths.size() || texts.size() != paths.size())
            throw host::HostError(QStringLiteral("書き込みの数が揃っていません"));
        qint32 applied = 0;
        for (; applied < paths.size(); ++applied) {
            const char op = ops.at(applied);
            if (op != 1 && op != 2)
                throw host::HostError(QStringLiteral("不明な書き込み %1").arg(int(op)));
            // Operation 1 sets the text and takes an argument; operation 2 is Update and takes
            // none.
            const cadproto::Method& method = op == 1 ? Att::SetTextString : Att::Update;
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString(), paths.at(applied).path(), QLatin1String(method.interface), QLatin1String(method.name));
            if (op == 1)
                call.setArguments({texts.at(applied)});
            const QDBusMessage reply = c.dispatch(call, QLatin1String(method.in));
            // Earlier writes stay in place: an error at position 3 answers 3, with the error's
            // name and text.
            if (reply.type() == QDBusMessage::ErrorMessage)
                return {applied, reply.errorName(), reply.errorMessage()};
        }
        return {applied, QString(), QString()};
    });
}

} // namespace cadhost
