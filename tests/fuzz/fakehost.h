#pragma once

// A fake CAD host for the link's harness: a peer-to-peer D-Bus connection in
// this process whose every answer is made from the fuzz input. Answers follow
// the method's out-signature from com.tarnwick.CadHost.xml with values the
// input chooses, and now and then another signature, an error or a variant
// of any shape, so that the link's decoding meets every form a host can send.

#include <QByteArray>
#include <QDBusConnection>
#include <QMutex>

class QThread;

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
    // The client side of the peer connection.
    QDBusConnection client() const { return m_client; }
    // The answers of the calls until the next feed come from these bytes.
    void feed(const QByteArray& bytes);

private:
    QThread* m_thread = nullptr;
    QDBusConnection m_client{QString()};
};

} // namespace fuzzhost
