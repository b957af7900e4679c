// What a large ordinary drawing counts against the plot caps; how long a
// plot takes to refuse a drawing that multiplies past them; and what the
// largest drawing they let through costs to render: time, the process's
// peak memory and the size of the PDF.

#include "../tests/cadhost/blockdrawing.h"
#include "benchdrawing.h"

#include "dxfreader.h"
#include "pdfplot.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void run(const char* name, const BlockDrawing& source)
{
    const QByteArray bytes = source.bytes();
    const DxfDrawing drawing = readDxfData(bytes, QStringLiteral("bench.dxf"));
    cadplot::PlotInput input;
    input.geometry = drawing.geometry.get();
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A3);
    QByteArray pdf;
    QBuffer buffer(&pdf);
    QString error;
    QElapsedTimer t;
    t.start();
    const bool ok = cadplot::writePdf(input, &buffer, &error);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%s (%lld byte drawing): %.2f ms, %s, PDF %.1f MB, peak %.0f MB\n", name,
                static_cast<long long>(bytes.size()), ms, ok ? "plotted" : qPrintable(error), pdf.size() / 1e6,
                peakMb());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // What a large ordinary drawing needs of the caps.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("bench100000.dxf"));
    if (!writeBenchDrawing(big, 100000)) {
        std::fprintf(stderr, "cannot write the bench drawing\n");
        return 1;
    }
    const DxfDrawing ordinary = readDxfFile(big);
    QString error;
    if (const auto cost = cadplot::measurePlot(*ordinary.geometry, {}, &error))
        std::printf("100000 entity drawing: %llu primitives, %llu block instances\n",
                    static_cast<unsigned long long>(cost->primitives),
                    static_cast<unsigned long long>(cost->instances));
    else
        std::printf("100000 entity drawing: %s\n", qPrintable(error));

    BlockDrawing swarm;
    swarm.beginBlock(QStringLiteral("SWARM")).line(0, 0, 1, 1);
    for (int i = 0; i < 300; ++i)
        swarm.insert(QStringLiteral("SWARM"), i, i);
    swarm.endBlock();
    swarm.insert(QStringLiteral("SWARM"), 0, 0);
    run("block inserting itself 300 times", swarm);

    BlockDrawing grid;
    grid.beginBlock(QStringLiteral("CELL")).line(0, 0, 1, 0).endBlock();
    grid.insert(QStringLiteral("CELL"), 0, 0, 3000, 3000, 0.1, 0.1);
    run("3000 x 3000 grid insert", grid);

    // At both caps: 1,000,000 instances of 5 segments each.
    const cadplot::PlotCaps caps;
    const int side = 1000;
    const int segments = int(caps.primitives / caps.instances);
    BlockDrawing largest;
    largest.beginBlock(QStringLiteral("CELL"));
    for (int i = 0; i < segments; ++i)
        largest.line(0, i * 0.05, 0.3, i * 0.05);
    largest.endBlock();
    largest.insert(QStringLiteral("CELL"), 0, 0, side, side, 0.4, 0.28);
    run("largest drawing within the caps", largest);
    return 0;
}
