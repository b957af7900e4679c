// A set PDF of 100 sheets merged with libqpdf, and previews of a 100,000
// entity drawing as cadhost draws them for the window's F3 and for
// `tarnwick plot --dry-run --preview`. Prints "name: value unit" lines.

#include "benchdrawing.h"
#include "cadhost/dxfload.h"
#include "dxfgeometry.h"
#include "pdfplot.h"
#include "plotting/setpdf.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes a copy, so sorting leaves the caller's runs in the order they were measured; main still
// needs the first preview after calling this. Runs of 12, 9 and 10 give 10, an even count gives
// the upper of the two middle values, and no runs give -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// The geometry goes in as a bare pointer, so the caller has to hold the object that owns it until
// the plot is done.
cadplot::PlotInput inputFor(const cad::LoadedDrawing& drawing, const dxf::Geometry* geometry, QPageSize paper)
{
    cadplot::PlotInput input;
    input.geometry = geometry;
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    input.paper = paper;
    input.title = QStringLiteral("bench");
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An argument atoi cannot read counts as 0 and is raised to 1; the default of 100 applies just
    // when the argument is absent.
    const int sheets = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int entities = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    QTemporaryDir dir;

    // The sheets: a 2,000-entity drawing plotted once per sheet, A3 and A4 in turn.
    const QString sheetDrawing = dir.filePath(QStringLiteral("sheet.dxf"));
    if (!writeBenchDrawing(sheetDrawing, 2000))
        return 1;
    const cad::LoadedDrawing sheet = cad::loadDxfDrawing(sheetDrawing);
    QString error;
    // Fetched once and shared by the sheets, which differ in paper size alone.
    const auto sheetGeometry = sheet.geometry->get(&error);
    QList<SetPdfSheet> set;
    qint64 sheetBytes = 0;
    for (int i = 0; i < sheets; ++i) {
        const QString path = dir.filePath(QStringLiteral("sheet-%1.pdf").arg(i));
        QByteArray pdf;
        QBuffer buffer(&pdf);
        if (!cadplot::writePdf(inputFor(sheet, sheetGeometry.get(), QPageSize(i % 2 ? QPageSize::A4 : QPageSize::A3)),
                               &buffer, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        QFile out(path);
        // Comparing the count catches a short write. The file closes when out leaves scope at the
        // end of the pass, so its contents are on disk before the merge reads them.
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
            return 1;
        sheetBytes += pdf.size();
        // Both %1 markers take the same number, so the first sheet, stored as sheet-0.pdf, is
        // labelled "1 sheet-1.dxf".
        set.append({path, QStringLiteral("%1 sheet-%1.dxf").arg(i + 1)});
    }
    std::vector<double> merges;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        // Each run writes to the same path, so the output size printed below is that of the last
        // merge.
        const int pages = writeSetPdf(set, dir.filePath(QStringLiteral("set.pdf")));
        merges.push_back(ms(t));
        // A merge that does not report one page per sheet ends the benchmark before its timings
        // are printed.
        if (pages != sheets)
            return 1;
    }
    std::printf("set pdf sheets: %d\n", sheets);
    std::printf("set pdf input: %.1f MB\n", double(sheetBytes) / 1e6);
    std::printf("set pdf output: %.1f MB\n", double(QFile(dir.filePath(QStringLiteral("set.pdf"))).size()) / 1e6);
    std::printf("set pdf merge median of 3: %.0f ms\n", median(merges));

    // Previews of a large drawing: the first one makes the geometry.
    const QString large = dir.filePath(QStringLiteral("large.dxf"));
    if (!writeBenchDrawing(large, entities))
        return 1;
    // Loading happens before the timer starts, so the geometry time below leaves out reading the
    // file.
    const cad::LoadedDrawing drawing = cad::loadDxfDrawing(large);
    QElapsedTimer t;
    t.start();
    const auto geometry = drawing.geometry->get(&error);
    const double geometryMs = ms(t);
    std::vector<double> previews;
    qint64 pngBytes = 0;
    for (int run = 0; run < 3; ++run) {
        cadplot::PlotInput input = inputFor(drawing, geometry.get(), QPageSize(QPageSize::A3));
        input.setup.fit = true;
        QByteArray png;
        // Restarted after the input is filled in, so a preview's time covers the drawing and PNG
        // encoding in writePng and not the geometry, which all three runs share.
        t.restart();
        if (!cadplot::writePng(input, QSize(1024, 1024), &png, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        previews.push_back(ms(t));
        pngBytes = png.size();
    }
    std::printf("preview entities: %d\n", entities);
    std::printf("preview first geometry: %.0f ms\n", geometryMs);
    std::printf("preview 1024 px median of 3: %.0f ms\n", median(previews));
    // What a first preview costs: 400 ms of geometry and a first render of 90 ms print as 490 ms.
    // The front element is the first run, not the fastest.
    std::printf("preview first (geometry + render): %.0f ms\n", geometryMs + previews.front());
    std::printf("preview png: %.0f kB\n", double(pngBytes) / 1e3);
    return 0;
}
