// The program's own logic over the COM link: its command line exports the
// information grid from the test server as it does from the same model
// in-process.

#include "serverprocess.h"
#include "testmodel.h"

#include "app/cli/commandline.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "host/com/comhostconnector.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <iostream>

namespace {

// `tarnwick export -` with a definition file that reads both title attributes.
QString exported(host::IHostConnector& connector)
{
    // The folder lives until the function returns, so the definitions are there for the whole run
    // and each call starts with a new one.
    QTemporaryDir folder;
    QFile definitions(folder.filePath(QStringLiteral("tarnwick.tsv")));
    // This text would be the same for both connectors; the check for "exit 0" in the test is what
    // turns it into a failure.
    if (!definitions.open(QIODevice::WriteOnly))
        return QStringLiteral("(no definition file)");
    definitions.write(QStringLiteral("図名\tTITLE\tTITLE\t120\t0\r\nシート\tTITLE\tSHEET\t60\t0\r\n").toUtf8());
    definitions.close();
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    cli::Context context;
    context.programPath = folder.filePath(QStringLiteral("tarnwick.exe"));
    context.configFolder = folder.path();
    context.connector = &connector;
    context.out = &outStream;
    context.err = &errStream;
    const int code = cli::run({QStringLiteral("export"), QStringLiteral("-")}, context);
    // The streams may still buffer text, so they are flushed before the strings behind them are
    // read.
    outStream.flush();
    errStream.flush();
    // The definitions are global state; clearing them keeps the first export's entries out of the
    // second.
    AttDefs.clear();
    // Both texts are filled in by one arg call, so a "%3" inside the output is not taken for a
    // place marker.
    return QStringLiteral("exit %1\n%2%3").arg(code).arg(out, err);
}

} // namespace

TEST(ComLinkLogic, TheCommandLineExportsWhatTheModelHolds)
{
    ScopedRegistration registration;
    ASSERT_TRUE(registration.done()) << qPrintable(registration.message());
    ServerProcess server;
    ASSERT_TRUE(server.serving()) << qPrintable(server.failure());
    host::ComHostConnector com;
    const QString overCom = exported(com);
    cad::InProcessConnector local(makeTestModel());
    EXPECT_EQ(overCom, exported(local));
    // Two exports that failed alike would be equal, so success and known cells are checked
    // separately.
    EXPECT_TRUE(overCom.startsWith(QStringLiteral("exit 0\n"))) << qPrintable(overCom);
    EXPECT_TRUE(overCom.contains(QStringLiteral("一階平面図 𠮷野家\tA-101"))) << qPrintable(overCom);
    EXPECT_TRUE(overCom.contains(QStringLiteral("二階平面図\tA-102")));
    std::cout << "COM calls for `tarnwick export -` of 2 drawings: " << com.roundTrips() << "\n";
}
