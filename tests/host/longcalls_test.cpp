// cadhost while a plot or a save runs: it answers every other call, the
// link waits for a working host as long as it takes yet finds a gone or
// frozen one within its timeout, and SIGTERM stops it at once with every
// drawing file as it was. A --fault holds each job until the test lets it
// go, so "while it runs" needs no timing.

#include "backends.h"
#include "privatebus.h"

#include "dxfreader.h"
#include "host/dbus/dbushostconnector.h"
#include "host/dbus/link.h"
#include "pagetypes.h"
#include "protocol.h"
#include "variantcodec.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <thread>

using namespace fixture;
using host::HostError;
using host::Variant;

namespace {

constexpr int kNoTimeout = std::numeric_limits<int>::max();

QString plotText()
{
    const QStringList answers = {QStringLiteral("PLOT"), QStringLiteral("Y"), QStringLiteral("model"),
                                 QStringLiteral("PDF"), QStringLiteral("A3"), QStringLiteral("M"),
                                 QStringLiteral("L"), QStringLiteral("N"), QStringLiteral("L"),
                                 QStringLiteral("1:1"), QStringLiteral("C"), QStringLiteral("Y"),
                                 QStringLiteral("monochrome.ctb"), QStringLiteral("Y"), QStringLiteral("A"),
                                 QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("Y")};
    return answers.join(u'\r') + u'\r';
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The long calls, as a test sends them.
struct LongCall
{
    const char* what;
    QString path;
    cadproto::Method method;
    QVariantList args;
    QString activity; // Control.Status meanwhile
};

QList<LongCall> longCalls()
{
    return {
        {"a PLOT", QStringLiteral("/Documents/1"), cadproto::Document::SendCommand, {plotText()},
         QStringLiteral("plotting A1.dxf")},
        {"a QSAVE", QStringLiteral("/Documents/1"), cadproto::Document::SendCommand, {QStringLiteral("QSAVE\r")},
         QStringLiteral("saving A1.dxf")},
        {"PlotToDevice", QStringLiteral("/Documents/1/Plot"), cadproto::Plot::PlotToDevice,
         {QVariant::fromValue(QDBusVariant(QStringLiteral("PDF")))}, QStringLiteral("plotting A1.dxf")},
        {"Control.Save", QStringLiteral("/Control"), cadproto::Control::Save, {qint32(1)},
         QStringLiteral("saving A1.dxf")},
    };
}

// Whether an answer says the work was carried out.
bool reportedDone(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    if (reply.signature() == QLatin1String(cadproto::Document::SendCommand.out)) {
        cadproto::registerTypes();
        const auto results = qdbus_cast<QList<cadproto::CommandResultEntry>>(reply.arguments().value(0));
        return std::any_of(results.cbegin(), results.cend(), [](const auto& r) { return r.done; });
    }
    if (reply.signature() == QLatin1String(cadproto::Plot::PlotToDevice.out))
        return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    return true; // Control.Save answers nothing but that it saved
}

class LongCalls : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bus.isRunning()) << m_bus.error().toStdString();
        m_connection = m_bus.connect();
        Drawing a1{QStringLiteral("A1.dxf"), {0, 0}, {420, 297}, {}};
        a1.entities = {line(QStringLiteral("10")),
                       insert(QStringLiteral("11"), QStringLiteral("TITLE"),
                              {{QStringLiteral("ZTITLE"), QStringLiteral("First floor")}})};
        QFile file(drawing());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dxfText(a1));
    }

    QString drawing() const { return m_dir.filePath(QStringLiteral("A1.dxf")); }
    QString holdFile() const { return m_dir.filePath(QStringLiteral("go")); }
    void letWorkGo() { QFile(holdFile()).open(QIODevice::WriteOnly); }

    // Runs call(doc) on the active document of a host started as above,
    // through a link whose timeout is shorter than the held work: the work
    // is let go only after the call and three Status calls, each an
    // interval apart. A HostError from call is a failure.
    template <class Call>
    void callAWorkingHostPastTheLinkTimeout(Call&& call)
    {
        startHost();
        host::DBusLinkOptions options;
        options.timeoutMs = 300;
        options.statusIntervalMs = 300;
        host::DBusHostConnector connector(m_connection, options);
        const auto a = connector.attach();
        ASSERT_EQ(a.status, host::AttachStatus::Attached);
        auto doc = a.app->ActiveDocument();
        const qint64 before = connector.roundTrips();
        std::thread release([&] {
            while (connector.roundTrips() < before + 4)
                std::this_thread::yield();
            letWorkGo();
        });
        try {
            call(doc);
        } catch (const HostError& e) {
            ADD_FAILURE() << e.message().toStdString();
            letWorkGo();
        }
        release.join();
    }

    // cadhost serving A1 with a plot folder and a configuration to plot,
    // its every plot and save held until letWorkGo().
    void startHost(const QStringList& moreFaults = {})
    {
        QStringList args = {drawing(), QStringLiteral("--plot-dir"), m_dir.path(), QStringLiteral("--fault"),
                            QStringLiteral("hold-work=") + holdFile()};
        for (const QString& fault : moreFaults)
            args << QStringLiteral("--fault") << fault;
        ASSERT_TRUE(m_host.start(m_bus.address(), args)) << m_host.errorOutput().toStdString();
        QDBusMessage add = message(QStringLiteral("/Documents/1/PlotConfigurations"), cadproto::PlotConfigurations::Add,
                                   {QStringLiteral("TEST"), QVariant::fromValue(QDBusVariant(qint32(0)))});
        ASSERT_EQ(m_connection.call(add).type(), QDBusMessage::ReplyMessage);
        for (const auto& [method, value] : {std::pair{cadproto::PlotConfiguration::SetConfigName, QStringLiteral("PDF")},
                                            std::pair{cadproto::PlotConfiguration::SetCanonicalMediaName,
                                                      QStringLiteral("A3")}})
            ASSERT_EQ(m_connection.call(message(QStringLiteral("/Documents/1/PlotConfigurations/0"), method, {value}))
                          .type(),
                      QDBusMessage::ReplyMessage);
    }

    QDBusMessage message(const QString& path, const cadproto::Method& method, const QVariantList& args = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId), path,
                                                        QLatin1String(method.interface), QLatin1String(method.name));
        m.setArguments(args);
        return m;
    }

    // Sent without waiting; answered when the host is done with it.
    QDBusPendingCall send(const LongCall& c)
    {
        return m_connection.asyncCall(message(c.path, c.method, c.args), kNoTimeout);
    }

    // Control.Status on the given connection: (busy, activity).
    std::pair<bool, QString> status(QDBusConnection& connection)
    {
        const QDBusMessage reply = connection.call(message(QStringLiteral("/Control"), cadproto::Control::Status));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return {reply.arguments().value(0).toBool(), reply.arguments().value(1).toString()};
    }

    QJsonObject state()
    {
        const QDBusMessage reply = m_connection.call(message(QStringLiteral("/Control"), cadproto::Control::ModelState));
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
    }

    void writeTitle(const QString& text)
    {
        const QDBusMessage reply = m_connection.call(
            message(cadproto::attributePath(1, 1, 0), cadproto::AttributeReference::SetTextString, {text}));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    QDBusConnection m_connection{QString()};
    CadHostProcess m_host;
};

TEST_F(LongCalls, EveryOtherCallIsAnsweredWhileAPlotOrSaveRuns)
{
    for (const LongCall& c : longCalls()) {
        SCOPED_TRACE(c.what);
        QFile::remove(holdFile());
        startHost();
        writeTitle(QStringLiteral("Second floor"));
        const QDBusPendingCall pending = send(c);
        // The host takes the calls of one connection in order: the job is
        // under way when Status is asked.
        EXPECT_EQ(status(m_connection), std::pair(true, c.activity));

        host::DBusLinkOptions options;
        options.timeoutMs = 2000;
        host::DBusHostConnector connector(m_connection, options);
        const auto a = connector.attach();
        ASSERT_EQ(a.status, host::AttachStatus::Attached);
        EXPECT_EQ(a.app->Documents()->Count(), 1);
        EXPECT_EQ(a.app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("A1.dxf"));
        EXPECT_EQ(state()[u"documents"][0][u"entities"][1][u"attributes"][0][u"text"].toString(),
                  QStringLiteral("Second floor"));
        EXPECT_FALSE(pending.isFinished());

        letWorkGo();
        QDBusPendingCall(pending).waitForFinished();
        const QDBusMessage reply = pending.reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(reportedDone(reply));
        EXPECT_EQ(status(m_connection), std::pair(false, QString()));
        EXPECT_EQ(m_host.stop(), 0);
    }
}

TEST_F(LongCalls, TextsForOneDrawingRunInTheOrderSent)
{
    startHost();
    const QDBusPendingCall first = send(longCalls()[0]);  // a PLOT
    const QDBusPendingCall second = send(longCalls()[1]); // a QSAVE, behind it
    EXPECT_EQ(status(m_connection), std::pair(true, QStringLiteral("plotting A1.dxf")));
    letWorkGo();
    QDBusPendingCall(second).waitForFinished();
    EXPECT_TRUE(first.isFinished()) << "answered first";
    ASSERT_EQ(first.reply().type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(second.reply().type(), QDBusMessage::ReplyMessage);
    QStringList ends;
    for (const QJsonValue& line : state()[u"commandLog"].toArray()) {
        const QString text = line[u"text"].toString();
        if (text.contains(QStringLiteral("Plot sent")) || text.contains(QStringLiteral("Saved")))
            ends << text;
    }
    ASSERT_EQ(ends.size(), 2);
    EXPECT_TRUE(ends[0].contains(QStringLiteral("Plot sent"))) << ends.join(u'\n').toStdString();
}

// A preview and the extents build and walk the drawing's geometry: on the
// worker, like plots, so the service answers every other call meanwhile.
TEST_F(LongCalls, PreviewsAndExtentsRunOnTheWorkerWhileOtherCallsAreAnswered)
{
    startHost();
    const QDBusPendingCall preview = m_connection.asyncCall(
        message(QStringLiteral("/Documents/1"), cadproto::Document::Preview,
                {QStringLiteral("PDF"), QStringLiteral("A3"), QString(), 1.0, 64, 64, QString()}),
        kNoTimeout);
    const QDBusPendingCall extmin = m_connection.asyncCall(
        message(QStringLiteral("/Documents/1"), cadproto::Document::GetVariable, {QStringLiteral("EXTMIN")}),
        kNoTimeout);
    const QDBusPendingCall page = m_connection.asyncCall(
        message(QStringLiteral("/Documents"), cadproto::Documents::Page,
                {qint32(0), qint32(10), QStringList{QStringLiteral("DWGNAME"), QStringLiteral("EXTMAX")}}),
        kNoTimeout);
    EXPECT_EQ(status(m_connection), std::pair(true, QStringLiteral("previewing A1.dxf (2 more waiting)")));
    // Held on the worker, and the others answer.
    const QDBusMessage name = m_connection.call(
        message(QStringLiteral("/Documents/1"), cadproto::Document::GetVariable, {QStringLiteral("DWGNAME")}));
    ASSERT_EQ(name.type(), QDBusMessage::ReplyMessage) << name.errorMessage().toStdString();
    EXPECT_EQ(qvariant_cast<QDBusVariant>(name.arguments().value(0)).variant().toString(), QStringLiteral("A1.dxf"));
    const QDBusMessage list = m_connection.call(message(QStringLiteral("/Control"), cadproto::Control::ListDrawings));
    EXPECT_EQ(list.type(), QDBusMessage::ReplyMessage) << list.errorMessage().toStdString();
    EXPECT_FALSE(preview.isFinished());
    EXPECT_FALSE(extmin.isFinished());
    EXPECT_FALSE(page.isFinished());

    letWorkGo();
    QDBusPendingCall(preview).waitForFinished();
    ASSERT_EQ(preview.reply().type(), QDBusMessage::ReplyMessage) << preview.reply().errorMessage().toStdString();
    EXPECT_TRUE(preview.reply().arguments().value(0).toByteArray().startsWith("\x89PNG"));
    QDBusPendingCall(extmin).waitForFinished();
    ASSERT_EQ(extmin.reply().type(), QDBusMessage::ReplyMessage) << extmin.reply().errorMessage().toStdString();
    const Variant point = cadproto::decodeVariant(extmin.reply().arguments().value(0), [](const QString&) {
        return host::ObjectRef();
    });
    ASSERT_EQ(point.array().items.size(), 2u); // a point (the fixture draws nothing: 1e20, 1e20)
    EXPECT_EQ(point.array().items[0].kind(), Variant::Kind::Double);
    QDBusPendingCall(page).waitForFinished();
    ASSERT_EQ(page.reply().type(), QDBusMessage::ReplyMessage) << page.reply().errorMessage().toStdString();
    cadproto::registerTypes();
    const auto entries = qdbus_cast<QList<cadproto::DocumentEntry>>(page.reply().arguments().value(1));
    ASSERT_EQ(entries.size(), 1);
    ASSERT_EQ(entries[0].variables.size(), 2);
    EXPECT_EQ(entries[0].variables[0].value.variant().toString(), QStringLiteral("A1.dxf"));
    ASSERT_TRUE(entries[0].variables[1].ok) << entries[0].variables[1].error.toStdString();
    EXPECT_EQ(cadproto::decodeVariant(entries[0].variables[1].value.variant(), [](const QString&) {
                  return host::ObjectRef();
              }).array().items.size(), 2u);
}

// The link waits for a preview and for the extents as for a plot: beyond
// its timeout, as long as the host says it works.
TEST_F(LongCalls, TheLinkWaitsForAPreviewAndTheExtentsOfAWorkingHost)
{
    QByteArray png;
    Variant extmax;
    ASSERT_NO_FATAL_FAILURE(callAWorkingHostPastTheLinkTimeout([&](auto& doc) {
        png = doc->Preview(QStringLiteral("PDF"), QStringLiteral("A3"), QString(), 1.0, 64, 64);
        extmax = doc->GetVariable(QStringLiteral("EXTMAX"));
    }));
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(extmax.kind(), Variant::Kind::Array);
}

// The link's SendCommand outlasts its own timeout for a host that says it is
// working: the job is let go only after the link asked Status three times.
TEST_F(LongCalls, TheLinkWaitsForAWorkingHostBeyondItsTimeout)
{
    host::CommandOutcome outcome;
    ASSERT_NO_FATAL_FAILURE(callAWorkingHostPastTheLinkTimeout(
        [&](auto& doc) { outcome = doc->SendCommand(QStringLiteral("_QSAVE\r")); }));
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("_QSAVE"));
    EXPECT_TRUE(outcome.results[0].done) << outcome.results[0].message.toStdString();
}

TEST_F(LongCalls, AHostKilledOrStoppedDuringALongCallIsReported)
{
    struct Case
    {
        const char* what;
        int signal;
        const char* says;
    };
    for (const Case& c : {Case{"killed", SIGKILL, "接続が失われました"}, Case{"stopped", SIGSTOP, "応答しません"}}) {
        SCOPED_TRACE(c.what);
        startHost();
        host::DBusLinkOptions options;
        options.timeoutMs = 300;
        options.statusIntervalMs = 100;
        host::DBusHostConnector connector(m_connection, options);
        auto doc = connector.attach().app->ActiveDocument();
        QDBusConnection watcher = m_bus.connect();
        std::thread signal([&] {
            while (!status(watcher).first)
                ;
            ::kill(pid_t(m_host.pid()), c.signal);
        });
        try {
            doc->SendCommand(plotText());
            ADD_FAILURE() << "answered";
        } catch (const HostError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
        signal.join();
        ::kill(pid_t(m_host.pid()), SIGCONT);
        m_host.kill(m_connection);
    }
}

TEST_F(LongCalls, SigtermDuringAPlotOrSaveEndsTheHostAndLeavesTheDrawingAsItWas)
{
    for (const LongCall& c : longCalls()) {
        SCOPED_TRACE(c.what);
        startHost();
        writeTitle(QStringLiteral("Second floor")); // a save would change the file
        const QByteArray before = bytesOf(drawing());
        const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        const QDBusPendingCall pending = send(c);
        ASSERT_TRUE(status(m_connection).first);

        EXPECT_EQ(m_host.stop(), 0) << m_host.errorOutput().toStdString();
        QDBusPendingCall(pending).waitForFinished();
        EXPECT_FALSE(reportedDone(pending.reply())) << pending.reply().errorMessage().toStdString();
        EXPECT_EQ(bytesOf(drawing()), before);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), files) << "no .bak, PDF or temporary file";
        waitUntilHostNameIsFree(m_connection);
    }
}

// A quit that comes once a save has replaced its file (after the save's last
// look at the cancel flag) cannot undo it: the answer says saved. The host is
// held between the save's work and its answer until it is told to quit.
TEST_F(LongCalls, SigtermAfterASaveReplacedTheFileAnswersSaved)
{
    for (const LongCall& c : {longCalls()[1], longCalls()[3]}) {
        SCOPED_TRACE(c.what);
        startHost({QStringLiteral("hold-after-work=") + m_dir.filePath(QStringLiteral("never"))});
        writeTitle(QStringLiteral("Second floor"));
        const QByteArray before = bytesOf(drawing());
        letWorkGo();
        const QDBusPendingCall pending = send(c);
        // Bounded by the host's work, not by a time budget.
        QDeadlineTimer deadline(60000);
        while (bytesOf(drawing()) == before && !deadline.hasExpired())
            QThread::msleep(5);
        ASSERT_NE(bytesOf(drawing()), before) << "the save did not replace the file";
        ASSERT_TRUE(status(m_connection).first) << "the save is still being answered";

        EXPECT_EQ(m_host.stop(), 0) << m_host.errorOutput().toStdString();
        QDBusPendingCall(pending).waitForFinished();
        EXPECT_TRUE(reportedDone(pending.reply())) << pending.reply().errorMessage().toStdString();
        EXPECT_EQ(readDxfFile(drawing()).modelSpace[1].attribs[0].text, QStringLiteral("Second floor"));
        EXPECT_EQ(bytesOf(m_dir.filePath(QStringLiteral("A1.bak"))), before);
        waitUntilHostNameIsFree(m_connection);
        // The next case starts from the drawing as it was.
        QFile::remove(m_dir.filePath(QStringLiteral("A1.bak")));
        QFile file(drawing());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
}

// A drawing closed at the host while its save runs: the save that was under
// way ends and says so; a text sent after it for that drawing is refused.
TEST_F(LongCalls, ADrawingClosedWhileItsSaveRunsStillGetsItsAnswers)
{
    startHost();
    writeTitle(QStringLiteral("Second floor"));
    const QDBusPendingCall save = send(longCalls()[1]); // a QSAVE
    const QDBusPendingCall next = send(longCalls()[0]); // a PLOT, waiting behind it
    ASSERT_TRUE(status(m_connection).first);
    const QDBusMessage closed = m_connection.call(message(QStringLiteral("/Control"), cadproto::Control::CloseDrawing,
                                                          {qint32(1)}));
    ASSERT_EQ(closed.type(), QDBusMessage::ReplyMessage) << closed.errorMessage().toStdString();
    letWorkGo();
    QDBusPendingCall(next).waitForFinished();
    ASSERT_TRUE(save.isFinished());
    ASSERT_EQ(save.reply().type(), QDBusMessage::ReplyMessage) << save.reply().errorMessage().toStdString();
    cadproto::registerTypes();
    const auto results = qdbus_cast<QList<cadproto::CommandResultEntry>>(save.reply().arguments().value(0));
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].done) << "the file was written before the drawing closed";
    EXPECT_EQ(readDxfFile(drawing()).modelSpace[1].attribs[0].text, QStringLiteral("Second floor"));
    EXPECT_EQ(next.reply().type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(next.reply().errorMessage().contains(QStringLiteral("閉じられています")))
        << next.reply().errorMessage().toStdString();
    EXPECT_EQ(status(m_connection), std::pair(false, QString()));
}

// Qt finishes a large PDF page without looking at the cancel flag; the host
// quits all the same, and the plot it drops writes nothing.
TEST_F(LongCalls, SigtermEndsTheHostEvenWhenThePlotDoesNotStop)
{
    startHost({QStringLiteral("deaf-plots")});
    const QByteArray before = bytesOf(drawing());
    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QDBusPendingCall pending = send(longCalls()[0]);
    ASSERT_TRUE(status(m_connection).first);
    EXPECT_EQ(m_host.stop(), 0) << m_host.errorOutput().toStdString();
    QDBusPendingCall(pending).waitForFinished();
    EXPECT_FALSE(reportedDone(pending.reply()));
    EXPECT_EQ(bytesOf(drawing()), before);
    letWorkGo(); // were the plot still going, it would write now
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), files + QStringList{QStringLiteral("go")});
}

// A save writes the values as they were when it started; a value written
// while it runs waits for the next save.
TEST_F(LongCalls, AWriteWhileASaveRunsIsKeptForTheNextSave)
{
    startHost();
    writeTitle(QStringLiteral("Second floor"));
    const QDBusPendingCall save = send(longCalls()[3]);
    ASSERT_TRUE(status(m_connection).first);
    writeTitle(QStringLiteral("Third floor"));
    letWorkGo();
    QDBusPendingCall(save).waitForFinished();
    ASSERT_EQ(save.reply().type(), QDBusMessage::ReplyMessage) << save.reply().errorMessage().toStdString();
    EXPECT_EQ(readDxfFile(drawing()).modelSpace[1].attribs[0].text, QStringLiteral("Second floor"));
    EXPECT_EQ(state()[u"documents"][0][u"entities"][1][u"attributes"][0][u"text"].toString(),
              QStringLiteral("Third floor"));

    const QDBusPendingCall again = send(longCalls()[3]);
    QDBusPendingCall(again).waitForFinished();
    ASSERT_EQ(again.reply().type(), QDBusMessage::ReplyMessage) << again.reply().errorMessage().toStdString();
    EXPECT_EQ(readDxfFile(drawing()).modelSpace[1].attribs[0].text, QStringLiteral("Third floor"));
}

} // namespace

namespace {

// The host goes with its bus: a session that ends takes its host along
// instead of leaving it running with nobody to serve.
TEST(HostLifetime, TheHostEndsWhenItsBusGoes)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
    CadHostProcess cadhost;
    ASSERT_TRUE(cadhost.start(bus.address(), {})) << cadhost.errorOutput().toStdString();
    bus.stop();
    // Bounded by the wait, not slept: the host notices within a second.
    ASSERT_TRUE(cadhost.process().waitForFinished(10000)) << "the host outlived its bus";
    EXPECT_EQ(cadhost.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cadhost.process().exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(cadhost.process().readAllStandardError()).contains(u"the bus went away"))
        << cadhost.errorOutput().toStdString();
}

} // namespace
