/*
 * Carries calls to the host and turns their failures into HostError. methodCall() builds and
 * counts a message, exchangeRaw() sends it and blocks, and checkedAnswer() tests the reply; the
 * blocking, long and read-ahead calls combine these. Link adds a queue of attribute writes, which
 * flush() sends as one batch before any other call of the link, so the host sees writes and reads
 * in the caller's order. Written texts are noted under growing serials, and a failed batch rolls
 * those notes back.
 */
#include "link.h"

#include "host/hosterror.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace hostdbus {
namespace {

using host::HostError;

QString callName(const cadproto::Method& method)
{
    return QLatin1String(method.interface) + u'.' + QLatin1String(method.name);
}

// The host's own error keeps its own words; bus errors are sorted into connection lost, no answer,
// and the rest. The lost connection must be tested first, or a NoReply that speaks of a disconnect
// would be reported as a host that is merely silent.
[[noreturn]] void raiseError(const QString& name, const QString& message, const cadproto::Method& method)
{
    if (name == QLatin1String(cadproto::kErrorName))
        throw HostError(message);
    const bool noReply = name == u"org.freedesktop.DBus.Error.NoReply";
    // The bus answers NoReply, too, for a host that died while our call waited.
    if (name == u"org.freedesktop.DBus.Error.ServiceUnknown" || name == u"org.freedesktop.DBus.Error.NameHasNoOwner"
        || name == u"org.freedesktop.DBus.Error.Disconnected"
        || (noReply && message.contains(u"disconnected", Qt::CaseInsensitive)))
        throw HostError(QStringLiteral("CAD ホストとの接続が失われました (%1)").arg(callName(method)));
    if (noReply || name == u"org.freedesktop.DBus.Error.Timeout" || name == u"org.freedesktop.DBus.Error.TimedOut")
        throw HostError(QStringLiteral("CAD ホストが応答しません (%1)").arg(callName(method)));
    throw HostError(QStringLiteral("CAD ホストの呼び出し %1 に失敗しました: %2 (%3)")
                        .arg(callName(method), message, name));
}

[[noreturn]] void raiseFor(const QDBusMessage& reply, const cadproto::Method& method)
{
    raiseError(reply.errorName(), reply.errorMessage(), method);
}

// More held writes than this are sent at once, so a long run holds no more.
constexpr qsizetype kMaxHeldWrites = 4096;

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
    // Counted only after the connection check, so a call refused there does not show up. The count
    // orders no other memory, which is why relaxed is enough.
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

QList<QVariant> exchangeLong(const QDBusConnection& connection, const QString& service, const QString& path,
                             const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                             int statusIntervalMs, const RoundTripCounter& counter)
{
    // No deadline of its own (libdbus: INT_MAX waits for ever): Status decides.
    constexpr int kNoTimeout = std::numeric_limits<int>::max();
    const QDBusPendingCall pending
        = connection.asyncCall(methodCall(connection, service, path, method, args, counter), kNoTimeout);
    // Qt's connection thread completes the call; this thread only looks, at
    // first often, so a quick answer comes nearly as fast as a blocking call.
    auto pause = std::chrono::microseconds(100);
    QElapsedTimer sinceStatus;
    sinceStatus.start();
    while (!pending.isFinished()) {
        // No Status goes out during the first interval, so a quick command costs a single round
        // trip.
        if (sinceStatus.elapsed() < statusIntervalMs) {
            std::this_thread::sleep_for(pause);
            // Pauses double from 100 µs to 12800 µs and then stay at 20000 µs, which bounds the
            // delay in noticing the answer.
            pause = std::min(pause * 2, std::chrono::microseconds(20000));
            continue;
        }
        const QDBusMessage status = exchangeRaw(connection, service, cadproto::str(cadproto::kControlPath),
                                                cadproto::Control::Status, {}, timeoutMs, counter);
        // A failed Status is ignored if the real answer arrived while it was waited for. Otherwise
        // the error names the long call, which is the one the caller made.
        if (status.type() != QDBusMessage::ReplyMessage && !pending.isFinished())
            raiseError(status.errorName(), status.errorMessage(), method);
        // Restarted after the answer, so a slow Status is still followed by a full interval of
        // waiting.
        sinceStatus.restart();
    }
    return checkedAnswer(pending.reply(), method);
}

QList<QVariant> checkedAnswer(const QDBusMessage& reply, const cadproto::Method& method)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        raiseFor(reply, method);
    // Callers index and convert the results without testing them, relying on this check: an empty
    // answer to a method that returns "s" is raised here.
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
    // The held writes go first, so that what is read ahead already reflects them.
    flush();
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

Link::~Link()
{
    // An exception that left the destructor would end the program.
    try {
        flush();
    } catch (const HostError& e) {
        qWarning("CAD ホストへの書き込みが失われました: %s", qUtf8Printable(e.message()));
    }
}

void Link::write(const QString& attributePath, WriteOp op, const QString& text)
{
    if (op == WriteOp::SetTextString) {
        // Only an attribute's first write in the batch saves the note before it. With "A" noted
        // and "B" then "C" held, the saved note stays "A", the last text not in question.
        if (!m_notedBefore.contains(attributePath)) {
            const auto it = m_written.constFind(attributePath);
            m_notedBefore.insert(attributePath, it == m_written.cend() ? std::nullopt : std::optional(*it));
        }
        noteWrite(attributePath, text);
    }
    m_held.append(Held{attributePath, op, text});
    // This may raise the failure of an earlier write, so write() can throw for an attribute other
    // than the one it was given.
    if (m_held.size() >= kMaxHeldWrites)
        flush();
}

void Link::flush() const
{
    if (m_held.isEmpty())
        return;
    // Three parallel lists: entry i of each describes write i. An Update adds its empty text too,
    // which keeps them aligned.
    QList<QDBusObjectPath> paths;
    QByteArray ops;
    QStringList texts;
    for (const Held& h : std::as_const(m_held)) {
        paths.append(QDBusObjectPath(h.path));
        ops.append(char(h.op));
        texts.append(h.text);
    }
    QList<QVariant> answer;
    try {
        answer = exchange(m_connection, m_service, cadproto::str(cadproto::kApplicationPath),
                          cadproto::WriteBatch::Apply, {QVariant::fromValue(paths), ops, texts},
                          m_settings.timeoutMs, m_counter);
    } catch (const HostError&) {
        forgetUnapplied(0); // the host may have taken some: we cannot know which
        throw;
    }
    // Clamped so that the count can serve as an index: with 3 writes held, 5 becomes 3 and -1
    // becomes 0.
    const qsizetype applied = qBound(0, answer.at(0).toInt(), int(m_held.size()));
    if (applied == m_held.size()) {
        m_held.clear();
        m_notedBefore.clear();
        return;
    }
    // The host stops at the first failure, so the count is also the failed write's index: 2 of 5
    // means 0 and 1 stand, 2 failed, 3 and 4 are dropped. It is looked up before forgetUnapplied()
    // empties the list.
    const cadproto::Method& failed = m_held.at(applied).op == WriteOp::SetTextString
        ? cadproto::AttributeReference::SetTextString
        : cadproto::AttributeReference::Update;
    forgetUnapplied(applied);
    raiseError(answer.at(1).toString(), answer.at(2).toString(), failed);
}

void Link::forgetUnapplied(qsizetype applied) const
{
    // First every attribute of the batch returns to its earlier note, or to none; then the applied
    // writes are noted again in order. With "A" noted, "B" and "C" held and one applied, the note
    // ends as "B". The serial counter never runs back, so a repeated note is newer than any mark
    // taken before.
    for (auto it = m_notedBefore.cbegin(); it != m_notedBefore.cend(); ++it) {
        if (it.value())
            m_written.insert(it.key(), *it.value());
        else
            m_written.remove(it.key());
    }
    for (qsizetype i = 0; i < applied; ++i)
        if (m_held.at(i).op == WriteOp::SetTextString)
            noteWrite(m_held.at(i).path, m_held.at(i).text);
    m_held.clear();
    m_notedBefore.clear();
}

void Link::noteWrite(const QString& attributePath, const QString& text) const
{
    // The first serial is 1, so a mark of 0 finds every noted write. Only the latest text of an
    // attribute is kept.
    m_written.insert(attributePath, Written{++m_writes, text});
}

std::optional<QString> Link::textWrittenSince(quint64 mark, const QString& attributePath) const
{
    const auto it = m_written.constFind(attributePath);
    // The mark is a writeCount() value: at mark 7, write 7 was already made and only 8 onwards is
    // newer. An empty text is a real result, distinct from nullopt.
    if (it == m_written.cend() || it->serial <= mark)
        return std::nullopt;
    return it->text;
}

} // namespace hostdbus
