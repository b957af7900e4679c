// Plots made-up drawings to PDF, beside ezdxf's drawing add-on with
// matplotlib (when python3-matplotlib is installed) on the same drawings:
// both render the drawing's limits (which hold all of it) to one A3
// landscape PDF page, runs taking turns, so that load on the machine falls
// on both alike. Prints every run, the median and what each side draws.
//   tarnwick_bench_plot [RUNS]          (default 5)
// Also times the first plot of a drawing just opened (its geometry made
// then) against ezdxf's readfile and a render, and a drawing of 100,000
// entities rendered by us alone (the add-on would take many minutes).

#include "benchdrawing.h"

#include "dxfgeometry.h"
#include "dxfload.h"
#include "dxfreader.h"
#include "pdfplot.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy, so the caller's runs stay in the order they were made. For 3, 1, 2, 10 it
// gives (2 + 3) / 2 = 2.5; -1 stands for no runs.
double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The runs in whole milliseconds, in the order made: 12.4 and 9.7 give "12 10".
QString runs(const std::vector<double>& v)
{
    QStringList out;
    for (const double ms : v)
        out << QString::number(ms, 'f', 0);
    return out.join(QStringLiteral(" "));
}

// One A3 page of the limits, fitted and centred, as cadhost plots it.
cadplot::PlotInput inputFor(const cad::LoadedDrawing& drawing, const dxf::Geometry* geometry,
                            const QList<cad::Entity>& entities)
{
    cadplot::PlotInput input;
    // Held as a bare pointer: the caller must keep the geometry alive as long as the input is
    // used.
    input.geometry = geometry;
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    // The list is captured by reference, so it too must outlive the input. An entity or attribute
    // number out of range gives an empty text.
    input.attributeText = [&entities](int entity, int attribute) {
        if (entity < 0 || entity >= entities.size() || attribute < 0 || attribute >= entities[entity].attributes.size())
            return QString();
        return entities[entity].attributes[attribute].text;
    };
    input.paper = QPageSize(QPageSize::A3);
    input.title = QStringLiteral("bench");
    return input;
}

// ms of one render to a PDF file, -1 when it fails.
double renderOnce(const cadplot::PlotInput& input, const QString& pdfPath)
{
    QElapsedTimer t;
    t.start();
    QByteArray pdf;
    QBuffer buffer(&pdf);
    QString error;
    // Renders into memory first; the file is then written in one go. Both are within the time, as
    // the add-on's savefig also writes its file within its own.
    if (!cadplot::writePdf(input, &buffer, &error)) {
        std::fprintf(stderr, "render failed: %s\n", qPrintable(error));
        return -1;
    }
    QFile out(pdfPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
        return -1;
    // Closed before the clock is read, so that handing the last buffered bytes to the system is
    // timed too.
    out.close();
    return double(t.nsecsElapsed()) / 1e6;
}

// ezdxf's add-on in a Python process of its own that stays: "read" answers
// the readfile time, "plot FILE" renders the limits to a PDF and answers
// the time. Interpreter start and imports are not timed.
class AddOn
{
public:
    // Returns only once the script has printed its first line, so the interpreter's start and the
    // imports are over before the caller starts a timer.
    explicit AddOn(const QString& dxf)
    {
        static const char* const script = R"(
import logging, sys, time
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf.addons.drawing import RenderContext, Frontend
    from ezdxf.addons.drawing.config import Configuration
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
except ImportError:
    print("absent", flush=True); sys.exit(0)
# Each text of the SHX style "txt" logs a font not found (and falls back):
# the log lines are left out of the timing, the lookups are not.
logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)
print("ready ezdxf %s, matplotlib %s; %s" % (ezdxf.__version__, matplotlib.__version__,
      Configuration.defaults()), flush=True)
doc = None
for line in sys.stdin:
    words = line.split()
    t = time.perf_counter()
    if words[0] == "read":
        doc = ezdxf.readfile(sys.argv[1])
    else:
        lo, hi = doc.header["$LIMMIN"], doc.header["$LIMMAX"]
        fig = plt.figure(figsize=(420 / 25.4, 297 / 25.4))
        ax = fig.add_axes([0, 0, 1, 1])
        # adjust_figure off and the limits set after drawing: the page and
        # the area stay those of cadhost's plot.
        backend = MatplotlibBackend(ax, adjust_figure=False)
        Frontend(RenderContext(doc), backend).draw_layout(doc.modelspace(), finalize=True)
        ax.set_xlim(lo[0], hi[0])
        ax.set_ylim(lo[1], hi[1])
        fig.savefig(words[1], format="pdf")
        plt.close(fig)
    print("%.3f" % ((time.perf_counter() - t) * 1000), flush=True)
)";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script), dxf});
        const QString first = line();
        m_present = first.startsWith(QStringLiteral("ready "));
        // Cuts off "ready " with its six characters, leaving the versions and the configuration.
        m_about = first.mid(6);
        // Any other first line, an empty one included, means that Python did not start or the
        // script failed, so its error output is shown. A missing module is no error here: compare
        // reports it.
        if (!m_present && !first.startsWith(QStringLiteral("absent")))
            std::fprintf(stderr, "ezdxf add-on: %s %s\n", qPrintable(first), m_process.readAllStandardError().constData());
    }
    ~AddOn()
    {
        // End of input ends the script's loop over stdin, so Python exits by itself; it is killed
        // only if that takes more than ten seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    bool present() const { return m_present; }
    QString about() const { return m_about; }
    // One line out, one line back. "read" must come before the first "plot", since the script has
    // no document until then, and a file name must hold no spaces, as the script splits the line
    // at them.
    double ask(const QString& command)
    {
        if (!m_present)
            return -1;
        m_process.write((command + QStringLiteral("\n")).toUtf8());
        bool ok = false;
        const double ms = line().toDouble(&ok);
        // An empty line, from a timeout or a script that ended, is no number either. Clearing
        // m_present makes later calls return -1 at once and not wait again.
        if (!ok) {
            std::fprintf(stderr, "ezdxf add-on failed: %s\n", m_process.readAllStandardError().constData());
            m_present = false;
        }
        return ok ? ms : -1;
    }

private:
    QString line()
    {
        // Data can arrive in pieces, so it waits until a whole line is there. A null string means
        // fifteen minutes without data or the end of the process.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(900000))
                return QString();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    bool m_present = false;
    QString m_about;
};

// Times one drawing size. Opening, geometry and a first render are measured once, then the two
// sides render in turn runCount times. A DxfError from the load is left to main.
void compare(const QString& dir, int entities, int runCount)
{
    const QString path = dir + QStringLiteral("/bench%1.dxf").arg(entities);
    if (!writeBenchDrawing(path, entities)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    // Started ahead of the timer, so that loading Python does not compete with the open measured
    // next.
    AddOn addOn(path);
    // The first plot after opening: ours opens (model alone), makes the
    // geometry and renders; ezdxf reads the file and renders.
    QElapsedTimer t;
    t.start();
    const cad::LoadedDrawing drawing = cad::loadDxfDrawing(path);
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    QString error;
    const std::shared_ptr<const dxf::Geometry> geometry = drawing.geometry->get(&error);
    const double geometryMs = double(t.nsecsElapsed()) / 1e6;
    if (!geometry) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    const cadplot::PlotInput input = inputFor(drawing, geometry.get(), drawing.modelSpace);
    const QString ourPdf = path + QStringLiteral(".tarnwick.pdf");
    const QString addOnPdf = path + QStringLiteral(".ezdxf.pdf");
    // Kept apart from the runs below and so not in our median. The add-on has no such extra
    // render: its first run serves both the first plot and its median.
    const double firstRender = renderOnce(input, ourPdf);
    const double addOnRead = addOn.ask(QStringLiteral("read"));
    std::vector<double> ours, theirs;
    for (int i = 0; i < runCount; ++i) {
        ours.push_back(renderOnce(input, ourPdf));
        // Asked anew each round, since a failed answer clears it and ends the add-on's part.
        if (addOn.present())
            theirs.push_back(addOn.ask(QStringLiteral("plot ") + addOnPdf));
    }
    // Reading in 900 ms and a first render of 4000 ms make 4900 ms; -1 when the add-on never
    // rendered.
    const double addOnFirst = theirs.empty() ? -1 : addOnRead + theirs.front();
    std::printf("%d entities, limits %g,%g-%g,%g to an A3 PDF, %d runs each, taking turns:\n", entities,
                drawing.limMin[0], drawing.limMin[1], drawing.limMax[0], drawing.limMax[1], runCount);
    std::printf("  tarnwick render: %.1f ms median (%s), PDF %lld bytes\n", median(ours), qPrintable(runs(ours)),
                static_cast<long long>(QFile(ourPdf).size()));
    std::printf("  tarnwick first plot: %.1f ms (open %.1f + geometry %.1f + render %.1f)\n",
                openMs + geometryMs + firstRender, openMs, geometryMs, firstRender);
    // Still present means that no request failed, so `theirs` holds one time for each run and
    // front() is valid.
    if (addOn.present()) {
        std::printf("  ezdxf add-on render: %.1f ms median (%s), PDF %lld bytes\n", median(theirs),
                    qPrintable(runs(theirs)), static_cast<long long>(QFile(addOnPdf).size()));
        std::printf("  ezdxf first plot: %.1f ms (readfile %.1f + render %.1f)\n", addOnFirst, addOnRead,
                    theirs.front());
        // Above 1 when tarnwick is faster: 5000 ms against 25 ms prints 200.0.
        std::printf("  render ratio ezdxf / tarnwick: %.1f\n", median(theirs) / median(ours));
    } else {
        std::printf("  ezdxf add-on: absent (python3-matplotlib not installed)\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QGuiApplication, which picks its platform plugin as it is built.
    // "offscreen" needs no display; a platform the user has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Never below 1, also for an argument that is not a number: compare reads the first of the
    // add-on's runs.
    const int runCount = std::max(1, argc > 1 ? std::atoi(argv[1]) : 5);
    QTemporaryDir dir;
    try {
        {
            // Started for its version line alone; no command is sent, so the script opens no
            // drawing. The block ends this process before the timing begins.
            AddOn about(QString{});
            std::printf("What each side draws:\n"
                        "  tarnwick: QPainter on QPdfWriter; texts as PDF text in embedded fonts (style \"txt\"\n"
                        "    mapped to an installed font through fontconfig); lineweights of the layers and\n"
                        "    entities, linetypes from the LTYPE table, hatch patterns from the HATCH's pattern\n"
                        "    lines, bulges and arcs as curves\n");
            if (about.present())
                std::printf("  ezdxf add-on: matplotlib backend to PDF; texts as filled paths (TextPath), the\n"
                            "    SHX font \"txt\" not found and replaced by matplotlib's default font each time;\n"
                            "    %s\n",
                            qPrintable(about.about()));
        }
        // The add-on takes seconds per thousand entities here (texts as paths).
        for (const int entities : {500, 2000})
            compare(dir.path(), entities, runCount);
        const QString large = dir.filePath(QStringLiteral("bench100000.dxf"));
        if (!writeBenchDrawing(large, 100000))
            return 1;
        const cad::LoadedDrawing drawing = cad::loadDxfDrawing(large);
        QString error;
        const auto geometry = drawing.geometry->get(&error);
        if (!geometry)
            return 1;
        std::vector<double> ours;
        // At most three runs at this size. The input is built before renderOnce starts its timer,
        // so that work is not in the time.
        for (int i = 0; i < std::min(runCount, 3); ++i)
            ours.push_back(renderOnce(inputFor(drawing, geometry.get(), drawing.modelSpace), large + QStringLiteral(".pdf")));
        std::printf("100000 entities, tarnwick only: render %.1f ms median (%s)\n", median(ours), qPrintable(runs(ours)));
    } catch (const DxfError& e) {
        // Reached from compare as well. The AddOn there is destroyed on the way, which ends its
        // Python process.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
