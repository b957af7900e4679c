// The COM link against cadhost's server objects in a second process: the
// test server serves testmodel.cpp's drawings; what the link reads must be
// what the same model gives in-process.

#include "serverprocess.h"
#include "testmodel.h"

#include "cadhost/model/inprocess.h"
#include "host/com/comhostconnector.h"
#include "host/com/comobjects.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using host::AttachStatus;
using host::HostError;
using host::Variant;

namespace {

// Shape, lower bound, element kinds and texts all go into the text, so two values give the same
// string only if they agree in each of these. Two reals with lower bound 0 come out as "[0|
// 2:-10.5, 2:0]", the 2 being the number of the kind.
QString arrayText(const Variant& v)
{
    if (!v.isArray())
        return QStringLiteral("(%1)").arg(v.toText());
    QStringList items;
    // The kind stands beside the text because an integer 0 and a real 0 could read alike; a link
    // that changed an element's type would otherwise go unnoticed.
    for (const Variant& item : v.array().items)
        items << QStringLiteral("%1:%2").arg(int(item.kind())).arg(item.toText());
    return QStringLiteral("[%1| %2]").arg(v.array().lowerBound).arg(items.join(QStringLiteral(", ")));
}

// What an acquisition reads, in its order, as one text.
QString acquisitionDump(host::IAcadApplication& app)
{
    // Lines are collected in the order of the calls, so a mismatch between two dumps points to the
    // first call that answered differently.
    QStringList out;
    out << QStringLiteral("active %1").arg(app.ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText());
    const auto docs = app.Documents();
    const qint32 n = docs->Count();
    for (qint32 i = 0; i < n; ++i) {
        const auto doc = docs->Item(Variant(i));
        out << doc->GetVariable(QStringLiteral("DWGPREFIX")).toText() + doc->GetVariable(QStringLiteral("DWGNAME")).toText();
        for (const char* name : {"LIMMIN", "LIMMAX"})
            out << QLatin1String(name) + u'=' + arrayText(doc->GetVariable(QLatin1String(name)));
        const auto space = doc->ModelSpace();
        const qint32 count = space->Count();
        for (qint32 e = 0; e < count; ++e) {
            const auto entity = space->Item(Variant(e));
            const QString kind = entity->EntityName();
            // Entities that are no block references leave just this class name in the dump; the
            // block members below are not asked of them.
            out << kind;
            if (kind != u"AcDbBlockReference")
                continue;
            const auto block = host::queryInterface<host::IAcadBlockReference>(entity);
            out << block->Name() + (block->HasAttributes() ? QStringLiteral(" with attributes") : QString());
            // Attributes are fetched only from a block that reports some, so the code below can
            // count on an array with a lower bound.
            if (!block->HasAttributes())
                continue;
            const Variant attributes = block->GetAttributes();
            // The lower bound is part of the dump because an automation array need not begin at 0;
            // the test model's attribute arrays begin at 1.
            out << QStringLiteral("from %1").arg(attributes.array().lowerBound);
            for (const Variant& a : attributes.array().items) {
                const auto attribute = host::queryInterface<host::IAcadAttributeReference>(a.object());
                out << attribute->TagString() + u'=' + attribute->TextString();
            }
        }
        const auto configs = doc->PlotConfigurations();
        out << QStringLiteral("configurations %1").arg(configs->Count());
        // Item(0) on an empty collection would be an index out of range, so the count is checked
        // first and a drawing without configurations adds just its count.
        if (configs->Count() > 0) {
            const auto config = configs->Item(Variant(qint32(0)));
            out << config->ConfigName() + u' ' + arrayText(config->GetPlotStyleTableNames());
        }
    }
    return out.join(u'\n');
}

// Turns a call into the text of its HostError so that two hosts can be compared with EXPECT_EQ. A
// call that succeeds gives "(no error)"; an exception of another type passes through and fails the
// test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HostError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Throws instead of asserting, because ASSERT macros need a function returning void and callers
// chain further calls onto the result. The cause goes into the message, so a failed attach still
// explains itself in the test's output.
std::shared_ptr<host::IAcadApplication> attached(host::IHostConnector& connector)
{
    host::Attachment a = connector.attach();
    if (a.status != AttachStatus::Attached)
        throw HostError(QStringLiteral("not attached: ") + a.cause);
    return a.app;
}

// The registration is a member, so it is made before the test body and dropped after the body's
// own servers and connectors are gone. If it fails, the fatal assertion in SetUp keeps the body
// from running.
class ComLink : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(registration.done()) << qPrintable(registration.message()); }
    ScopedRegistration registration;
};

// One row of the attach table: with serve false no process is started and the arguments are not
// used.
struct AttachCase
{
    const char* name;
    bool serve;
    QStringList arguments;
    AttachStatus expected;
};

} // namespace

// A plain TEST without the ComLink fixture, so no registration is in place and the lookup of the
// ProgID itself has to fail. The cause must name that reason, and no application may come with it.
TEST(ComLinkAttach, WithTheProgIdUnknownTheHostIsNotRunning)
{
    host::ComHostConnector connector;
    const host::Attachment a = connector.attach();
    EXPECT_EQ(a.status, AttachStatus::NotRunning);
    EXPECT_TRUE(a.cause.contains(QStringLiteral("登録されていません"))) << qPrintable(a.cause);
    EXPECT_FALSE(a.app);
}

// Apartments belong to the thread and count their initialisations, so this test leaves the thread
// as it found it for those that run after it. It needs no registration: what attach returns is
// ignored, and just its effect on the thread is looked at.
TEST(ComLinkAttach, TheThreadIsASingleThreadedApartmentWhileTheConnectorLives)
{
    {
        host::ComHostConnector connector;
        // A refused CoInitializeEx adds nothing to the thread's count, so no CoUninitialize
        // answers it here.
        connector.attach();
        // Begun as a single-threaded apartment: asking for another kind is refused.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        host::ComHostConnector second; // the thread's apartment is shared, not begun again
        second.attach();
    }
    // Ended, as often as it was begun: the thread is free for any kind again.
    const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_OK, not merely success: S_FALSE would mean the thread was still in a multithreaded
    // apartment, and RPC_E_CHANGED_MODE that a connector had left its own apartment open.
    EXPECT_EQ(again, S_OK);
    // Only a successful CoInitializeEx may be paired with CoUninitialize; after a failed one the
    // call would unbalance the thread.
    if (SUCCEEDED(again)) {
        // A multithreaded apartment has no message filter: the link refuses it.
        host::ComHostConnector connector;
        EXPECT_THROW(connector.attach(), HostError);
        CoUninitialize();
    }
}

TEST_F(ComLink, AttachesAsTheRunningObjectTableAndTheApplicationInterfaceSay)
{
    const AttachCase cases[] = {
        {"no server in the table", false, {}, AttachStatus::NotRunning},
        {"application interface refused", true, {QStringLiteral("--refuse")}, AttachStatus::Refused},
        {"served", true, {}, AttachStatus::Attached},
    };
    for (const AttachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the connector, so it is destroyed after it: the link lets go of the host
        // before the server object goes, and each row starts afresh.
        std::unique_ptr<ServerProcess> server;
        if (c.serve) {
            server = std::make_unique<ServerProcess>(c.arguments);
            ASSERT_TRUE(server->serving()) << qPrintable(server->failure());
        }
        host::ComHostConnector connector;
        const host::Attachment a = connector.attach();
        EXPECT_EQ(a.status, c.expected) << qPrintable(a.cause);
        // The application is set exactly when the status is Attached, so a refusal must not hand
        // out a half-usable pointer.
        EXPECT_EQ(bool(a.app), c.expected == AttachStatus::Attached);
    }
}

TEST_F(ComLink, ReadsTheDrawingsAsTheModelHoldsThem)
{
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    // The temporary pointer lives to the end of the full expression and so keeps the application
    // alive for the whole dump.
    const QString overCom = acquisitionDump(*attached(connector));
    cad::InProcessConnector local(makeTestModel());
    const QString inProcess = acquisitionDump(*attached(local));
    // Equality alone would also pass if both sides lost the same thing, so the checks after it pin
    // known values from the model.
    EXPECT_EQ(overCom, inProcess);
    // Safe arrays of reals keep their bounds; texts keep every character.
    EXPECT_TRUE(overCom.contains(QStringLiteral("LIMMIN=[0| 2:-10.5, 2:0]"))) << qPrintable(overCom);
    EXPECT_TRUE(overCom.contains(QStringLiteral("LIMMAX=[0| 2:830.25, 2:594]")));
    // The character 𠮷 lies outside the basic plane and takes two UTF-16 units, so a text cut or
    // converted unit by unit would show here.
    EXPECT_TRUE(overCom.contains(QStringLiteral("TITLE=一階平面図 𠮷野家")));
    // The line break in the pattern ties the tag to the line before it: SHEET has to be the first
    // element of an array whose lower bound is 1.
    EXPECT_TRUE(overCom.contains(QStringLiteral("from 1\nSHEET=A-102")));
    std::cout << "COM calls for the reading of 2 drawings: " << connector.roundTrips() << "\n";
}

TEST_F(ComLink, EveryObjectIsReleasedWhenTheHandlerEndsAlsoOnFailure)
{
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    bool failed = false;
    // The application, document, block and attribute array are all local to this block, so
    // unwinding releases them before the handler runs, and before the server is stopped and asked
    // for its count.
    try {
        const auto app = attached(connector);
        // The text is dropped; the dump is run to create and release many objects of every kind it
        // reads.
        acquisitionDump(*app);
        const auto doc = app->Documents()->Item(Variant(qint32(1)));
        const auto block = host::queryInterface<host::IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(1))));
        const Variant attributes = block->GetAttributes();
        doc->GetVariable(QStringLiteral("USERS1")); // fails, with objects held
    } catch (const HostError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    // Only the application object that the running object table holds is left.
    EXPECT_EQ(server.stop(), kServedExit + 1);
}

TEST_F(ComLink, ATextStringWrittenIsWhatTheNextAttachReads)
{
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    const QString text = QStringLiteral("改訂 B 𠮷");
    {
        // The inner scope drops these pointers before the second attach, so the text is read back
        // through newly fetched objects and not through the ones that wrote it.
        const auto doc = attached(connector)->Documents()->Item(Variant(qint32(0)));
        const auto block = host::queryInterface<host::IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(0))));
        const auto attribute = host::queryInterface<host::IAcadAttributeReference>(
            block->GetAttributes().array().at(1).object());
        attribute->setTextString(text);
        attribute->Update();
    }
    const auto doc = attached(connector)->Documents()->Item(Variant(qint32(0)));
    const auto block = host::queryInterface<host::IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(0))));
    const auto attribute =
        host::queryInterface<host::IAcadAttributeReference>(block->GetAttributes().array().at(1).object());
    EXPECT_EQ(attribute->TextString(), text);
}

TEST_F(ComLink, TheHostsErrorsArriveInItsOwnWords)
{
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    // The run function takes the interface, so the very same calls go to the COM host and to the
    // model in-process.
    struct Case
    {
        const char* name;
        std::function<void(host::IAcadApplication&)> run;
    };
    const Case cases[] = {
        {"a locked attribute written",
         [](host::IAcadApplication& app) {
             const auto doc = app.Documents()->Item(Variant(qint32(1)));
             const auto block = host::queryInterface<host::IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(1))));
             host::queryInterface<host::IAcadAttributeReference>(block->GetAttributes().array().at(2).object())
                 ->setTextString(QStringLiteral("x"));
         }},
        {"a variable that fails",
         [](host::IAcadApplication& app) {
             app.Documents()->Item(Variant(qint32(1)))->GetVariable(QStringLiteral("USERS1"));
         }},
        {"an index out of range", [](host::IAcadApplication& app) { app.Documents()->Item(Variant(qint32(7))); }},
    };
    host::ComHostConnector connector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto overCom = attached(connector);
        // A fresh model for each case, so nothing one case does can alter the expected message of
        // the next.
        cad::InProcessConnector local(makeTestModel());
        const auto inProcess = attached(local);
        const QString expected = failureOf([&] { c.run(*inProcess); });
        // Without this check a case that failed on neither side would compare "(no error)" with
        // itself and pass.
        ASSERT_NE(expected, QStringLiteral("(no error)"));
        EXPECT_EQ(failureOf([&] { c.run(*overCom); }), expected);
    }
}

TEST_F(ComLink, AServerThatDiesMidCallIsNoticedAtOnce)
{
    // The server exits inside its first GetVariable, so attaching and fetching the document still
    // succeed and the loss falls in the middle of a call.
    ServerProcess server({QStringLiteral("--exit-on"), QStringLiteral("Document.GetVariable")});
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    const auto doc = attached(connector)->Documents()->Item(Variant(qint32(0)));
    EXPECT_EQ(failureOf([&] { doc->GetVariable(QStringLiteral("DWGNAME")); }),
              QStringLiteral("CAD ホストとの接続が失われました (Document.GetVariable)"));
    // A call begun after the death must report the same loss under its own name, not repeat the
    // name of the call that first met it.
    EXPECT_EQ(failureOf([&] { doc->Activate(); }), QStringLiteral("CAD ホストとの接続が失われました (Document.Activate)"));
    DWORD code = 0;
    EXPECT_TRUE(server.exited(&code));
    EXPECT_EQ(code, 3u);
    // Attaching again must find no host, rather than hand out the dead process's application.
    EXPECT_EQ(connector.attach().status, AttachStatus::NotRunning);
}

TEST_F(ComLink, AServerThatHangsIsReportedAsNotAnswering)
{
    // Only Regen is slowed, to 3000 ms against a limit of 300 ms, so attaching and fetching the
    // document run at normal speed and the timeout falls on Regen.
    ServerProcess server({QStringLiteral("--sleep-on"), QStringLiteral("Document.Regen"), QStringLiteral("--sleep-ms"),
                          QStringLiteral("3000")});
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComLinkOptions options;
    options.timeoutMs = 300;
    host::ComHostConnector connector(options);
    const auto doc = attached(connector)->ActiveDocument();
    EXPECT_EQ(failureOf([&] { doc->Regen(1); }), QStringLiteral("CAD ホストが応答しません (Document.Regen)"));
    // The host answers again once it is back.
    EXPECT_EQ(doc->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("A-101.dxf"));
}

TEST_F(ComLink, TheProjectsAdditionsAreUsedWhenOffered)
{
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    const QString text = QStringLiteral("(load \"C:/nowhere/x.lsp\")\r");
    const host::CommandOutcome overCom = attached(connector)->ActiveDocument()->SendCommand(text);
    cad::InProcessConnector local(makeTestModel());
    const host::CommandOutcome inProcess = attached(local)->ActiveDocument()->SendCommand(text);
    // Fatal, because the loop indexes both lists by the in-process size; the next check makes sure
    // that the loop compares something.
    ASSERT_EQ(overCom.results.size(), inProcess.results.size());
    ASSERT_FALSE(inProcess.results.isEmpty());
    for (qsizetype i = 0; i < inProcess.results.size(); ++i) {
        EXPECT_EQ(overCom.results[i].command, inProcess.results[i].command);
        EXPECT_EQ(overCom.results[i].done, inProcess.results[i].done);
        EXPECT_EQ(overCom.results[i].message, inProcess.results[i].message);
    }
    EXPECT_EQ(overCom.waiting, inProcess.waiting);
    const auto config = attached(connector)->ActiveDocument()->PlotConfigurations()->Item(Variant(qint32(0)));
    EXPECT_EQ(arrayText(config->GetPlotDeviceNames()),
              arrayText(attached(local)->ActiveDocument()->PlotConfigurations()->Item(Variant(qint32(0)))->GetPlotDeviceNames()));
}

TEST_F(ComLink, AHostWithoutTheAdditionsHasAPlotReportedAsSent)
{
    ServerProcess server({QStringLiteral("--no-additions")});
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector connector;
    const auto doc = attached(connector)->ActiveDocument();
    // Three lines are sent, the command and two answers to its prompts, yet one result is
    // expected: the answers are not commands of their own.
    const host::CommandOutcome outcome = doc->SendCommand(QStringLiteral("PLOT\rY\rmodel\r"));
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_EQ(outcome.results[0].command, QStringLiteral("PLOT"));
    EXPECT_TRUE(outcome.results[0].done);
    EXPECT_EQ(outcome.results[0].message, QStringLiteral("送信しました (ホストは結果を返しません)"));
    EXPECT_TRUE(outcome.waiting.isEmpty());
    // Of a save nothing is known: it is not claimed done.
    EXPECT_TRUE(doc->SendCommand(QStringLiteral("_QSAVE\r")).results.isEmpty());
    const auto config = doc->PlotConfigurations()->Item(Variant(qint32(0)));
    // Missing device names read as an empty array and raise no error, whereas the plot outcome and
    // the layouts below fail with a message, so callers must handle both.
    EXPECT_TRUE(config->GetPlotDeviceNames().array().items.empty());
    EXPECT_EQ(failureOf([&] { doc->Plot()->LastOutcome(); }), QStringLiteral("この CAD ホストは印刷の結果を答えません"));
    EXPECT_EQ(failureOf([&] { doc->Layouts(); }), QStringLiteral("この CAD ホストはレイアウトの一覧を答えません"));
}
