// cadhost's Control interface: one number per drawing across every call, and
// answers that always fit the bus.

#include "privatebus.h"

#include "dxffixture.h"
#include "host/attach.h"
#include "host/dbus/dbushostconnector.h"
#include "pagetypes.h"
#include "protocol.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace fixture;

namespace {

class Control : public ::testing::Test
{
protected:
    // The bus daemon's message limit; 0: its own.
    virtual qint64 busMessageLimit() const { return 0; }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_bus = std::make_unique<PrivateBus>(QString(), busMessageLimit());
        ASSERT_TRUE(m_bus->isRunning()) << m_bus->error().toStdString();
        m_connection = m_bus->connect();
        ASSERT_TRUE(m_connection.isConnected());
    }

    QString drawing(const QString& name, const QList<Entity>& entities = {line(QStringLiteral("10"))})
    {
        Drawing d{name, {0, 0}, {420, 297}, entities};
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dxfText(d));
        return path;
    }

    QDBusMessage call(const cadproto::Method& method, const QVariantList& args = {}, int timeoutMs = 25000)
    {
        return callAt(cadproto::str(cadproto::kControlPath), method, args, timeoutMs);
    }

    QDBusMessage callAt(const QString& path, const cadproto::Method& method, const QVariantList& args = {},
                        int timeoutMs = 25000)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), path,
                                                        QLatin1String(method.interface), QLatin1String(method.name));
        m.setArguments(args);
        return m_connection.call(m, QDBus::Block, timeoutMs);
    }

    // The host is still on the bus and answers.
    void expectServing()
    {
        const QDBusMessage status = call(cadproto::Control::Status);
        EXPECT_EQ(status.type(), QDBusMessage::ReplyMessage) << status.errorMessage().toStdString();
        EXPECT_FALSE(list().isEmpty());
    }

    QJsonObject modelState()
    {
        const QDBusMessage reply = call(cadproto::Control::ModelState);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QByteArray json = reply.arguments().value(0).toString().toUtf8();
        m_lastStateBytes = json.size();
        return QJsonDocument::fromJson(json).object();
    }

    QList<cadproto::DrawingEntry> list()
    {
        cadproto::registerTypes();
        const QDBusMessage reply = call(cadproto::Control::ListDrawings);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return qdbus_cast<QList<cadproto::DrawingEntry>>(reply.arguments().value(0));
    }

    // The listed drawings as "number name" (with a * on the active one).
    QStringList listed()
    {
        QStringList out;
        for (const cadproto::DrawingEntry& d : list())
            out << QStringLiteral("%1 %2%3").arg(d.id).arg(d.name, d.active ? QStringLiteral("*") : QString());
        return out;
    }

    qint64 m_lastStateBytes = 0;
    QTemporaryDir m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    QDBusConnection m_connection{QString()};
    CadHostProcess m_host;
};

TEST_F(Control, EveryCallNamesADrawingByTheNumberListDrawingsGives)
{
    // GIVEN three drawings, two of them opened at the host, and the middle one closed
    ASSERT_TRUE(m_host.start(m_bus->address(), {drawing(QStringLiteral("A1.dxf"))}))
        << m_host.errorOutput().toStdString();
    QList<int> opened;
    for (const QString& name : {QStringLiteral("B2.dxf"), QStringLiteral("C3.dxf")}) {
        const QDBusMessage reply = call(cadproto::Control::OpenDrawing, {drawing(name)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        opened << reply.arguments().value(0).toInt();
    }
    // OpenDrawing answers the number the list shows.
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf"), QStringLiteral("%1 B2.dxf").arg(opened[0]),
                                     QStringLiteral("%1 C3.dxf*").arg(opened[1])}));
    ASSERT_EQ(opened, (QList<int>{2, 3}));
    ASSERT_EQ(call(cadproto::Control::CloseDrawing, {qint32(2)}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf"), QStringLiteral("3 C3.dxf*")}));

    // WHEN drawing 3 is saved and made active, THEN it is C3 that is, not what stands second now
    const QDBusMessage saved = call(cadproto::Control::Save, {qint32(3)});
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("C3.bak"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("A1.bak"))));
    ASSERT_EQ(call(cadproto::Control::SetActive, {qint32(1)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf*"), QStringLiteral("3 C3.dxf")}));
    ASSERT_EQ(call(cadproto::Control::SetActive, {qint32(3)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf"), QStringLiteral("3 C3.dxf*")}));

    // AND the closed number, and numbers never given, name no drawing
    for (const cadproto::Method& method : {cadproto::Control::Save, cadproto::Control::SetActive,
                                           cadproto::Control::CloseDrawing}) {
        for (const qint32 number : {2, 0, 4, -1}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(method.name)).arg(number).toStdString());
            const QDBusMessage refused = call(method, {number});
            EXPECT_EQ(refused.errorName(), QLatin1String(cadproto::kErrorName));
            EXPECT_TRUE(refused.errorMessage().contains(QString::number(number)))
                << refused.errorMessage().toStdString();
        }
    }
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf"), QStringLiteral("3 C3.dxf*")}));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("B2.bak"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("A1.bak"))));

    // AND closing by number closes that drawing
    ASSERT_EQ(call(cadproto::Control::CloseDrawing, {qint32(3)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf*")}));
    // A drawing opened again gets a new number: the old one stays closed.
    const QDBusMessage again = call(cadproto::Control::OpenDrawing, {m_dir.filePath(QStringLiteral("B2.dxf"))});
    ASSERT_EQ(again.type(), QDBusMessage::ReplyMessage) << again.errorMessage().toStdString();
    EXPECT_EQ(again.arguments().value(0).toInt(), 4);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("1 A1.dxf"), QStringLiteral("4 B2.dxf*")}));
    EXPECT_EQ(call(cadproto::Control::SetActive, {qint32(2)}).errorName(), QLatin1String(cadproto::kErrorName));
}

// Answers that would not fit the bus. The host's bound is 32 MiB; these
// tests lower it with a fault, so that "too large" needs no huge drawing,
// but for the command log, whose own bound is what is tested.

TEST_F(Control, ModelStateOfADrawingTooLargeForOneAnswerIsCutAndSaysSo)
{
    constexpr qint64 kLimit = 1 << 20;
    constexpr int kEntities = 60000;
    ASSERT_TRUE(m_host.start(m_bus->address(), {QStringLiteral("--generate"), QStringLiteral("1x%1").arg(kEntities),
                                               QStringLiteral("--fault"),
                                               QStringLiteral("answer-limit=%1").arg(kLimit)}))
        << m_host.errorOutput().toStdString();
    const QJsonObject state = modelState();
    EXPECT_LE(m_lastStateBytes, kLimit);
    const QJsonObject doc = state[u"documents"][0].toObject();
    const qint64 listed = doc[u"entities"].toArray().size();
    EXPECT_GT(listed, 0);
    EXPECT_EQ(listed + doc[u"entitiesLeftOut"].toInteger(), kEntities);
    EXPECT_GT(doc[u"entitiesLeftOut"].toInteger(), 0);
    // Introspection, which Qt answers, names a bounded number of entities.
    QDBusMessage introspect = QDBusMessage::createMethodCall(
        QLatin1String(host::kHostProgId), QStringLiteral("/Documents/1/Entities"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QString xml = m_connection.call(introspect).arguments().value(0).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<node name=\"9999\"/>")));
    EXPECT_FALSE(xml.contains(QStringLiteral("<node name=\"10000\"/>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("and 50000 more"))) << xml.right(200).toStdString();
    expectServing();
}

TEST_F(Control, TheCommandLogIsBoundedInBytesAndAlwaysFitsTheBus)
{
    ASSERT_TRUE(m_host.start(m_bus->address(), {drawing(QStringLiteral("A1.dxf"))}))
        << m_host.errorOutput().toStdString();
    // More than the bus takes in one answer had the log kept every line:
    // 2,300 commands of 64 Ki characters, each logged twice (as sent, as echoed).
    constexpr int kTexts = 2300;
    const QString text = QString(64 * 1024 - 1, u'X') + u'\r';
    for (int i = 0; i < kTexts; ++i) {
        const QDBusMessage sent =
            callAt(QStringLiteral("/Documents/1"), cadproto::Document::SendCommand, {text}, 25000);
        ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << i << ": " << sent.errorMessage().toStdString();
    }
    cadproto::registerTypes();
    const QDBusMessage reply = call(cadproto::Control::CommandLog);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const auto log = qdbus_cast<QList<cadproto::CommandEntry>>(reply.arguments().value(0));
    ASSERT_GT(log.size(), 1);
    qint64 chars = 0;
    for (const cadproto::CommandEntry& e : log)
        chars += e.text.size();
    EXPECT_LE(chars * 2, qint64(4) << 20) << "a few MB of text, not " << chars << " characters";
    EXPECT_TRUE(log.first().text.contains(QStringLiteral("earlier lines left out"))) << log.first().text.left(80).toStdString();
    EXPECT_TRUE(log.last().text.contains(QStringLiteral("XXXX")));
    const QJsonObject state = modelState();
    EXPECT_GT(state[u"commandLogDropped"].toInteger(), 0);
    EXPECT_GT(state[u"commandsDropped"].toInteger(), 0);
    EXPECT_LE(m_lastStateBytes, qint64(16) << 20);
    expectServing();
}

TEST_F(Control, APreviewLargerThanAnAnswerMayBeIsRefusedWithTheReason)
{
    constexpr qint64 kLimit = 4096;
    QList<Entity> lines;
    for (int i = 0; i < 50; ++i)
        lines << line(QString::number(16 + i, 16));
    ASSERT_TRUE(m_host.start(m_bus->address(), {drawing(QStringLiteral("A1.dxf"), lines), QStringLiteral("--plot-dir"),
                                               m_dir.path(), QStringLiteral("--fault"),
                                               QStringLiteral("answer-limit=%1").arg(kLimit)}))
        << m_host.errorOutput().toStdString();
    const auto preview = [&](int size) {
        return callAt(QStringLiteral("/Documents/1"), cadproto::Document::Preview,
                      {QStringLiteral("PDF"), QStringLiteral("A3"), QString(), 1.0, size, size, QString()});
    };
    const QDBusMessage small = preview(16);
    ASSERT_EQ(small.type(), QDBusMessage::ReplyMessage) << small.errorMessage().toStdString();
    EXPECT_TRUE(small.arguments().value(0).toByteArray().startsWith("\x89PNG"));

    const QDBusMessage large = preview(2000);
    EXPECT_EQ(large.errorName(), QLatin1String(cadproto::kErrorName));
    EXPECT_TRUE(large.errorMessage().contains(QStringLiteral("Preview"))) << large.errorMessage().toStdString();
    EXPECT_TRUE(large.errorMessage().contains(QString::number(kLimit))) << large.errorMessage().toStdString();
    expectServing();
}

// The count of an answer's bytes holds against a real bus: on a bus that
// takes messages of at most 1 MiB (and drops a client that sends a larger
// one), a host whose bound is just under it answers every call that could
// grow past it, and stays on the bus.
class ControlOnASmallBus : public Control
{
protected:
    static constexpr qint64 kBusLimit = 1 << 20;
    qint64 busMessageLimit() const override { return kBusLimit; }
};

TEST_F(ControlOnASmallBus, NoAnswerOverTheHostsBoundCostsItTheBus)
{
    // The message's header and the error text fit in what is left.
    const qint64 bound = kBusLimit - 16 * 1024;
    QList<Entity> entities;
    for (int i = 0; i < 3000; ++i)
        entities << insert(QString::number(0x100 + i, 16), QStringLiteral("TITLE"),
                           {{QStringLiteral("ZTITLE"), QString(200, QChar(0x3042 + i % 80))}});
    ASSERT_TRUE(m_host.start(m_bus->address(), {drawing(QStringLiteral("A1.dxf"), entities),
                                                QStringLiteral("--plot-dir"), m_dir.path(), QStringLiteral("--fault"),
                                                QStringLiteral("answer-limit=%1").arg(bound)}))
        << m_host.errorOutput().toStdString();
    const QString text = QString(16 * 1024 - 1, QChar(0x3042)) + u'\r';
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(callAt(QStringLiteral("/Documents/1"), cadproto::Document::SendCommand, {text}).type(),
                  QDBusMessage::ReplyMessage);

    struct Case
    {
        const char* what;
        QString path;
        cadproto::Method method;
        QVariantList args;
    };
    const Case cases[] = {
        {"ModelState", cadproto::str(cadproto::kControlPath), cadproto::Control::ModelState, {}},
        {"CommandLog", cadproto::str(cadproto::kControlPath), cadproto::Control::CommandLog, {}},
        {"a page of every entity", QStringLiteral("/Documents/1/ModelSpace"), cadproto::ModelSpace::Page,
         {qint32(0), qint32(3000)}},
        {"a large preview", QStringLiteral("/Documents/1"), cadproto::Document::Preview,
         {QStringLiteral("PDF"), QStringLiteral("A3"), QString(), 1.0, 4000, 4000, QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = callAt(c.path, c.method, c.args);
        EXPECT_TRUE(reply.type() == QDBusMessage::ReplyMessage || reply.errorName() == QLatin1String(cadproto::kErrorName))
            << reply.errorName().toStdString() << ": " << reply.errorMessage().toStdString();
        expectServing();
    }
    // The page ends early, so a scan goes on with the next one.
    const QDBusMessage page = callAt(QStringLiteral("/Documents/1/ModelSpace"), cadproto::ModelSpace::Page,
                                     {qint32(0), qint32(3000)});
    ASSERT_EQ(page.type(), QDBusMessage::ReplyMessage) << page.errorMessage().toStdString();
    const qsizetype size = page.arguments().value(2).toByteArray().size();
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 3000);
    // And the link's scan reads every title block through such pages.
    host::DBusHostConnector connector(m_connection);
    const auto a = connector.attach();
    ASSERT_EQ(a.status, host::AttachStatus::Attached);
    auto space = a.app->ActiveDocument()->ModelSpace();
    int titles = 0;
    for (qint32 k = 0, n = space->Count(); k < n; ++k) {
        auto ref = host::queryInterface<host::IAcadBlockReference>(space->Item(host::Variant(k)));
        const host::Variant attributes = ref->GetAttributes();
        auto att = host::queryInterface<host::IAcadAttributeReference>(attributes.array().items.at(0).object());
        titles += att->TextString().size() == 200;
    }
    EXPECT_EQ(titles, 3000);
}

} // namespace
