// Times rendering a drawing's plot to PDF: 2,000 and 100,000 entities, and
// beside them ezdxf's drawing add-on with matplotlib on the 2,000 (when
// python3-matplotlib is installed). Prints the best of several runs.

#include "benchdrawing.h"

#include "dxfreader.h"
#include "pdfplot.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double renderMs(const DxfDrawing& drawing, int runs)
{
    cadplot::PlotInput input;
    input.geometry = drawing.geometry.get();
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A3);
    input.title = QStringLiteral("bench");
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        QString error;
        QElapsedTimer t;
        t.start();
        if (!cadplot::writePdf(input, &buffer, &error)) {
            std::fprintf(stderr, "render failed: %s\n", qPrintable(error));
            return -1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The add-on's best time in ms, or a negative number when it cannot run.
double ezdxfMs(const QString& path, int runs)
{
    const QString script = QStringLiteral(R"(
import sys, time
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import ezdxf
    from ezdxf.addons.drawing import RenderContext, Frontend
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
except ImportError:
    print("absent"); sys.exit(0)
doc = ezdxf.readfile(sys.argv[1])
best = None
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    fig = plt.figure(figsize=(16.54, 11.69))
    ax = fig.add_axes([0, 0, 1, 1])
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(doc.modelspace(), finalize=True)
    fig.savefig(sys.argv[3], format="pdf")
    plt.close(fig)
    ms = (time.perf_counter() - t) * 1000
    best = ms if best is None else min(best, ms)
print("%.1f" % best)
)");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(runs),
                                                  path + QStringLiteral(".ezdxf.pdf")});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "ezdxf add-on: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    bool ok = false;
    const double ms = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("bench2000.dxf"));
    const QString large = dir.filePath(QStringLiteral("bench100000.dxf"));
    if (!writeBenchDrawing(small, 2000) || !writeBenchDrawing(large, 100000)) {
        std::fprintf(stderr, "cannot write the bench drawings\n");
        return 1;
    }
    try {
        const DxfDrawing d2000 = readDxfFile(small);
        const DxfDrawing d100000 = readDxfFile(large);
        std::printf("render 2000 entities: %.1f ms\n", renderMs(d2000, 7));
        std::printf("render 100000 entities: %.1f ms\n", renderMs(d100000, 3));
    } catch (const DxfError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const double addOn = ezdxfMs(small, 3);
    if (addOn < 0)
        std::printf("ezdxf add-on 2000 entities: absent\n");
    else
        std::printf("ezdxf add-on 2000 entities: %.1f ms\n", addOn);
    return 0;
}
