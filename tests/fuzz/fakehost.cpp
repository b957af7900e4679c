/*
 * Plays the CAD host by turning each incoming D-Bus call into a reply built from a shared stream
 * of fuzz bytes. A private bus is started and one client connection is opened on it, with a
 * virtual object registered on that same connection. For a call, the object looks up the method's
 * expected out-signature, lets one byte choose between a regular answer, an odd shape and an
 * error, then builds the values type by type from the next bytes. Feeding replaces the stream, so
 * the answers up to the next feed depend on those bytes alone. Settling after the calls clears
 * what they left in the connection.
 */
#include "fakehost.h"

#include "pagetypes.h"
#include "protocol.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QXmlStreamReader>

#include <array>

#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>

namespace fuzzhost {

// Reads big-endian: the bytes 0x12 0x34 give 0x1234. Past the end of the input the missing low
// bytes are zero, and with more than four bytes the first ones are shifted out.
quint32 Input::number(int bytes)
{
    quint32 n = 0;
    for (int i = 0; i < bytes; ++i)
        n = (n << 8) | byte();
    return n;
}

// One byte picks the length, so the result holds at most 255 bytes even for a larger max; with max
// 4, a byte of 7 gives 7 % 5 = 2. A max of -1 would divide by zero. If the input ends midway, the
// rest is filled with zeros.
QByteArray Input::take(int max)
{
    const int n = byte() % (max + 1);
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(byte()));
    return out;
}

namespace {

// Shared by the answerer, which takes bytes, and feed(), which replaces them. The order in which
// calls arrive decides which bytes each answer gets.
Input input;
// Not a method of the host: asked by settle(), answered at once.
constexpr char kSettle[] = "Settle";

// The out-signature of each method, from the interfaces' XML.
QHash<QString, QString> outSignatures()
{
    QHash<QString, QString> out;
    for (const cadproto::Interface& face : cadproto::kInterfaces) {
        QXmlStreamReader xml(QString::fromUtf8(face.xml));
        QString method;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"method") {
                method = QString::fromLatin1(face.name) + u'.' + attrs.value(QLatin1String("name")).toString();
                // A method without out arguments keeps this empty string and so gets a reply
                // without values.
                out.insert(method, QString());
            } else if (xml.name() == u"arg" && attrs.value(QLatin1String("direction")) == u"out") {
                // Several out arguments are joined in order: types i and as become "ias", which
                // handleMessage() later splits again into two values.
                out[method] += attrs.value(QLatin1String("type")).toString();
            }
        }
    }
    return out;
}

// A short text: ASCII, Japanese, the odd control character or emoji.
QString text(Input& in)
{
    static const char16_t* const kPieces[] = {u"", u"A", u"AcDbBlockReference", u"AcDbLine", u"DWGNAME",
                                             u"図面", u"\U0001F600", u"\t", u"ZTITLE", u"/Documents/1"};
    QString s;
    const int n = in.byte() % 4;
    for (int i = 0; i < n; ++i)
        s += QString::fromUtf16(kPieces[in.byte() % std::size(kPieces)]);
    return s;
}

// The fixed paths are all valid object paths, so they can be marshalled. They mix plausible
// objects with unknown ones and with a document number too large for 64 bits.
QDBusObjectPath path(Input& in)
{
    static const char* const kPaths[] = {"/", "/Application", "/Documents", "/Documents/1", "/Documents/2",
                                         "/Documents/1/ModelSpace", "/Documents/1/Entities/0",
                                         "/Documents/1/Entities/7/Attributes/0", "/Documents/99999999999999999999",
                                         "/Documents/1/Plot", "/Control", "/x/y"};
    return QDBusObjectPath(QLatin1String(kPaths[in.byte() % std::size(kPaths)]));
}

// Bytes below 160 choose an edge value and use nothing more: 16 % 11 = 5 gives INT32_MAX. Larger
// bytes take four further bytes for a free number, so a call uses one byte or five.
qint32 edgy(Input& in)
{
    static const qint32 kEdges[] = {0, 1, -1, 2, 3, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1, 4096, 256};
    const quint8 how = in.byte();
    return how < 160 ? kEdges[how % std::size(kEdges)] : qint32(in.number(4));
}

// The registered type an array's elements are marshalled as.
QMetaType elementType(const QString& signature)
{
    // Built on the first call and kept, so the types must be registered with QtDBus by then, as
    // the FakeHost constructor does; typeToSignature() has no signature for an unregistered type.
    static const QHash<QString, QMetaType> registered = [] {
        QHash<QString, QMetaType> types;
        for (QMetaType t : {QMetaType::fromType<cadproto::Outcome>(), QMetaType::fromType<cadproto::DocumentEntry>(),
                            QMetaType::fromType<cadproto::AttributeEntry>(), QMetaType::fromType<cadproto::BlockEntry>(),
                            QMetaType::fromType<cadproto::ReadErrorEntry>(), QMetaType::fromType<cadproto::DrawingEntry>(),
                            QMetaType::fromType<cadproto::CommandEntry>(),
                            QMetaType::fromType<cadproto::CommandResultEntry>(), QMetaType::fromType<QList<QDBusVariant>>(),
                            QMetaType::fromType<QList<int>>(), QMetaType::fromType<QList<cadproto::AttributeEntry>>(),
                            QMetaType::fromType<QList<cadproto::Outcome>>(), QMetaType::fromType<QList<double>>()})
            types.insert(QLatin1String(QDBusMetaType::typeToSignature(t)), t);
        return types;
    }();
    // Signatures outside the table, such as the plain "s" or "i", fall back to Qt's own mapping.
    // An invalid result makes append() abort.
    const auto it = registered.constFind(signature);
    return it != registered.cend() ? *it : QDBusMetaType::signatureToMetaType(signature.toLatin1().constData());
}

// One complete type of the signature at sig[at], appended to arg.
void append(QDBusArgument& arg, const QString& sig, qsizetype& at, Input& in, int depth);
QVariant anyVariantValue(Input& in, int depth);

// Returns the index just past the type that starts at at. In "a(ii)s" from 0, the array skips to
// the bracket at 1, which closes at 4, so the result is 5. An unclosed bracket aborts, as only a
// mistake in a signature could cause it.
qsizetype completeTypeEnd(const QString& sig, qsizetype at)
{
    const QChar c = sig.at(at);
    if (c == u'a')
        return completeTypeEnd(sig, at + 1);
    if (c == u'(' || c == u'{') {
        int level = 0;
        for (qsizetype i = at; i < sig.size(); ++i) {
            if (sig[i] == u'(' || sig[i] == u'{')
                ++level;
            else if ((sig[i] == u')' || sig[i] == u'}') && --level == 0)
                return i + 1;
        }
        std::abort();
    }
    return at + 1;
}

// Moves at past the type it wrote, which lets the structure case walk its members by calling this
// repeatedly. Dictionary entries are not built: a '{' reaches the default case and aborts.
void append(QDBusArgument& arg, const QString& sig, qsizetype& at, Input& in, int depth)
{
    const QChar c = sig.at(at++);
    switch (c.unicode()) {
    case 'b': arg << bool(in.byte() & 1); return;
    case 'y': arg << uchar(in.byte()); return;
    case 'n': arg << qint16(in.number(2)); return;
    case 'q': arg << quint16(in.number(2)); return;
    case 'i': arg << int(edgy(in)); return;
    case 'u': arg << uint(in.number(4)); return;
    case 'x': arg << qlonglong(qint64(in.number(4)) << (in.byte() % 40)); return;
    case 't': arg << qulonglong(in.byte() & 1 ? ~quint64(0) - in.byte() : in.number(4)); return;
    case 'd': {
        static const double kDoubles[] = {0.0, 1.5, -1.0, 1e300, -1e-300, qInf(), -qInf(), qQNaN(), 420.0, 297.0};
        arg << kDoubles[in.byte() % std::size(kDoubles)];
        return;
    }
    case 's': arg << text(in); return;
    case 'o': arg << path(in); return;
    case 'g': arg << QDBusSignature(QStringLiteral("i")); return;
    // The depth grows with each nested variant, and past 3 anyVariantValue() picks only scalars,
    // so the recursion ends whatever the input holds.
    case 'v': arg << QDBusVariant(anyVariantValue(in, depth + 1)); return;
    case 'a': {
        const qsizetype elementStart = at;
        const qsizetype elementEnd = completeTypeEnd(sig, at);
        const QString element = sig.sliced(elementStart, elementEnd - elementStart);
        const QMetaType type = elementType(element);
        if (!type.isValid())
            std::abort(); // the harness lacks a registered type for it
        // The element type is given before any element, because even an empty array carries its
        // element signature on the wire.
        arg.beginArray(type);
        // Up to five elements, or none once the nesting is deeper than 3, which keeps a message
        // small.
        const int n = depth > 3 ? 0 : in.byte() % 6;
        for (int i = 0; i < n; ++i) {
            // Each element reads the same part of the signature again, so it starts from its own
            // copy of the position; at moves on only after the loop, also when there were no
            // elements.
            qsizetype e = elementStart;
            append(arg, sig, e, in, depth + 1);
        }
        arg.endArray();
        at = elementEnd;
        return;
    }
    case '(': {
        arg.beginStructure();
        while (sig.at(at) != u')')
            append(arg, sig, at, in, depth + 1);
        ++at;
        arg.endStructure();
        return;
    }
    default: std::abort();
    }
}

// A container value of one complete type, as a message argument.
QVariant value(const QString& sig, Input& in, int depth)
{
    QDBusArgument arg;
    qsizetype at = 0;
    append(arg, sig, at, in, depth);
    return QVariant::fromValue(arg);
}

// Any shape a variant may hold, the automation forms first.
QVariant anyVariantValue(Input& in, int depth)
{
    static const char* const kShapes[] = {"y", "i", "d", "s", "b", "o", "ad", "as", "ao", "av", "(iav)", "ai",
                                          "ab", "t", "x", "u", "n", "q", "(ii)", "ay", "(iai)", "aav", "v", "(iad)"};
    // The first six shapes are scalars that do not nest. Below depth 3 the choice is limited to
    // them, so their place at the front of the list matters.
    const QString shape = QLatin1String(kShapes[depth > 3 ? in.byte() % 6 : in.byte() % std::size(kShapes)]);
    switch (shape.at(0).unicode()) {
    // Two of three first bytes give 0 without taking a second byte; the others use the next byte
    // as the value.
    case 'y': return QVariant::fromValue(uchar(in.byte() % 3 ? 0 : in.byte()));
    case 'i': return QVariant::fromValue(int(edgy(in)));
    case 'd': return QVariant::fromValue(double(edgy(in)) / 3);
    case 's': return QVariant::fromValue(text(in));
    case 'b': return QVariant::fromValue(bool(in.byte() & 1));
    case 'o': return QVariant::fromValue(path(in));
    case 't': return QVariant::fromValue(qulonglong(in.byte() & 1 ? ~quint64(0) : in.number(4)));
    case 'x': return QVariant::fromValue(qlonglong(qint64(edgy(in)) * (in.byte() % 3 + 1)));
    case 'u': return QVariant::fromValue(uint(in.number(4)));
    case 'n': return QVariant::fromValue(qint16(in.number(2)));
    case 'q': return QVariant::fromValue(quint16(in.number(2)));
    case 'v': return QVariant::fromValue(QDBusVariant(anyVariantValue(in, depth + 1)));
    default: break;
    }
    // What is left starts with 'a' or '(', and is marshalled by append() into an argument of its
    // own.
    QDBusArgument arg;
    qsizetype at = 0;
    append(arg, shape, at, in, depth);
    return QVariant::fromValue(arg);
}

// Expects exactly one complete type, not empty. Scalars become plain QVariants and a variant is
// wrapped in QDBusVariant; arrays and structures go through value().
QVariant basicValue(const QString& sig, Input& in, int depth)
{
    QVariant v;
    switch (sig.at(0).unicode()) {
    case 'b': return bool(in.byte() & 1);
    case 'i': return int(edgy(in));
    case 'u': return uint(in.number(4));
    case 'x': return qlonglong(edgy(in));
    case 't': return qulonglong(in.number(4));
    case 'y': return QVariant::fromValue(uchar(in.byte()));
    case 'd': return double(edgy(in)) / 7;
    case 's': return text(in);
    case 'o': return QVariant::fromValue(path(in));
    case 'v': return QVariant::fromValue(QDBusVariant(anyVariantValue(in, depth + 1)));
    default: return value(sig, in, depth);
    }
}

class Answerer : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return QString(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Filled at the first message and kept, so the XML is parsed once per run.
        static const QHash<QString, QString> signatures = outSignatures();
        if (message.member() == QLatin1String(kSettle)) {
            // Answered before any byte is taken, so settling works the same on a used-up input and
            // does not turn into an error.
            connection.send(message.createReply());
            return true;
        }
        // A method that is not in the table yields an empty signature, and thus an empty reply.
        QString sig = signatures.value(message.interface() + u'.' + message.member());
        // Below 224 the answer follows the method's signature, 224 to 239 choose another shape,
        // and 240 and above an error.
        const quint8 form = input.byte();
        QDBusMessage reply;
        // The check comes after the form byte was taken, so an input that ends with that byte also
        // gives an error. Once the bytes are gone, every further call fails instead of returning
        // zeros.
        if (input.exhausted() || form >= 240) {
            // An error, as the host's own or the bus's.
            static const char* const kErrors[] = {cadproto::kErrorName, "org.freedesktop.DBus.Error.NoReply",
                                                  "org.freedesktop.DBus.Error.UnknownObject",
                                                  "org.freedesktop.DBus.Error.ServiceUnknown",
                                                  "com.example.Other"};
            reply = message.createErrorReply(QLatin1String(kErrors[form % std::size(kErrors)]), text(input));
        } else {
            if (form >= 224) // an answer of another shape
                sig = QLatin1String(std::array{"", "i", "v", "s", "o", "b", "ia(oa(bsv)(bsv))", "iasayaya(isbia(bss))a(iiis)", "ii", "av"}[form % 10]);
            QVariantList values;
            for (qsizetype at = 0; at < sig.size();) {
                // Each complete type becomes one message argument: "ias" is cut into "i" and "as".
                const qsizetype end = completeTypeEnd(sig, at);
                values << basicValue(sig.sliced(at, end - at), input, 0);
                at = end;
            }
            reply = message.createReply(values);
        }
        // When the reply cannot be sent, the caller still gets an error to its call instead of
        // waiting for an answer.
        if (!connection.send(reply))
            connection.send(message.createErrorReply(QLatin1String(cadproto::kErrorName), QStringLiteral("unsendable")));
        return true;
    }
};

} // namespace

FakeHost::FakeHost()
{
    // The types come first, since marshalling the answers and the table in elementType() both rely
    // on them.
    cadproto::registerTypes();
    qDBusRegisterMetaType<QList<QDBusVariant>>();
    qDBusRegisterMetaType<QList<int>>();
    qDBusRegisterMetaType<QList<double>>();
    startBus();
    m_client = QDBusConnection::connectToBus(m_address, QStringLiteral("fuzz-client"));
    if (!m_client.isConnected())
        std::abort();
    // Objects on the client's own connection answer its calls to its own
    // name in this thread: Qt marshals each answer to wire form and reads it
    // back as from the bus, without a socket round trip.
    m_answerer = new Answerer;
    // These two paths answer for themselves only, while the documents path below also takes its
    // whole subtree, such as /Documents/1/ModelSpace.
    for (const char* path : {cadproto::kApplicationPath, cadproto::kControlPath})
        m_client.registerVirtualObject(QLatin1String(path), m_answerer, QDBusConnection::SingleNode);
    m_client.registerVirtualObject(QLatin1String(cadproto::kDocumentsPath), m_answerer, QDBusConnection::SubPath);
}

void FakeHost::startBus()
{
    QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)
        || config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                       "</busconfig>\n")
                            .arg(m_dir.path().toHtmlEscaped())
                            .toUtf8())
               < 0)
        std::abort();
    // Closing flushes the text to disk before the daemon reads it.
    config.close();
    // The bus ends with this process, also when a failed property aborts it.
    m_bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_bus.start(QStringLiteral(DBUS_DAEMON_PATH), {QStringLiteral("--config-file=") + config.fileName(),
                                                 QStringLiteral("--print-address=1"), QStringLiteral("--nofork")});
    if (!m_bus.waitForStarted(20000))
        std::abort();
    // The address may arrive in parts, so this waits for a full line. A daemon that exits or stays
    // silent for 20 seconds ends the run.
    while (!m_bus.canReadLine())
        if (!m_bus.waitForReadyRead(20000))
            std::abort();
    m_address = QString::fromLocal8Bit(m_bus.readLine()).trimmed();
}

FakeHost::~FakeHost()
{
    // The connection's name is dropped before the answerer goes, and the bus is stopped last. The
    // answerer has no parent and is deleted by hand; waiting for the process avoids destroying a
    // QProcess that still runs.
    QDBusConnection::disconnectFromBus(QStringLiteral("fuzz-client"));
    delete m_answerer;
    m_bus.kill();
    m_bus.waitForFinished();
}

void FakeHost::settle()
{
    // A call that succeeds, which replaces the error kept from the last failed one.
    m_client.call(QDBusMessage::createMethodCall(service(), QLatin1String(cadproto::kApplicationPath),
                                                 QString(), QLatin1String(kSettle)));
    // The empty function is queued behind the work already waiting in the thread of the interface
    // object, and blocking until it has run means that work is done. Called from that same thread,
    // it would deadlock.
    QMetaObject::invokeMethod(m_client.interface(), [] {}, Qt::BlockingQueuedConnection);
}

void FakeHost::feed(const QByteArray& bytes)
{
    // Starts again at the first byte and drops whatever the previous input left unread. Feeding
    // nothing makes the calls that follow fail.
    input.reset(bytes);
}

} // namespace fuzzhost
