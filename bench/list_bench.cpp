// Times `tarnwick list` as a user runs it: a fresh process against cadhost
// on a private bus, for each N asked for. Prints the wall time, the
// per-drawing rate and how it compares with the first N's, the program's
// own phase timings and its peak memory.
//
//   tarnwick_bench_list [N,N,...] [M] [REPEATS] [--generated] [--plot]
//
// The drawings are N copies of the sample drawings, made in a folder of the
// benchmark's own and opened in turn (A-101, A-102, ..., A-101, ...), so the
// list's sheet order is not the host's; with --generated, cadhost makes up
// N drawings of M entities (in sheet order) instead. Defaults: 100,1000
// drawings (M 20), the fastest of 3 runs each. --plot then also plots every
// drawing of the last N through the host's PDF device.

#include "privatehost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>

namespace {

// A private HOME and XDG folders, so that runs leave nothing in the user's.
QProcessEnvironment programEnvironment(const QString& busAddress, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("TARNWICK_TIMINGS"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

struct ListFigures
{
    qint64 bestNs = -1;
    long peakKb = 0;
    int rows = 0;
    QMap<QString, double> phases; // of the fastest run
};

// N copies of the sample drawings, in turn, in a new folder below home.
QStringList sampleCopies(int drawings, const QString& home)
{
    const QString folder = home + QStringLiteral("/drawings-%1").arg(drawings);
    QDir().mkpath(folder);
    const QDir samples(QStringLiteral(EXAMPLES_DIR "/drawings"));
    const QStringList names = samples.entryList({QStringLiteral("*.dxf")}, QDir::Files, QDir::Name);
    QStringList files;
    for (int i = 0; i < drawings && !names.isEmpty(); ++i) {
        const QString& name = names[i % names.size()];
        const QString copy = folder + QStringLiteral("/%1-%2").arg(i + 1, 4, 10, QLatin1Char('0')).arg(name);
        if (!QFile::exists(copy) && !QFile::copy(samples.filePath(name), copy))
            return {};
        files << copy;
    }
    return files;
}

bool timeList(int drawings, int entities, int repeats, const QString& home, bool generated, ListFigures* f)
{
    const QStringList files = generated ? QStringList() : sampleCopies(drawings, home);
    if (!generated && files.size() != drawings) {
        std::fprintf(stderr, "could not copy the sample drawings of %s\n", EXAMPLES_DIR);
        return false;
    }
    PrivateHost host = generated ? PrivateHost(drawings, entities) : PrivateHost(files);
    if (!host.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.error()));
        return false;
    }
    for (int i = 0; i < repeats; ++i) {
        QProcess p;
        p.setProcessEnvironment(programEnvironment(host.busAddress(), home));
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TARNWICK_PATH), {QStringLiteral("list")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "tarnwick list failed: %s\n", p.readAllStandardError().constData());
            return false;
        }
        const qint64 ns = t.nsecsElapsed();
        struct rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage); // the largest child so far
        f->peakKb = qMax(f->peakKb, long(usage.ru_maxrss));
        f->rows = p.readAllStandardOutput().count('\n') - 1;
        if (f->bestNs < 0 || ns < f->bestNs) {
            f->bestNs = ns;
            f->phases.clear();
            const QString err = QString::fromUtf8(p.readAllStandardError());
            static const QRegularExpression line(QStringLiteral("timing (\\w+): ([0-9.]+) ms"));
            for (auto it = line.globalMatch(err); it.hasNext();) {
                const auto m = it.next();
                f->phases.insert(m.captured(1), m.captured(2).toDouble());
            }
        }
    }
    return true;
}

int plotAll(int drawings, int entities, const QString& home, bool generated)
{
    QTemporaryDir plots;
    const QStringList plotDir{QStringLiteral("--plot-dir"), plots.path()};
    PrivateHost plotHost = generated ? PrivateHost(drawings, entities, plotDir)
                                     : PrivateHost(plotDir + sampleCopies(drawings, home));
    if (!plotHost.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(plotHost.error()));
        return 1;
    }
    QProcess p;
    p.setProcessEnvironment(programEnvironment(plotHost.busAddress(), home));
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TARNWICK_PATH), {QStringLiteral("plot"), QStringLiteral("--printer"), QStringLiteral("PDF"),
                                            QStringLiteral("--paper"), QStringLiteral("A3"), QStringLiteral("--style"),
                                            QStringLiteral("acad.ctb")});
    if (!p.waitForFinished(1800000)) {
        std::fprintf(stderr, "tarnwick plot did not finish\n");
        return 1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    static const QRegularExpression trips(QStringLiteral("count round-trips: (\\d+)"));
    const auto m = trips.match(err);
    std::printf("plot run %d drawings: %.1f ms (exit %d)\n", drawings, ms, p.exitCode());
    std::printf("plot round trips per drawing: %.1f\n", m.hasMatch() ? m.captured(1).toDouble() / drawings : -1.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool plot = args.removeAll(QStringLiteral("--plot")) > 0;
    const bool generated = args.removeAll(QStringLiteral("--generated")) > 0;
    QList<int> sizes;
    for (const QString& n : args.value(0, QStringLiteral("100,1000")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (n.toInt() > 0)
            sizes << n.toInt();
    const int entities = args.value(1, QStringLiteral("20")).toInt();
    const int repeats = qMax(1, args.value(2, QStringLiteral("3")).toInt());
    if (sizes.isEmpty()) {
        std::fprintf(stderr, "usage: tarnwick_bench_list [N,N,...] [M] [REPEATS] [--plot]\n");
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    if (generated)
        std::printf("drawings: generated, %d entities each, in sheet order\n", entities);
    else
        std::printf("drawings: copies of the samples in turn, sheet order not the host's\n");
    std::printf("runs per size (fastest kept): %d\n", repeats);
    double firstRate = 0;
    for (const int drawings : sizes) {
        ListFigures f;
        if (!timeList(drawings, entities, repeats, home.path(), generated, &f))
            return 1;
        const double ms = double(f.bestNs) / 1e6;
        const double rate = ms / drawings;
        if (firstRate == 0)
            firstRate = rate;
        std::printf("\ndrawings: %d\nrows printed: %d\n", drawings, f.rows);
        std::printf("list wall time: %.1f ms\n", ms);
        std::printf("list per drawing: %.3f ms\n", rate);
        std::printf("list per drawing against %d drawings: %.2fx\n", sizes.first(), rate / firstRate);
        for (const char* phase : {"start", "settings", "attach", "acquisition", "limits", "output"})
            std::printf("list %s: %.1f ms\n", phase, f.phases.value(QLatin1String(phase)));
        std::printf("list peak memory: %ld kB\n", f.peakKb);
    }
    return plot ? plotAll(sizes.last(), entities, home.path(), generated) : 0;
}
