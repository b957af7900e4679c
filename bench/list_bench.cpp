// Times `tarnwick list` as a user runs it: a fresh process against cadhost
// serving N generated drawings of M entities on a private bus. Prints the
// wall time, the program's own phase timings and its peak memory.

#include "privatehost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

// Two parts, each with a PrivateHost of its own: `list` runs REPEATS times and the fastest run is
// reported, then one `plot` run is timed. The arguments are DRAWINGS, ENTITIES and REPEATS.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int drawings = args.value(1, QStringLiteral("50")).toInt();
    const int entities = args.value(2, QStringLiteral("2000")).toInt();
    // At least one run, so that bestNs holds a real time when it is printed.
    const int repeats = qMax(1, args.value(3, QStringLiteral("5")).toInt());

    PrivateHost host(drawings, entities);
    if (!host.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.error()));
        return 1;
    }
    qint64 bestNs = -1;
    long peakKb = 0;
    QMap<QString, double> phases; // of the fastest run
    int rows = 0;
    for (int i = 0; i < repeats; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), host.busAddress());
        env.insert(QStringLiteral("TARNWICK_TIMINGS"), QStringLiteral("1"));
        // With no DISPLAY the child finds no X server, so connecting to one cannot enter the time.
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TARNWICK_PATH), {QStringLiteral("list")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "tarnwick list failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        // Counted from before the start, so creating and loading the process is included.
        const qint64 ns = t.nsecsElapsed();
        struct rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage); // the largest child so far
        // Linux gives ru_maxrss in kB. Children count once they have ended and been waited for;
        // one still running does not enter.
        peakKb = qMax(peakKb, long(usage.ru_maxrss));
        // One line of the output is not a row: 51 lines give 50 rows.
        rows = p.readAllStandardOutput().count('\n') - 1;
        if (bestNs < 0 || ns < bestNs) {
            bestNs = ns;
            // Drops the phases of the slower run, so that the map never mixes two runs.
            phases.clear();
            const QString err = QString::fromUtf8(p.readAllStandardError());
            // A line "timing attach: 12.5 ms" stores 12.5 under "attach".
            static const QRegularExpression line(QStringLiteral("timing (\\w+): ([0-9.]+) ms"));
            for (auto it = line.globalMatch(err); it.hasNext();) {
                const auto m = it.next();
                phases.insert(m.captured(1), m.captured(2).toDouble());
            }
        }
    }
    std::printf("drawings: %d\nentities per drawing: %d\nrows printed: %d\n", drawings, entities, rows);
    std::printf("list wall time: %.1f ms\n", double(bestNs) / 1e6);
    // A phase the program did not report prints as 0.0, the map's default value.
    for (const char* phase : {"start", "settings", "attach", "acquisition", "output"})
        std::printf("list %s: %.1f ms\n", phase, phases.value(QLatin1String(phase)));
    std::printf("list peak memory: %ld kB\n", peakKb);

    // A plot run of every drawing through the host's PDF device only.
    QTemporaryDir plots;
    // Declared after the directory it plots to, so the host is destroyed first and the directory
    // removed after it.
    PrivateHost plotHost(drawings, entities, {QStringLiteral("--plot-dir"), plots.path()});
    if (!plotHost.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(plotHost.error()));
        return 1;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), plotHost.busAddress());
    env.insert(QStringLiteral("TARNWICK_TIMINGS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TARNWICK_PATH), {QStringLiteral("plot"), QStringLiteral("--printer"), QStringLiteral("PDF"),
                                            QStringLiteral("--paper"), QStringLiteral("A3"), QStringLiteral("--style"),
                                            QStringLiteral("acad.ctb")});
    // Only a run that does not finish ends the benchmark here; a failing exit code is printed with
    // the time.
    if (!p.waitForFinished(600000)) {
        std::fprintf(stderr, "tarnwick plot did not finish\n");
        return 1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression trips(QStringLiteral("count round-trips: (\\d+)"));
    const auto m = trips.match(err);
    std::printf("plot run %d drawings: %.1f ms (exit %d)\n", drawings, ms, p.exitCode());
    // A count of 600 for 50 drawings prints 12.0; -1.0 means the program printed no count.
    std::printf("plot round trips per drawing: %.1f\n", m.hasMatch() ? m.captured(1).toDouble() / drawings : -1.0);
    return 0;
}
