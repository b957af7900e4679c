// cadhost's Control interface: one number per drawing across every call, and
// answers that always fit the bus.

#include "privatebus.h"

#include "dxffixture.h"
#include "host/attach.h"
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

using namespace fixture;

namespace {

class Control : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bus.isRunning()) << m_bus.error().toStdString();
        m_connection = m_bus.connect();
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
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId),
                                                        cadproto::str(cadproto::kControlPath),
                                                        QLatin1String(method.interface), QLatin1String(method.name));
        m.setArguments(args);
        return m_connection.call(m, QDBus::Block, timeoutMs);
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

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    QDBusConnection m_connection{QString()};
    CadHostProcess m_host;
};

TEST_F(Control, EveryCallNamesADrawingByTheNumberListDrawingsGives)
{
    // GIVEN three drawings, two of them opened at the host, and the middle one closed
    ASSERT_TRUE(m_host.start(m_bus.address(), {drawing(QStringLiteral("A1.dxf"))}))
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

} // namespace
