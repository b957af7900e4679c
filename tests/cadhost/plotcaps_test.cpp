// Drawings a plot must refuse or stop: blocks that insert themselves, block
// nesting and multiplication past the caps, a cancelled plot; and the sample
// drawings, which must pass the caps and still plot.

#include "../common/qtprinters.h"
#include "blockdrawing.h"
#include "drawingpainter.h"
#include "dxfreader.h"
#include "pdfplot.h"
#include "pdfprobe.h"
#include "plotcost.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

DxfDrawing read(const BlockDrawing& drawing)
{
    return readDxfData(drawing.bytes(), QStringLiteral("test.dxf"));
}

// The input only borrows the geometry, so the drawing must outlive it.
cadplot::PlotInput inputFor(const DxfDrawing& drawing)
{
    cadplot::PlotInput input;
    input.geometry = drawing.geometry.get();
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A3);
    return input;
}

// writePdf's answer; out must stay untouched when the plot is refused.
struct Written
{
    // All four values are filled by plotToBuffer. The flag opened tells a plot refused before any
    // output from one that failed while writing.
    bool ok = false;
    QString error;
    QByteArray pdf;
    bool opened = false;
};

// The buffer is handed over closed, so it is open afterwards only if writePdf got as far as
// opening it. That makes opened the sign that a page was begun.
Written plotToBuffer(const cadplot::PlotInput& input)
{
    Written w;
    QBuffer buffer(&w.pdf);
    w.ok = cadplot::writePdf(input, &buffer, &w.error);
    w.opened = buffer.isOpen();
    return w;
}

// The error is compared in full, with measurePlot's answer as well as writePdf's, so both have to
// report a loop in the same words.
struct RefusedDrawing
{
    const char* name;
    BlockDrawing drawing;
    QString error;
};

// The shortest loop: the block's own definition holds the insert that leads back to it.
BlockDrawing selfInsert()
{
    BlockDrawing d;
    d.beginBlock(QStringLiteral("LOOP")).line(0, 0, 10, 0).insert(QStringLiteral("LOOP"), 5, 5).endBlock();
    d.insert(QStringLiteral("LOOP"), 100, 100);
    return d;
}

// A inserts B before B is defined, so the loop can be seen only once both blocks are read. The
// drawing enters it at A, and the expected path therefore starts and ends there.
BlockDrawing throughAnother()
{
    BlockDrawing d;
    d.beginBlock(QStringLiteral("A")).line(0, 0, 10, 0).insert(QStringLiteral("B"), 1, 1).endBlock();
    d.beginBlock(QStringLiteral("B")).line(0, 0, 0, 10).insert(QStringLiteral("A"), 1, 1).endBlock();
    d.insert(QStringLiteral("A"), 100, 100);
    return d;
}

// A small file that multiplies without end: each level inserts its own
// block a few hundred times.
BlockDrawing manyCopiesOfItself()
{
    // Followed level by level this would give 200, then 40,000, then 8,000,000 instances. The
    // expected error still names the loop and not a cap, so the loop has to be found before the
    // counts are judged.
    BlockDrawing d;
    d.beginBlock(QStringLiteral("SWARM")).line(0, 0, 1, 1);
    for (int i = 0; i < 200; ++i)
        d.insert(QStringLiteral("SWARM"), i, i);
    d.endBlock();
    d.insert(QStringLiteral("SWARM"), 0, 0);
    return d;
}

// TOP and MID lead to the loop but are not part of it. The expected path is B1 > B2 > B1, without
// the blocks above.
BlockDrawing deepInAChain()
{
    BlockDrawing d;
    d.beginBlock(QStringLiteral("TOP")).insert(QStringLiteral("MID"), 0, 0).endBlock();
    d.beginBlock(QStringLiteral("MID")).insert(QStringLiteral("B1"), 0, 0).endBlock();
    d.beginBlock(QStringLiteral("B1")).line(0, 0, 1, 1).insert(QStringLiteral("B2"), 0, 0).endBlock();
    d.beginBlock(QStringLiteral("B2")).insert(QStringLiteral("B1"), 0, 0).endBlock();
    d.insert(QStringLiteral("TOP"), 0, 0);
    return d;
}

TEST(PlotCaps, BlocksThatInsertThemselvesAreRefusedNamingTheBlock)
{
    const RefusedDrawing cases[] = {
        {"direct", selfInsert(), QStringLiteral("block \"LOOP\" inserts itself")},
        {"through another block", throughAnother(), QStringLiteral("block \"A\" inserts itself (A > B > A)")},
        {"hundreds of times", manyCopiesOfItself(), QStringLiteral("block \"SWARM\" inserts itself")},
        {"below other blocks", deepInAChain(), QStringLiteral("block \"B1\" inserts itself (B1 > B2 > B1)")},
    };
    for (const RefusedDrawing& c : cases) {
        SCOPED_TRACE(c.name);
        const DxfDrawing drawing = read(c.drawing);
        QString error;
        // The empty braces stand for the default caps.
        EXPECT_FALSE(cadplot::measurePlot(*drawing.geometry, {}, &error));
        EXPECT_EQ(error, c.error);

        // Neither the limits nor the extents plot starts a page.
        for (const bool extents : {false, true}) {
            // The plot of the extents has to find the drawing's size first, which also means
            // walking the blocks; a loop must be refused there too and not followed.
            cadplot::PlotInput input = inputFor(drawing);
            input.setup.extents = extents;
            const Written w = plotToBuffer(input);
            EXPECT_FALSE(w.ok);
            EXPECT_EQ(w.error, c.error);
            EXPECT_FALSE(w.opened);
            EXPECT_TRUE(w.pdf.isEmpty());
        }
    }
}

// 3000 x 3000 copies are 9,000,000 instances from a single insert. At one line each they would
// break the primitive cap of 5,000,000 as well, but the instances are what the error names.
TEST(PlotCaps, GridInsertOfThreeThousandSquaredIsRefusedBeforeDrawing)
{
    BlockDrawing d;
    d.beginBlock(QStringLiteral("CELL")).line(0, 0, 1, 0).endBlock();
    d.insert(QStringLiteral("CELL"), 0, 0, 3000, 3000, 2, 2);
    const DxfDrawing drawing = read(d);
    const Written w = plotToBuffer(inputFor(drawing));
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, QStringLiteral("the drawing is too complex to plot: 9000000 block instances, at most 1000000"));
    EXPECT_FALSE(w.opened);
    EXPECT_TRUE(w.pdf.isEmpty());
}

TEST(PlotCaps, PrimitivesPastTheCapAreRefused)
{
    // 900,000 instances pass their cap; their 6 lines each do not.
    BlockDrawing d;
    d.beginBlock(QStringLiteral("HATCHED"));
    for (int i = 0; i < 6; ++i)
        d.line(0, i, 1, i);
    d.endBlock();
    // 1000 x 900 copies of 6 lines make 5,400,000 primitives, the number the error must give.
    d.insert(QStringLiteral("HATCHED"), 0, 0, 1000, 900, 2, 2);
    const DxfDrawing drawing = read(d);
    QString error;
    EXPECT_FALSE(cadplot::measurePlot(*drawing.geometry, {}, &error));
    EXPECT_EQ(error, QStringLiteral("the drawing is too complex to plot: 5400000 primitives, at most 5000000"));
    EXPECT_FALSE(plotToBuffer(inputFor(drawing)).opened);
}

// Builds blocks L0 to L(levels - 1), each inserting the next, with the only line in the last one;
// chain(3) is L0 > L1 > L2. Levels must be at least 1. Anything drawn at all shows that the whole
// chain was walked.
BlockDrawing chain(int levels)
{
    BlockDrawing d;
    for (int i = 0; i + 1 < levels; ++i)
        d.beginBlock(QStringLiteral("L%1").arg(i)).insert(QStringLiteral("L%1").arg(i + 1), 1, 1).endBlock();
    d.beginBlock(QStringLiteral("L%1").arg(levels - 1)).line(0, 0, 200, 100, QStringLiteral("0"), 1).endBlock();
    d.insert(QStringLiteral("L0"), 100, 100);
    return d;
}

// The cap is inclusive: 16 blocks, L0 to L15, are drawn, and the 17th is one too many. The error
// names the outermost block, where the nesting starts.
TEST(PlotCaps, NestingUpToTheCapIsDrawnAndDeeperIsRefused)
{
    const DxfDrawing deepest = read(chain(16));
    QString error;
    ASSERT_TRUE(cadplot::measurePlot(*deepest.geometry, {}, &error)) << error.toStdString();
    const Written w = plotToBuffer(inputFor(deepest));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chain.pdf"));
    QFile file(pdf);
    // The tools in pdfprobe read files, so the plot held in memory is written out first, and
    // closed below so that all its bytes are on disk.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(w.pdf) == w.pdf.size());
    file.close();
    EXPECT_GT(pdfprobe::count(pdfprobe::raster(pdf, 100), pdfprobe::red), 50) << "the innermost block's line";

    const DxfDrawing tooDeep = read(chain(17));
    EXPECT_FALSE(cadplot::measurePlot(*tooDeep.geometry, {}, &error));
    EXPECT_EQ(error, QStringLiteral("block \"L0\" nests blocks 17 levels deep; at most 16 can be plotted"));
}

TEST(PlotCaps, CountsFollowGridsNestingAndLayersThatDoNotPlot)
{
    BlockDrawing d;
    // The two layers cover the two ways not to be plotted, and both an insert and a plain line are
    // placed on such layers, so neither kind may add to the counts.
    d.layer(QStringLiteral("OFF"), 2, false).layer(QStringLiteral("ICE"), 3, true, true);
    d.beginBlock(QStringLiteral("LEAF"))
        .line(0, 0, 1, 1)                                   // 1 segment
        .polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}})          // 3, open
        .line(0, 0, 2, 2, QStringLiteral("OFF"))             // not drawn
        .endBlock();
    d.beginBlock(QStringLiteral("MID"))
        .line(0, 0, 1, 0)                                                          // 1
        .insert(QStringLiteral("LEAF"), 0, 0, 2, 1, 5, 0)                          // 2 instances, 8
        .insert(QStringLiteral("LEAF"), 0, 0, 1, 1, 0, 0, QStringLiteral("ICE"))   // not drawn
        .insert(QStringLiteral("NOSUCH"), 0, 0)                                    // no such block
        .endBlock();
    d.insert(QStringLiteral("MID"), 0, 0, 3, 4, 20, 20); // 12 x (1 + 2) instances, 12 x 9
    d.text(QStringLiteral("ABC"), 5, 5);                  // 3 characters
    // An insert on a layer that does not plot adds no instance and none of its block's primitives,
    // though LEAF's own lines are on another layer.
    d.insert(QStringLiteral("LEAF"), 0, 0, 1, 1, 0, 0, QStringLiteral("OFF"));
    d.line(0, 0, 100, 100);                               // 1
    const DxfDrawing drawing = read(d);
    QString error;
    const auto cost = cadplot::measurePlot(*drawing.geometry, {}, &error);
    ASSERT_TRUE(cost) << error.toStdString();
    EXPECT_EQ(cost->instances, 36u);
    EXPECT_EQ(cost->primitives, 108u + 3 + 1);

    // The painter counts the same, and holds the caps itself: one below
    // either count stops its walk.
    cadplot::PaintOptions options;
    // Caps equal to the counts must pass: a cap is the highest number allowed, not the first one
    // refused.
    options.caps.primitives = cost->primitives;
    options.caps.instances = cost->instances;
    EXPECT_TRUE(cadplot::DrawingPainter(*drawing.geometry, options).extents(&error)) << error.toStdString();
    options.caps.primitives = cost->primitives - 1;
    EXPECT_FALSE(cadplot::DrawingPainter(*drawing.geometry, options).extents(&error));
    // 112 - 1 = 111. The painter stops as soon as it passes the cap and so can only say "more
    // than", while measurePlot reports the whole count.
    EXPECT_EQ(error, QStringLiteral("the drawing is too complex to plot: more than 111 primitives"));
    // Put back so that only the instance cap, 36 - 1 = 35, can stop the next walk.
    options.caps.primitives = cost->primitives;
    options.caps.instances = cost->instances - 1;
    EXPECT_FALSE(cadplot::DrawingPainter(*drawing.geometry, options).extents(&error));
    EXPECT_EQ(error, QStringLiteral("the drawing is too complex to plot: more than 35 block instances"));
}

TEST(PlotCaps, SampleDrawingsPassWithRoomAndStillPlot)
{
    QStringList files;
    for (const char* folder : {"drawings", "other"}) {
        const QDir dir(QStringLiteral(EXAMPLES_DIR "/%1").arg(QLatin1String(folder)));
        for (const QString& name : dir.entryList({QStringLiteral("*.dxf")}, QDir::Files))
            files.append(dir.filePath(name));
    }
    // Guards against a wrong folder, with which the loop below would check nothing and pass.
    ASSERT_GE(files.size(), 7);
    const cadplot::PlotCaps caps;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const DxfDrawing drawing = readDxfFile(path);
        QString error;
        const auto cost = cadplot::measurePlot(*drawing.geometry, caps, &error);
        ASSERT_TRUE(cost) << error.toStdString();
        EXPECT_GT(cost->primitives, 10u);
        // The samples must stay below a thousandth of the cap: under 5,000 primitives with the
        // default of 5,000,000.
        EXPECT_LT(cost->primitives * 1000, caps.primitives);
    }

    // A-101 on A3, fitted: its frame spans the sheet, its walls are red.
    const DxfDrawing drawing = readDxfFile(QStringLiteral(EXAMPLES_DIR "/drawings/A-101.dxf"));
    const Written w = plotToBuffer(inputFor(drawing));
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("A-101.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(w.pdf) == w.pdf.size());
    file.close();
    const QImage image = pdfprobe::raster(pdf, 100);
    const QRectF drawn = pdfprobe::boxMm(image, 100, pdfprobe::dark);
    // An A3 sheet is 420 x 297 mm, so a box of more than 380 x 260 mm leaves room for margins but
    // not for a drawing plotted too small.
    EXPECT_GT(drawn.width(), 380);
    EXPECT_GT(drawn.height(), 260);
    EXPECT_GT(pdfprobe::count(image, pdfprobe::red), 100);
}

// The drawing is one that would plot, so the refusal comes from the flag alone. The input holds a
// pointer to the flag, which must live until the plot returns.
TEST(PlotCancel, FlagSetBeforeThePlotStartsNoPage)
{
    const DxfDrawing drawing = read(chain(3));
    const std::atomic<bool> cancel{true};
    cadplot::PlotInput input = inputFor(drawing);
    input.cancel = &cancel;
    const Written w = plotToBuffer(input);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, QStringLiteral("cancelled"));
    EXPECT_FALSE(w.opened);
    EXPECT_TRUE(w.pdf.isEmpty());
}

// The plot runs on a worker thread; the flag is set from this one once the
// worker is drawing, and the worker stops within a few thousand primitives.
TEST(PlotCancel, FlagSetFromAnotherThreadStopsThePlotMidway)
{
    constexpr int kInserts = 5000;
    BlockDrawing d;
    d.beginBlock(QStringLiteral("TAG")).line(0, 0, 4, 0).line(0, 0, 0, 4).endBlock();
    // Lays the inserts out 100 to a row, 4 units apart: number 250 goes to x = 200, y = 8.
    for (int i = 0; i < kInserts; ++i)
        d.insertWithAttribute(QStringLiteral("TAG"), i % 100 * 4, i / 100 * 4, QStringLiteral("N"), QStringLiteral("x"));
    const DxfDrawing drawing = read(d);

    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex; cancel is atomic because the plot reads it without taking the lock.
    bool drawing_started = false;
    int calls = 0; // attribute texts asked for: one per block reference drawn
    cadplot::PlotInput input = inputFor(drawing);
    input.cancel = &cancel;
    input.attributeText = [&](int, int) {
        // Only the first call stops to announce itself and then waits for the flag. Without that
        // wait a fast plot could finish before this thread had set it.
        if (++calls == 1) {
            std::unique_lock lock(mutex);
            drawing_started = true;
            changed.notify_all();
            changed.wait(lock, [&] { return cancel.load(); });
        }
        return QStringLiteral("x");
    };
    Written w;
    std::thread worker([&] { w = plotToBuffer(input); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return drawing_started; });
        // Set while the lock is held: the worker either sees it when it checks its condition or is
        // already waiting and gets the notification.
        cancel = true;
        changed.notify_all();
    }
    // w and calls are plain variables written by the worker, so they may be read only after the
    // join.
    worker.join();
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.error, QStringLiteral("cancelled"));
    // Fewer than 2,500 of the 5,000 inserts may have been drawn, which a plot that looks at the
    // flag only at its start or end would not meet.
    EXPECT_LT(calls, kInserts / 2);
}

} // namespace
