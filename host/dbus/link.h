#pragma once

// One attachment to a running host: where to send, how long to wait, and
// what this client wrote. Not thread-safe: a link belongs to the thread that
// runs the handler.

#include "protocol.h"

#include <QDBusConnection>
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
    int entityPageSize = 2000;
    int documentPageSize = 500;
};

using RoundTripCounter = std::shared_ptr<std::atomic<qint64>>;

// A call sent and its answer waited for: auto-start off, bounded wait,
// counted. Any failure (error answer, timeout, lost connection, an answer of
// the wrong signature) raises HostError.
QList<QVariant> exchange(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter);

// The raw answer, error answers included; only the transport is checked.
QDBusMessage exchangeRaw(const QDBusConnection& connection, const QString& service, const QString& path,
                         const cadproto::Method& method, const QVariantList& args, int timeoutMs,
                         const RoundTripCounter& counter);

class Link
{
public:
    // service: the host's unique bus name, so a host started anew after this
    // one went away is never mistaken for it.
    Link(QDBusConnection connection, QString service, LinkSettings settings, RoundTripCounter counter);

    QList<QVariant> call(const QString& path, const cadproto::Method& method, const QVariantList& args = {}) const
    {
        return exchange(m_connection, m_service, path, method, args, m_settings.timeoutMs, m_counter);
    }
    const LinkSettings& settings() const { return m_settings; }

    // Attribute texts this client wrote. Answers fetched in a page before a
    // write must not be served for the written attribute afterwards.
    quint64 writeCount() const { return m_writes; }
    void noteWrite(const QString& attributePath, const QString& text);
    std::optional<QString> textWrittenSince(quint64 mark, const QString& attributePath) const;

private:
    QDBusConnection m_connection;
    QString m_service;
    LinkSettings m_settings;
    RoundTripCounter m_counter;
    quint64 m_writes = 0;
    struct Written
    {
        quint64 serial;
        QString text;
    };
    QHash<QString, Written> m_written;
};

} // namespace hostdbus
