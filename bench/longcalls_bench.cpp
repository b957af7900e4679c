// cadhost while a long save and a long plot run, and while the first EXTMIN
// (which builds the drawing's geometry and measures it) and a large preview
// run: how fast it answers other calls meanwhile (Control.Status round
// trips), how long each takes, and how soon SIGTERM ends it mid-save and
// mid-plot (with the drawing left byte for byte as it was).
//   tarnwick_bench_longcalls [MIB]
// Writes a drawing of about MIB MiB (default 200): a title block and lines.

#include "privatehost.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Ten minutes, the bound of each single wait on a process here; the wait for the ready word starts
// it anew after each piece of output.
constexpr int kWaitMs = 600000;
const QString kHost = QStringLiteral("BricscadApp.AcadApplication");

// The INSERT with its ATTRIB goes first so that they are entity 0 and its attribute 0, the object
// path that the SetTextString calls below use. The LINE handles count up from 0x100, clear of the
// fixed handles 11 to 13.
bool writeDrawing(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n9\n$LIMMIN\n10\n0.0\n20\n0.0\n9\n$LIMMAX\n10\n4200.0\n"
               "20\n2970.0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
               "0\nINSERT\n5\n11\n8\n0\n66\n1\n2\nTITLE\n10\n0.0\n20\n0.0\n"
               "0\nATTRIB\n5\n12\n8\n0\n1\nFirst floor\n2\nZTITLE\n0\nSEQEND\n5\n13\n");
    QByteArray chunk;
    // The size grows only when a chunk is written, so the loop ends right after a write and the
    // file passes `bytes` by about one chunk (1 MiB) at most. When the header alone reaches
    // `bytes`, no line is written.
    for (qint64 handle = 0x100; file.size() < bytes; ++handle) {
        // Keeps each line inside LIMMAX 4200 x 2970: the far end is at most 3999 + 30.5 = 4029.5
        // by 2899 + 20.5 = 2919.5. Handle 0x100 (256) gives x 256 and y 1792, a line from
        // 256.5,1792.5 to 286.5,1812.5.
        const qint64 x = handle % 4000, y = handle * 7 % 2900;
        chunk += QStringLiteral("0\nLINE\n5\n%1\n8\n0\n10\n%2.5\n20\n%3.5\n11\n%4.5\n21\n%5.5\n")
                     .arg(handle, 0, 16).arg(x).arg(y).arg(x + 30).arg(y + 20).toLatin1();
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk + "0\nENDSEC\n0\nEOF\n");
    return file.error() == QFile::NoError;
}

// Hashes straight from the file, so a drawing of hundreds of MiB is not held in memory. Empty when
// the file cannot be opened or read.
QByteArray digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

QDBusMessage message(const QString& path, const char* interface, const char* method, const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(kHost, path, QLatin1String(interface), QLatin1String(method));
    m.setArguments(args);
    return m;
}

QString plotText()
{
    // One command and its answers, each ended by \r. No answer carries a name, so their order
    // alone says which question each one meets.
    return QStringLiteral("PLOT\rY\rmodel\rPDF\rA3\rM\rL\rN\rL\rF\rC\rY\rmonochrome.ctb\rY\rA\rN\rN\rY\r");
}

// One cadhost on a bus that outlives it, so that several can be started in turn on the same
// drawing. The constructor blocks until the host says it is ready; check ready() before calling
// it. Calls go to the one bus name in kHost, so end one Host before starting the next.
class Host
{
public:
    Host(const QString& busAddress, const QString& drawing, const QString& plotDir)
    {
        // TARNWICK_BENCH_CADHOST: another build of the host, to compare.
        m_process.start(qEnvironmentVariable("TARNWICK_BENCH_CADHOST", QStringLiteral(CADHOST_PATH)), {QStringLiteral("--bus"), busAddress, drawing,
                                                       QStringLiteral("--plot-dir"), plotDir});
        m_process.waitForStarted(kWaitMs);
        // The wait fails when the process ends or stays silent for kWaitMs; the loop then stops
        // and ready() stays false.
        while (m_process.waitForReadyRead(kWaitMs))
            if (m_process.readAllStandardOutput().contains("ready")) {
                m_ready = true;
                return;
            }
    }
    ~Host()
    {
        // Does nothing after a stop() that saw the process end; otherwise the host goes at once,
        // without the chance to finish its work that SIGTERM gives.
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    bool ready() const { return m_ready; }
    // SIGTERM; milliseconds until it ended.
    double stop()
    {
        QElapsedTimer timer;
        timer.start();
        m_process.terminate();
        // A host that ignores SIGTERM makes stop() answer about kWaitMs; the destructor then kills
        // it.
        m_process.waitForFinished(kWaitMs);
        return double(timer.nsecsElapsed()) / 1e6;
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

struct Run
{
    double totalMs = 0;
    std::vector<double> statusMs; // each Status round trip while it ran
    bool ok = false;
    QString why; // when not
};

// Sends the call, then asks Status until the answer came.
Run whileItRuns(QDBusConnection& bus, const QDBusMessage& call)
{
    Run run;
    QElapsedTimer timer;
    timer.start();
    // The largest timeout, since the default one of D-Bus would turn a long save or plot into an
    // error reply while the host still works on it.
    const QDBusPendingCall pending = bus.asyncCall(call, std::numeric_limits<int>::max());
    const QDBusMessage status = message(QStringLiteral("/Control"), "com.tarnwick.CadHost.Control", "Status");
    while (!pending.isFinished()) {
        QElapsedTimer one;
        one.start();
        // Waits at most 5 s. The reply is not looked at, so a Status that went unanswered counts
        // as a round trip of about 5000 ms.
        bus.call(status, QDBus::Block, 5000);
        run.statusMs.push_back(double(one.nsecsElapsed()) / 1e6);
        QThread::msleep(50);
    }
    // Read once the loop has noticed the answer, so it can include the rest of a Status call and
    // the 50 ms pause. Short calls therefore look longer than they were.
    run.totalMs = double(timer.nsecsElapsed()) / 1e6;
    const QDBusMessage reply = pending.reply();
    run.ok = reply.type() == QDBusMessage::ReplyMessage;
    // SendCommand replies normally even when a command failed, so the done flag of each result
    // decides as well. Replies with another signature are judged by their type alone.
    if (run.ok && reply.signature() == u"a(sbs)s") { // SendCommand: was its command done?
        const auto results = qvariant_cast<QDBusArgument>(reply.arguments().value(0));
        results.beginArray();
        while (!results.atEnd()) {
            QString command, message;
            bool done = false;
            results.beginStructure();
            results >> command >> done >> message;
            results.endStructure();
            // One failed command is enough: flags true, false, true leave ok false, with the
            // message of the second in `why`. With several failures the last message stays.
            run.ok = run.ok && done;
            if (!done)
                run.why = message;
        }
        results.endArray();
    } else if (!run.ok) {
        run.why = reply.errorMessage();
    }
    return run;
}

void report(const char* what, const Run& run)
{
    std::vector<double> ms = run.statusMs;
    // Sorted for the median and the slowest. With an even count the upper middle value is taken:
    // of 4 calls, index 2, the third fastest. The list is empty when the answer came before the
    // first Status.
    std::sort(ms.begin(), ms.end());
    std::printf("%s: %.0f ms%s\n", what, run.totalMs,
                run.ok ? "" : qPrintable(QStringLiteral(" (not done: %1)").arg(run.why)));
    if (!ms.empty())
        std::printf("%s, Status meanwhile: %zu calls, median %.2f ms, slowest %.2f ms\n", what, ms.size(),
                    ms[ms.size() / 2], ms.back());
}

// SIGTERM once the job has run for `after` ms.
void stopDuring(const QString& busAddress, QDBusConnection& bus, const QString& drawing, const QString& plotDir,
                const QDBusMessage& call, double after, const char* what)
{
    Host host(busAddress, drawing, plotDir);
    if (!host.ready())
        return;
    // Changes the text in the host's memory only, so a save that reached the file would show in
    // its digest. The call blocks, so the edit is made before the job is sent.
    bus.call(message(QStringLiteral("/Documents/1/Entities/0/Attributes/0"), "com.tarnwick.CadHost.AttributeReference",
                     "SetTextString", {QStringLiteral("Third floor")}));
    const QByteArray before = digest(drawing);
    // Hidden files count too, so a temporary file left beside the drawing by an interrupted save
    // is reported as a change. The plots folder is a directory and its content is not counted.
    const int files = QDir(QFileInfo(drawing).absolutePath()).entryList(QDir::Files | QDir::Hidden).size();
    // Nobody waits for this answer; the sleep that follows sets how far the job gets before
    // SIGTERM.
    bus.asyncCall(call, std::numeric_limits<int>::max());
    QThread::msleep(ulong(after));
    const double ms = host.stop();
    const bool same = digest(drawing) == before
        && QDir(QFileInfo(drawing).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() == files;
    std::printf("SIGTERM %.0f ms into the %s: ended in %.0f ms, drawing %s\n", after, what, ms,
                same ? "as it was" : "CHANGED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 200;
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("big.dxf"));
    const QString plots = dir.filePath(QStringLiteral("plots"));
    QDir().mkpath(plots);
    // MiB to bytes: 200 << 20 is 209,715,200.
    if (!writeDrawing(drawing, mib << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(drawing));
        return 1;
    }
    std::printf("drawing: %.0f MiB\n", double(QFileInfo(drawing).size()) / 1048576.0);

    QProcess daemon;
    QString address, error;
    if (!startPrivateBus(daemon, dir.path(), &address, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench"));

    const QDBusMessage save = message(QStringLiteral("/Control"), "com.tarnwick.CadHost.Control", "Save", {qint32(1)});
    const QDBusMessage plot =
        message(QStringLiteral("/Documents/1"), "com.tarnwick.CadHost.Document", "SendCommand", {plotText()});
    // Declared outside the block because the first host must be gone before stopDuring starts its
    // own, while its timings still decide when each SIGTERM is sent.
    Run saved, plotted;
    {
        QElapsedTimer timer;
        timer.start();
        Host host(address, drawing, plots);
        if (!host.ready())
            return 1;
        std::printf("open: %.0f ms\n", double(timer.nsecsElapsed()) / 1e6);
        bus.call(message(QStringLiteral("/Documents/1/Entities/0/Attributes/0"),
                         "com.tarnwick.CadHost.AttributeReference", "SetTextString", {QStringLiteral("Second floor")}));
        // Asked before the preview, save and plot, so that nothing they build can shorten it.
        report("first EXTMIN",
               whileItRuns(bus, message(QStringLiteral("/Documents/1"), "com.tarnwick.CadHost.Document", "GetVariable",
                                        {QStringLiteral("EXTMIN")})));
        report("preview 4096 px",
               whileItRuns(bus, message(QStringLiteral("/Documents/1"), "com.tarnwick.CadHost.Document", "Preview",
                                        {QStringLiteral("PDF"), QStringLiteral("A3"), QString(), 1.0, 4096, 4096})));
        saved = whileItRuns(bus, save);
        report("save", saved);
        plotted = whileItRuns(bus, plot);
        report("plot", plotted);
    }
    // Shares of the undisturbed run: a save that took 4000 ms is interrupted after 1000, 2000 and
    // 3600 ms, each time in a fresh host.
    for (const double share : {0.25, 0.5, 0.9}) {
        stopDuring(address, bus, drawing, plots, save, saved.totalMs * share, "save");
        stopDuring(address, bus, drawing, plots, plot, plotted.totalMs * share, "plot");
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
    daemon.terminate();
    daemon.waitForFinished(kWaitMs);
    return 0;
}
