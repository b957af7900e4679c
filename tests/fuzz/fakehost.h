#pragma once

// A fake CAD host for the link's harness: objects on the client's own
// connection to a private bus, whose every answer is made from the fuzz input. Answers follow
// the method's out-signature from com.tarnwick.CadHost.xml with values the
// input chooses, and now and then another signature, an error or a variant
// of any shape, so that the link's decoding meets every form a host can send.

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>

class QDBusVirtualObject;

namespace fuzzhost {

// Bytes taken one by one; zeros once used up.
class Input
{
public:
    void reset(QByteArray bytes) { m_bytes = std::move(bytes); m_at = 0; }
    quint8 byte() { return m_at < m_bytes.size() ? quint8(m_bytes[m_at++]) : 0; }
    quint32 number(int bytes);
    bool exhausted() const { return m_at >= m_bytes.size(); }
    QByteArray take(int max);

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

class FakeHost
{
public:
    FakeHost();
    ~FakeHost();
    // The connection to call the fake host on, and the host's name there.
    QDBusConnection client() const { return m_client; }
    QString service() const { return m_client.baseService(); }
    // The answers of the calls until the next feed come from these bytes.
    void feed(const QByteArray& bytes);
    // Frees what the calls of an input left behind, so that libFuzzer does
    // not take it for a leak (and stop to look for one): the connection keeps
    // the last call's error until a call succeeds, and hands each failed call
    // to Qt's connection thread, which frees it when it gets to it.
    void settle();

private:
    void startBus();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QString m_address;
    QDBusVirtualObject* m_answerer = nullptr;
    QDBusConnection m_client{QString()};
};

} // namespace fuzzhost
