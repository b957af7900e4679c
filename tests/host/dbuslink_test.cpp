// What is particular to the D-Bus link and to the cadhost program: round
// trips, never starting a host, bounded waits, restarts, the program's
// start-up and its control interface, and the wire form of Variants.

#include "backends.h"
#include "privatebus.h"

#include "host/dbus/dbushostconnector.h"
#include "protocol.h"
#include "variantcodec.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace fixture;
using host::HostError;
using host::Variant;

namespace {

// Fixture that gives each test its own temporary folder, its own bus and one connection to it, so
// the tests share no host, files or bus names. The body of a test starts m_host when it needs one,
// and then talks to it in two ways: through a DBusHostConnector, which is what is being tested, or
// through call() and introspect(), which send plain messages on the same connection and show what
// the host itself holds or answers.
class DBusLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs against a
        // missing folder or a dead bus.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bus.isRunning()) << m_bus.error().toStdString();
        m_connection = m_bus.connect();
        ASSERT_TRUE(m_connection.isConnected());
    }

    // Uses EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns the path. The file is flushed and closed when the QFile goes out of
    // scope, so the data is on disk before a host is told to read it.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Writes the two drawings most tests open and returns their folder, not a file. Tests depend
    // on the details: A1 holds one line with handle 10; B2 holds first the block insert with
    // handle 20, attributes REVNO "3" and REVBY "MI", then the line with handle 21. Changing the
    // order in B2 breaks the tests that address entity 0 as the insert and entity 1 as the plain
    // line.
    QString twoDrawings()
    {
        Drawing a{QStringLiteral("A1.dxf"), {0, 0}, {420, 297}, {line(QStringLiteral("10"))}};
        Drawing b{QStringLiteral("B2.dxf"), {0, 0}, {420, 297}, {}};
        b.entities = {insert(QStringLiteral("20"), QStringLiteral("REV"),
                             {{QStringLiteral("REVNO"), QStringLiteral("3")}, {QStringLiteral("REVBY"), QStringLiteral("MI")}}),
                      line(QStringLiteral("21"))};
        write(a.fileName, dxfText(a));
        write(b.fileName, dxfText(b));
        return m_dir.path();
    }

    // Blocks until the host answers and hands back errors as messages instead of throwing, so
    // callers check type() or errorName(). It goes around the connector: it neither sends the
    // writes the connector holds nor adds to its roundTrips().
    QDBusMessage call(const QString& path, const cadproto::Method& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), path,
                                                        QLatin1String(method.interface), QLatin1String(method.name));
        m.setArguments(args);
        return m_connection.call(m);
    }

    QString introspect(const QString& path)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), path,
                                                        QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                        QStringLiteral("Introspect"));
        return m_connection.call(m).arguments().value(0).toString();
    }

    // Members are destroyed in reverse order: the host first, then the connection, the bus, and
    // the folder last. Keep that order, so that nothing outlives what it depends on.
    QTemporaryDir m_dir;
    PrivateBus m_bus;
    // QDBusConnection has no default constructor; an empty name gives an unconnected placeholder
    // until SetUp assigns the real one.
    QDBusConnection m_connection{QString()};
    CadHostProcess m_host;
};

// Walks every entity of three generated drawings as a title block scan would, counts the interface
// calls by hand, and compares that count with the messages really sent.
TEST_F(DBusLink, AScanMakesAFewRoundTripsNotOnePerCall)
{
    ASSERT_TRUE(m_host.start(m_bus.address(), {QStringLiteral("--generate"), QStringLiteral("3x5000")}));
    host::DBusHostConnector connector(m_connection);
    const auto a = connector.attach();
    ASSERT_EQ(a.status, host::AttachStatus::Attached);
    // Taken after attach, so the trips needed for attaching are not counted against the scan.
    const qint64 before = connector.roundTrips();
    qint64 calls = 0;
    int titles = 0;
    auto docs = a.app->Documents();
    for (qint32 j = 0, n = docs->Count(); j < n; ++j) {
        auto doc = docs->Item(Variant(j));
        doc->GetVariable(QStringLiteral("DWGNAME"));
        doc->GetVariable(QStringLiteral("LIMMAX"));
        auto space = doc->ModelSpace();
        calls += 6;
        // The calls are added in the loop's increment, so entities left early by a continue still
        // count their Item and EntityName.
        for (qint32 k = 0, m = space->Count(); k < m; ++k, calls += 2) {
            auto entity = space->Item(Variant(k));
            if (entity->EntityName() != u"AcDbBlockReference")
                continue;
            auto ref = host::queryInterface<host::IAcadBlockReference>(entity);
            calls += 3;
            if (!ref->HasAttributes() || ref->Name() != u"TITLE")
                continue;
            const Variant attributes = ref->GetAttributes();
            for (const Variant& element : attributes.array().items) {
                auto att = host::queryInterface<host::IAcadAttributeReference>(element.object());
                // && binds before +=, so the whole condition adds 0 or 1. The total of 3 checked
                // below means one matching title attribute for each drawing, which also shows that
                // the batched data is right and not merely cheap.
                titles += att->TagString() == u"ZTITLE" && att->TextString().startsWith(u"Drawing ");
                calls += 3;
            }
        }
    }
    EXPECT_EQ(titles, 3);
    EXPECT_GT(calls, 15000);
    // Demands more than 500 calls for each round trip on average. With 30,000 calls, for example,
    // 59 trips pass (29,500) and 60 fail, as 30,000 is not less than 30,000.
    EXPECT_LT((connector.roundTrips() - before) * 500, calls) << connector.roundTrips() - before << " round trips";
}

// A listing visits its drawings in sheet order, not in the host's: every
// page of documents is fetched once, whatever the order of the visits.
TEST_F(DBusLink, DocumentsVisitedInAnyOrderFetchEachPageOnce)
{
    ASSERT_TRUE(m_host.start(m_bus.address(), {QStringLiteral("--generate"), QStringLiteral("1000x1")}));
    // order is a plain C string, so the loop wraps it in std::string before comparing; == on the
    // bare pointers would compare addresses.
    struct Case { const char* order; int pageSize; };
    for (const Case c : {Case{"backwards", 500}, Case{"strided", 500}, Case{"backwards", 100}, Case{"strided", 64}}) {
        SCOPED_TRACE(std::string(c.order) + " pages of " + std::to_string(c.pageSize));
        host::DBusLinkOptions options;
        options.documentPageSize = c.pageSize;
        // A new connector for each case starts with no pages held; a shared one could answer from
        // what the case before had fetched.
        host::DBusHostConnector connector(m_connection, options);
        const auto a = connector.attach();
        ASSERT_EQ(a.status, host::AttachStatus::Attached);
        auto docs = a.app->Documents();
        const qint32 n = docs->Count();
        ASSERT_EQ(n, 1000);
        QStringList names;
        // Read after Count(), so that only the trips for visiting the drawings are measured.
        const qint64 before = connector.roundTrips();
        for (qint32 k = 0; k < n; ++k) {
            // Backwards, or 0, 7, 14, ... modulo 1000 (7 and 1000 share no factor).
            const qint32 j = std::string(c.order) == "backwards" ? n - 1 - k : qint32((qint64(k) * 7) % n);
            names << docs->Item(Variant(j))->GetVariable(QStringLiteral("DWGNAME")).toText();
        }
        // Rounds up, as the last page may be partly filled: 1000 drawings in pages of 64 give 1063
        // / 64 = 16 pages, in pages of 500 give 2. The equality below also requires that DWGNAME
        // arrives with the page and costs no trip of its own.
        const qint64 pages = (n + c.pageSize - 1) / c.pageSize;
        EXPECT_EQ(connector.roundTrips() - before, pages);
        names.removeDuplicates();
        EXPECT_EQ(names.size(), n); // every visit got its own drawing
    }
}

// Follows a change to attribute texts from the link to the host. Setters and Update() are held
// back, a later call that needs the host sends them ahead of itself, and releasing the objects
// sends what is left.
TEST_F(DBusLink, WritesWaitForTheNextCallAndGoInOneRoundTrip)
{
    ASSERT_TRUE(m_host.start(m_bus.address(), {twoDrawings() + QStringLiteral("/B2.dxf")}));
    host::DBusHostConnector connector(m_connection);
    // Reads the first entity's attributes from the host's own model as "text/number of updates",
    // for example "3/0" for REVNO before any change. It must use call() and not the connector,
    // since a call through the connector would send the held writes and spoil what is being
    // observed.
    const auto revisionTexts = [this] {
        const QString json = call(cadproto::str(cadproto::kControlPath), cadproto::Control::ModelState)
                                 .arguments().value(0).toString();
        QStringList texts;
        const auto attributes = QJsonDocument::fromJson(json.toUtf8())[u"documents"][0][u"entities"][0][u"attributes"];
        for (const QJsonValue& a : attributes.toArray())
            texts << QStringLiteral("%1/%2").arg(a[u"text"].toString()).arg(a[u"updates"].toInt());
        return texts;
    };
    {
        const auto a = connector.attach();
        ASSERT_EQ(a.status, host::AttachStatus::Attached);
        auto docs = a.app->Documents();
        auto ref = host::queryInterface<host::IAcadBlockReference>(
            docs->Item(Variant(qint32(0)))->ModelSpace()->Item(Variant(qint32(0))));
        const Variant attributes = ref->GetAttributes();
        auto revNo = host::queryInterface<host::IAcadAttributeReference>(attributes.array().at(0).object());
        auto revBy = host::queryInterface<host::IAcadAttributeReference>(attributes.array().at(1).object());

        const qint64 before = connector.roundTrips();
        revNo->setTextString(QStringLiteral("4"));
        revNo->Update();
        revBy->setTextString(QStringLiteral("AB"));
        revBy->Update();
        EXPECT_EQ(revNo->TextString(), QStringLiteral("4")); // served back, not fetched
        // Two setters, two updates and one read have cost no message so far, and the host still
        // shows the old texts with no updates.
        EXPECT_EQ(connector.roundTrips(), before);
        EXPECT_EQ(revisionTexts(), (QStringList{QStringLiteral("3/0"), QStringLiteral("MI/0")}));

        EXPECT_EQ(docs->Count(), 1); // a call: the writes go first, in one round trip
        // One trip carries all four held operations and one is the Count() itself, hence two. The
        // revisionTexts() call in between is not counted.
        EXPECT_EQ(connector.roundTrips(), before + 2);
        EXPECT_EQ(revisionTexts(), (QStringList{QStringLiteral("4/1"), QStringLiteral("AB/1")}));

        // There is no Update() after this one, so at the end the text is "5" while the update
        // count stays at 1. The connector lives on outside the block: it is the release of the
        // objects at the closing brace that sends the write, not the end of the connector.
        revNo->setTextString(QStringLiteral("5"));
    }
    // Released without a flush: the link sends what it held.
    EXPECT_EQ(revisionTexts(), (QStringList{QStringLiteral("5/1"), QStringLiteral("AB/1")}));
}

TEST_F(DBusLink, AttachNeverStartsAHost)
{
    // A bus that could start one: the service file would leave a mark.
    QTemporaryDir services;
    // The shell command of the service file creates this file, so its existence tells whether the
    // bus tried to start the service.
    const QString mark = services.filePath(QStringLiteral("started"));
    QFile service(services.filePath(QStringLiteral("host.service")));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    // It fails after leaving the mark, so the bus gives up on it at once.
    service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"touch '%2'; exit 1\"\n")
                      .arg(QLatin1String(host::kHostProgId), mark)
                      .toUtf8());
    // Closing flushes the buffered text; the service file has to be complete before the bus below
    // is started on this folder.
    service.close();
    PrivateBus bus(services.path());
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    QDBusConnection connection = bus.connect();

    host::DBusHostConnector connector(connection);
    EXPECT_EQ(connector.attach().status, host::AttachStatus::NotRunning);
    EXPECT_FALSE(QFile::exists(mark));

    // The same bus does start it for a call that lets it: the mark is a fair witness.
    QDBusMessage starting = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), QStringLiteral("/Application"),
                                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // A D-Bus method call lets the bus start the named service unless the message says otherwise.
    // The call waits for the outcome, and as the script touches the mark before it exits, the mark
    // is there when the call returns.
    connection.call(starting);
    EXPECT_TRUE(QFile::exists(mark));
}

// SIGSTOP freezes the host without ending it, so it keeps its connection and its bus name. Calls
// then go unanswered rather than failing at once, and only the link's own timeout can end the
// wait.
TEST_F(DBusLink, AHungHostRaisesOnceTheTimeoutIsOver)
{
    ASSERT_TRUE(m_host.start(m_bus.address(), {twoDrawings() + QStringLiteral("/A1.dxf")}));
    host::DBusLinkOptions options;
    // Short, so that the test takes a fraction of a second.
    options.timeoutMs = 300;
    host::DBusHostConnector connector(m_connection, options);
    const auto a = connector.attach();
    ASSERT_EQ(a.status, host::AttachStatus::Attached);
    auto docs = a.app->Documents();
    ::kill(pid_t(m_host.pid()), SIGSTOP);
    try {
        docs->Count();
        // Reached only if Count() returned. ADD_FAILURE records the failure without leaving the
        // test, so SIGCONT below is still sent; a stopped process would not act on SIGTERM.
        ADD_FAILURE() << "a stopped host answered";
    } catch (const HostError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("応答しません"))) << e.message().toStdString();
    }
    ::kill(pid_t(m_host.pid()), SIGCONT);
    EXPECT_EQ(docs->Count(), 1); // and the link goes on once it answers again
}

// Both hosts take the same bus name one after the other, so the name alone cannot tell them apart.
// An object from the first must fail, not act on the second host's drawing.
TEST_F(DBusLink, AHostStartedAnewIsNotMistakenForTheOldOne)
{
    const QString dir = twoDrawings();
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf")}));
    host::DBusHostConnector connector(m_connection);
    auto old = connector.attach().app->ActiveDocument();
    // The first host has to be gone before the second starts, since a host refuses to run while
    // the name is taken.
    m_host.kill(m_connection);

    CadHostProcess second;
    ASSERT_TRUE(second.start(m_bus.address(), {dir + QStringLiteral("/B2.dxf")}));
    // SendCommand stands for calls with an effect: sent on to the new host, this would have saved
    // B2 in place of A1.
    EXPECT_THROW(old->SendCommand(QStringLiteral("_QSAVE\n")), HostError);
    // The same connector can attach again after the loss and then reaches the new host.
    const auto a = connector.attach();
    ASSERT_EQ(a.status, host::AttachStatus::Attached);
    EXPECT_EQ(a.app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("B2.dxf"));
}

TEST_F(DBusLink, ASecondHostOnTheSameBusRefusesToStart)
{
    ASSERT_TRUE(m_host.start(m_bus.address(), {}));
    CadHostProcess second;
    // Exit code 3 sets the refusal apart from a crash or an ordinary end; the message on the error
    // output has to name the reason as well.
    EXPECT_EQ(second.runToEnd(m_bus.address(), {}), 3) << "refused, not crashed";
    EXPECT_TRUE(second.errorOutput().contains(QStringLiteral("already owns BricscadApp.AcadApplication")))
        << second.errorOutput().toStdString();
    host::DBusHostConnector connector(m_connection);
    EXPECT_EQ(connector.attach().status, host::AttachStatus::Attached); // the first one serves on
}

TEST_F(DBusLink, AnUnreadableDrawingIsNamedAndTheOthersAreServed)
{
    const QString dir = twoDrawings();
    // DXF is made of pairs of lines, a group code and then its value. This file stops after the
    // code 5, so the value is missing and reading must fail.
    const QString broken = write(QStringLiteral("broken.dxf"), "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n");
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf"), broken}));
    host::DBusHostConnector connector(m_connection);
    const auto a = connector.attach();
    ASSERT_EQ(a.status, host::AttachStatus::Attached);
    EXPECT_EQ(a.app->Documents()->Count(), 1);
    // Stopping the host before its error output is examined means that all it had to say has been
    // written.
    EXPECT_EQ(m_host.stop(), 0); // SIGTERM ends it cleanly
    EXPECT_TRUE(m_host.errorOutput().contains(broken)) << m_host.errorOutput().toStdString();
    // The comparison is case-sensitive, so the entity name LINE in the file would not satisfy it.
    EXPECT_TRUE(m_host.errorOutput().contains(QStringLiteral("line"))) << m_host.errorOutput().toStdString();
}

// Uses the control interface, which stands for the user at the host, and then checks through the
// link that the drawing opened there is visible and has become the active one.
TEST_F(DBusLink, ThePersonAtTheHostOpensAndListsDrawings)
{
    const QString dir = twoDrawings();
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf")}));
    const QDBusMessage opened = call(cadproto::str(cadproto::kControlPath), cadproto::Control::OpenDrawing,
                                     {dir + QStringLiteral("/B2.dxf")});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(opened.arguments().value(0).toInt(), 2); // A1 is drawing 1

    // A failed open is an error reply with the file's name in it. The count of 2 further down
    // shows that it left no entry behind.
    const QDBusMessage missing = call(cadproto::str(cadproto::kControlPath), cadproto::Control::OpenDrawing,
                                      {dir + QStringLiteral("/none.dxf")});
    EXPECT_EQ(missing.errorName(), QLatin1String(cadproto::kErrorName));
    EXPECT_TRUE(missing.errorMessage().contains(QStringLiteral("none.dxf"))) << missing.errorMessage().toStdString();

    host::DBusHostConnector connector(m_connection);
    auto app = connector.attach().app;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Documents()->Count(), 2);
    EXPECT_EQ(app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("B2.dxf"));
    const QDBusMessage list = call(cadproto::str(cadproto::kControlPath), cadproto::Control::ListDrawings);
    // An array of structures, each with an unsigned 64-bit number, two strings and a boolean. Only
    // this shape is checked, not the values.
    EXPECT_EQ(list.signature(), QStringLiteral("a(tssb)"));
}

TEST_F(DBusLink, OpenDrawingRefusesWhatIsNoRegularFileAtOnce)
{
    const QString dir = twoDrawings();
    const QString fifo = QDir(dir).filePath(QStringLiteral("pipe.dxf"));
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here,
    // so a host that simply opened it would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf")}));
    struct Case {
        QString path;
        const char* says;
    };
    // A FIFO would block the reader, /dev/zero would grow it without end.
    const Case cases[] = {{fifo, "not a regular file"},
                          {QStringLiteral("/dev/zero"), "not a regular file"},
                          {dir, "folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QDBusMessage refused = call(cadproto::str(cadproto::kControlPath), cadproto::Control::OpenDrawing,
                                          {c.path});
        // The refusal must come as the host's own error, with the path and the reason in the text.
        // A timeout, reported by the bus library under another name, would fail here.
        EXPECT_EQ(refused.errorName(), QLatin1String(cadproto::kErrorName));
        EXPECT_TRUE(refused.errorMessage().contains(c.path)) << refused.errorMessage().toStdString();
        EXPECT_TRUE(refused.errorMessage().contains(QLatin1String(c.says))) << refused.errorMessage().toStdString();
    }
    // Still serving, with the one drawing it had.
    host::DBusHostConnector connector(m_connection);
    auto app = connector.attach().app;
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Documents()->Count(), 1);
}

TEST_F(DBusLink, ADrawingClosedWhileHeldAnswersClosedFromASmallRecord)
{
    const QString dir = twoDrawings();
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf"), dir + QStringLiteral("/B2.dxf")}));
    host::DBusHostConnector connector(m_connection);
    auto app = connector.attach().app;
    ASSERT_TRUE(app);
    // Item() counts from 0, so this is B2, the second drawing; CloseDrawing below takes the
    // drawing's number, which counts from 1, hence 2 for the same drawing.
    auto doc = app->Documents()->Item(host::Variant(qint32(1)));
    const QDBusMessage closed = call(cadproto::str(cadproto::kControlPath), cadproto::Control::CloseDrawing,
                                     {qint32(2)});
    ASSERT_EQ(closed.type(), QDBusMessage::ReplyMessage) << closed.errorMessage().toStdString();
    EXPECT_THROW(doc->ModelSpace()->Count(), host::HostError);
    EXPECT_THROW(doc->Activate(), host::HostError);
    // The count follows the close, although this link had already fetched a document while there
    // were two.
    EXPECT_EQ(app->Documents()->Count(), 1);
}

// Checks that the introspection data depends on the object: in B2, entity 0 is the insert and
// offers BlockReference and an Attributes child, while entity 1 is a line and offers neither.
TEST_F(DBusLink, IntrospectionTellsWhatEachObjectAnswers)
{
    const QString dir = twoDrawings();
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/A1.dxf"), dir + QStringLiteral("/B2.dxf")}));
    const QString application = introspect(QStringLiteral("/Application"));
    EXPECT_TRUE(application.contains(QStringLiteral("<interface name=\"com.tarnwick.CadHost.Application\">")));
    EXPECT_TRUE(application.contains(QStringLiteral("<method name=\"ZoomWindow\">")));
    EXPECT_TRUE(introspect(QStringLiteral("/Documents")).contains(QStringLiteral("<node name=\"2\"/>")));
    const QString insert = introspect(QStringLiteral("/Documents/2/Entities/0"));
    const QString plain = introspect(QStringLiteral("/Documents/2/Entities/1"));
    EXPECT_TRUE(insert.contains(QStringLiteral("com.tarnwick.CadHost.BlockReference")));
    EXPECT_TRUE(insert.contains(QStringLiteral("<node name=\"Attributes\"/>")));
    EXPECT_FALSE(plain.contains(QStringLiteral("com.tarnwick.CadHost.BlockReference")));
    EXPECT_TRUE(plain.contains(QStringLiteral("com.tarnwick.CadHost.Entity")));

    // A refused interface is no interface: its calls are refused too.
    const QDBusMessage refused =
        call(QStringLiteral("/Documents/2/Entities/1"), cadproto::BlockReference::Name);
    // The standard D-Bus error name, so general tools understand the refusal as well.
    EXPECT_EQ(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"));
}

// Fixes the types on the wire, which both ends must agree on. The fault option makes the attribute
// array of the insert with handle 20 in B2.dxf start at index 1 instead of 0, so that a lost lower
// bound would show.
TEST_F(DBusLink, VariantsTakeTheirDocumentedWireForm)
{
    const QString dir = twoDrawings();
    ASSERT_TRUE(m_host.start(m_bus.address(), {dir + QStringLiteral("/B2.dxf"), QStringLiteral("--fault"),
                                               QStringLiteral("attributes-lower-bound=B2.dxf:20:1")}));
    // Stands in for the resolver that turns object paths into objects. It checks that each path
    // lies below the insert's attributes and returns null, as this test needs no live objects.
    const auto pathsOnly = [](const QString& path) -> host::ObjectRef {
        EXPECT_TRUE(path.startsWith(QStringLiteral("/Documents/1/Entities/0/Attributes/"))) << path.toStdString();
        return nullptr;
    };
    struct Case
    {
        QString path;
        cadproto::Method method;
        QVariantList args;
        QString wire; // the signature inside the answer's variant
    };
    // Four shapes: text as a string, a point as an array of doubles, an empty value as a byte, and
    // an array as a structure of its lower bound and a list of variants.
    const Case cases[] = {
        {QStringLiteral("/Documents/1"), cadproto::Document::GetVariable, {QStringLiteral("DWGNAME")}, QStringLiteral("s")},
        {QStringLiteral("/Documents/1"), cadproto::Document::GetVariable, {QStringLiteral("LIMMAX")}, QStringLiteral("ad")},
        {QStringLiteral("/Documents/1"), cadproto::Document::GetVariable, {QStringLiteral("CLAYER")}, QStringLiteral("y")},
        {QStringLiteral("/Documents/1/Entities/0"), cadproto::BlockReference::GetAttributes, {}, QStringLiteral("(iav)")},
    };
    for (const Case& c : cases) {
        const QDBusMessage reply = call(c.path, c.method, c.args);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QVariant inner = qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
        // Qt leaves arrays and structures it has no ready type for as an unread QDBusArgument,
        // which knows its own signature. Simple values arrive converted, so their signature is
        // looked up from the Qt type.
        const QString wire = inner.metaType() == QMetaType::fromType<QDBusArgument>()
            ? qvariant_cast<QDBusArgument>(inner).currentSignature()
            : QString::fromLatin1(QDBusMetaType::typeToSignature(inner.metaType()));
        EXPECT_EQ(wire, c.wire) << c.path.toStdString();
    }
    const Variant attributes = cadproto::decodeVariant(
        call(QStringLiteral("/Documents/1/Entities/0"), cadproto::BlockReference::GetAttributes).arguments().value(0),
        pathsOnly);
    EXPECT_EQ(attributes.array().lowerBound, 1);
    EXPECT_EQ(attributes.array().items.size(), 2u);
    // The byte sent for CLAYER must come back as Empty and not as the number it carries.
    EXPECT_EQ(cadproto::decodeVariant(call(QStringLiteral("/Documents/1"), cadproto::Document::GetVariable,
                                           {QStringLiteral("CLAYER")})
                                          .arguments()
                                          .value(0),
                                      pathsOnly)
                  .kind(),
              Variant::Kind::Empty);
}

} // namespace
