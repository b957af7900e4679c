// Every plot of every drawing the tests hold (the DXF fuzz corpus and its
// regression inputs, the examples, the fixtures the plot tests write) is a
// page qpdf --check finds clean, or a failure with its reason: model space
// and each layout, fitted to the limits, at 1:1 on the extents and fitted
// to them.

#include "dxfreader.h"
#include "pdfcheck.h"
#include "pdfplot.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

QStringList drawingFiles()
{
    QStringList files;
    for (const QString& folder : QStringLiteral(DRAWING_FOLDERS).split(u'|', Qt::SkipEmptyParts)) {
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

struct PlotSetup
{
    const char* name;
    bool extents;
    bool fit;
};

constexpr PlotSetup kSetups[] = {
    {"fitted to the limits", false, true}, {"1:1 on the extents", true, false}, {"fitted to the extents", true, true}};

TEST(WellFormedPdf, EveryPlotOfEveryTestDrawingIsCleanOrAFailureWithItsReason)
{
    const QStringList files = drawingFiles();
    ASSERT_GE(files.size(), 30) << "the folders: " << DRAWING_FOLDERS;
    int pages = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        DxfDrawing d;
        try {
            d = readDxfData(in.readAll(), QFileInfo(file).fileName());
        } catch (const DxfError&) {
            continue; // not a drawing: nothing to plot
        }
        if (!d.geometry)
            continue;
        const int layouts = static_cast<int>(std::min<size_t>(d.geometry->layouts.size(), 4));
        for (int layout = -1; layout < layouts; ++layout) {
            for (const PlotSetup& setup : kSetups) {
                SCOPED_TRACE(std::string(setup.name) + (layout < 0 ? ", model space" : ", layout ")
                             + (layout < 0 ? "" : std::to_string(layout)));
                cadplot::PlotInput input;
                input.geometry = d.geometry.get();
                std::copy(std::begin(d.limMin), std::end(d.limMin), input.limMin);
                std::copy(std::begin(d.limMax), std::end(d.limMax), input.limMax);
                input.paper = QPageSize(QPageSize::A3);
                input.layout = layout;
                input.setup.extents = setup.extents;
                input.setup.fit = setup.fit;
                input.setup.useStyles = false;
                QByteArray pdf;
                QBuffer buffer(&pdf);
                QString error;
                if (!cadplot::writePdf(input, &buffer, &error)) {
                    EXPECT_FALSE(error.isEmpty()) << "a failed plot says why";
                    continue;
                }
                const pdfcheck::Verdict verdict = pdfcheck::checkBytes(pdf);
                EXPECT_TRUE(verdict.clean) << verdict.output.toStdString();
                ++pages;
            }
        }
    }
    RecordProperty("pages", pages);
    std::printf("%d pages of %lld files checked\n", pages, static_cast<long long>(files.size()));
    EXPECT_GE(pages, 60) << "most of the drawings plot";
}

} // namespace
