// Times an acquisition-like scan of N drawings x M entities (default 50 x
// 2,000) through the in-process model and through cadhost on a private
// D-Bus, and prints one "name: value unit" line per figure.
//
//   tarnwick_bench_acquire [N M [REPEATS]] [--bus ADDRESS] [--first-page K] [--page K]
//                          [--no-read-ahead]
//
// With --bus it scans the cadhost already serving on that bus (started with
// --generate NxM) instead of starting its own, e.g. to profile the host.

#include "privatehost.h"
#include "scan.h"

#include "app/generate.h"
#include "cadhost/model/inprocess.h"
#include "host/dbus/dbushostconnector.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

void figure(const char* name, double value, const char* unit, int decimals = 1)
{
    std::printf("%s: %.*f %s\n", name, decimals, value, unit);
}

// Best of repeats, in milliseconds: the least disturbed run.
double bestOf(int repeats, const std::function<ScanResult()>& run, ScanResult* result)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        *result = run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

int argument(const QStringList& args, int i, int fallback)
{
    bool ok = false;
    const int v = args.value(i).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

int run(QCoreApplication& app);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app);
    } catch (const host::HostError& e) {
        // A host that fails or goes away ends the run with its message, not an abort.
        std::fprintf(stderr, "host error: %s\n", qPrintable(e.message()));
        QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
        return 3;
    }
}

namespace {

int run(QCoreApplication& app)
{
    QStringList args = app.arguments();
    const auto option = [&args](const char* name) {
        const auto at = args.indexOf(QLatin1String(name));
        if (at <= 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    QString busAddress = option("--bus");
    host::DBusLinkOptions options;
    options.firstEntityPageSize = argument({option("--first-page")}, 0, options.firstEntityPageSize);
    options.entityPageSize = argument({option("--page")}, 0, options.entityPageSize);
    options.readAhead = args.removeAll(QStringLiteral("--no-read-ahead")) == 0;
    const int drawings = argument(args, 1, 50);
    const int entities = argument(args, 2, 2000);
    const int repeats = argument(args, 3, 5);

    std::unique_ptr<PrivateHost> host;
    if (busAddress.isEmpty()) {
        host = std::make_unique<PrivateHost>(drawings, entities);
        if (!host->isReady()) {
            std::fprintf(stderr, "%s\n", qPrintable(host->error()));
            return 1;
        }
        busAddress = host->busAddress();
    }
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("bench"));
    host::DBusHostConnector connector(bus, options);

    // In-process timing once the bus connection runs its thread, as in the
    // program: from then on every reference count is an atomic operation.
    auto model = cadhost::generateModel(drawings, entities);
    cad::InProcessConnector inProcess(model);
    const auto local = inProcess.attach();
    ScanResult localResult;
    const double localMs = bestOf(repeats, [&] { return acquisitionScan(*local.app); }, &localResult);

    ScanResult remoteResult;
    qint64 roundTrips = 0;
    const double remoteMs = bestOf(repeats, [&] {
        const qint64 before = connector.roundTrips();
        const auto remote = connector.attach();
        if (!remote.app)
            throw host::HostError(QStringLiteral("cadhost refused the attachment"));
        ScanResult r = acquisitionScan(*remote.app);
        roundTrips = connector.roundTrips() - before;
        return r;
    }, &remoteResult);

    // Write-back, best of repeats as the scan: the link holds writes back and
    // sends them with its next call, so a drawing's writes cost one round
    // trip together. Each repeat appends the suffix once more.
    const auto timeWriteBack = [repeats](const std::function<int()>& run, int* written) {
        double best = 1e300;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer t;
            t.start();
            *written = run();
            best = std::min(best, double(t.nsecsElapsed()) / 1e6);
        }
        return best;
    };
    int localWritten = 0;
    const double localWriteMs =
        timeWriteBack([&] { return titleBlockWriteBack(*local.app, QStringLiteral("*")); }, &localWritten);
    int remoteWritten = 0;
    qint64 writeRoundTrips = 0;
    const double remoteWriteMs = timeWriteBack([&] {
        const auto remote = connector.attach();
        if (!remote.app)
            throw host::HostError(QStringLiteral("cadhost refused the attachment"));
        const qint64 before = connector.roundTrips();
        const int written = titleBlockWriteBack(*remote.app, QStringLiteral("*"));
        writeRoundTrips = connector.roundTrips() - before;
        return written;
    }, &remoteWritten);

    int mismatched = std::abs(int(localResult.values.size()) - int(remoteResult.values.size()));
    for (qsizetype i = 0; i < std::min(localResult.values.size(), remoteResult.values.size()); ++i)
        mismatched += localResult.values[i] != remoteResult.values[i];
    mismatched += localWritten != remoteWritten;

    figure("drawings", drawings, "count", 0);
    figure("entities", double(drawings) * entities, "count", 0);
    figure("entities read per scan", double(remoteResult.entitiesRead), "count", 0);
    figure("in-process scan", localMs, "ms");
    figure("D-Bus scan", remoteMs, "ms");
    figure("D-Bus / in-process", remoteMs / localMs, "x", 2);
    figure("D-Bus round trips per scan", double(roundTrips), "count", 0);
    figure("D-Bus time per entity", remoteMs * 1000.0 / double(remoteResult.entitiesRead), "us", 2);
    figure("attributes written back", remoteWritten, "count", 0);
    figure("in-process write-back", localWriteMs, "ms");
    figure("D-Bus write-back", remoteWriteMs, "ms");
    figure("D-Bus write-back round trips", double(writeRoundTrips), "count", 0);
    figure("D-Bus write-back / D-Bus scan", remoteWriteMs / remoteMs, "x", 2);
    figure("documents answered differently", mismatched, "count", 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
    return mismatched == 0 ? 0 : 2;
}

} // namespace
