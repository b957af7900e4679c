#pragma once

// One attachment to a running host: where to send, how long to wait, and
// what this client wrote. Not thread-safe: a link belongs to the thread that
// runs the handler.

#include "protocol.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QHash>
#include <QList>
#include <QVariant>
#include <atomic>
#include <memory>
#include <optional>

namespace hostdbus {

struct LinkSettings
{
    int timeoutMs = 5000;
    // While a call that may run long waits for its answer, the host is asked
    // this often whether it is still alive (Control.Status).
    int statusIntervalMs = 2000;
    int firstEntityPageSize = 4096; // a model space's first page
    int entityPageSize = 16384;     // later pages double up to this
    int documentPageSize = 500;
    bool readAhead = true;         // ask for the next entity page while the caller reads this one
};

using RoundTripCounter = std::shared_ptr<std::atomic<qint64>>;

// A call sent and its answer waited for: auto-start off, bounded wait,
// counted. Any failure (error answer, timeout, lost connection, an answer of
// the wrong signature) raises HostError.
QList<QVariant> exchange(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter);

// A call whose work may take long (a plot, a save): its answer is waited for
// without a deadline as long as the host lives, which Control.Status asks
// every statusIntervalMs. Raises as exchange() does, and when Status fails:
// a host gone or a bus lost, or a host that does not answer Status within
// timeoutMs.
QList<QVariant> exchangeLong(const QDBusConnection& connection, const QString& service, const QString& path,
                             const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                             int statusIntervalMs, const RoundTripCounter& counter);

// The raw answer, error answers included; only the transport is checked.
QDBusMessage exchangeRaw(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter);

// The answer to a call sent ahead of need; take() waits for it (no longer
// than the call's timeout) and raises what exchange() would.
class PendingAnswer
{
public:
    PendingAnswer(QDBusPendingCall call, const cadproto::Method& method) : m_call(std::move(call)), m_method(method) {}
    QList<QVariant> take();

private:
    QDBusPendingCall m_call;
    cadproto::Method m_method;
};

// Checks an answer as exchange() does.
QList<QVariant> checkedAnswer(const QDBusMessage& reply, const cadproto::Method& method);

// The writes a link holds back, as WriteBatch.Apply numbers them.
enum class WriteOp : char { SetTextString = 1, Update = 2 };

class Link
{
public:
    // service: the host's unique bus name, so a host started anew after this
    // one went away is never mistaken for it.
    Link(QDBusConnection connection, QString service, LinkSettings settings, RoundTripCounter counter);
    // Sends the writes still held; a failure here has nobody to raise to and
    // is only logged: runs of writes end with flush().
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Every call, and every read ahead, sends the held writes first.
    QList<QVariant> call(const QString& path, const cadproto::Method& method, const QVariantList& args = {}) const
    {
        flush();
        return exchange(m_connection, m_service, path, method, args, m_settings.timeoutMs, m_counter);
    }
    // A call that may run long: see exchangeLong().
    QList<QVariant> callLong(const QString& path, const cadproto::Method& method, const QVariantList& args = {}) const
    {
        flush();
        return exchangeLong(m_connection, m_service, path, method, args, m_settings.timeoutMs,
                            m_settings.statusIntervalMs, m_counter);
    }
    // Sends now, answer later: for reading ahead while the caller works.
    PendingAnswer callAhead(const QString& path, const cadproto::Method& method, const QVariantList& args) const;
    const LinkSettings& settings() const { return m_settings; }

    // Holds a write back until the next call (or flush). A TextString write
    // is served back at once (textWrittenSince).
    void write(const QString& attributePath, WriteOp op, const QString& text = QString());
    // Sends the held writes in one round trip. The host applies them in
    // order and stops at the first failure, which is raised here as that
    // call alone would have raised it; the writes after it are dropped.
    void flush() const;

    // Attribute texts this client wrote. Answers fetched in a page before a
    // write must not be served for the written attribute afterwards.
    quint64 writeCount() const { return m_writes; }
    std::optional<QString> textWrittenSince(quint64 mark, const QString& attributePath) const;

private:
    struct Written
    {
        quint64 serial;
        QString text;
    };
    struct Held
    {
        QString path;
        WriteOp op;
        QString text;
    };
    void noteWrite(const QString& attributePath, const QString& text) const;
    // After a failed batch: texts written are those the host took.
    void forgetUnapplied(qsizetype applied) const;

    QDBusConnection m_connection;
    QString m_service;
    LinkSettings m_settings;
    RoundTripCounter m_counter;
    // Held writes change on any call, also on the const ones that read.
    mutable quint64 m_writes = 0;
    mutable QHash<QString, Written> m_written;
    mutable QList<Held> m_held;
    // For each attribute written in the held batch, what was noted before it.
    mutable QHash<QString, std::optional<Written>> m_notedBefore;
};

} // namespace hostdbus
