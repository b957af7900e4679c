// A drawing's plot geometry is made at its first plot, not when it is
// opened: listing a drawing makes none, the first plot makes it from the
// file as it was opened, later plots take the same one.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/dxfsave.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"
#include "dxfgeometry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDpi = 100;

// Each test gets its own folder, model and plotter. openCopy() puts the drawing in the folder
// itself and the PDFs go to a subfolder, so a test can replace or empty the drawing without
// touching the output.
class LazyGeometryPlot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(plots()));
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, plots()});
    }
    QString plots() const { return m_dir.filePath(u"plots"_s); }
    // The number goes up with each plot of this drawing name into the folder, also after the
    // drawing was closed and opened again.
    QString plotted(int n) const { return plots() + u"/plot_frame-%1.pdf"_s.arg(n); }
    // A copy of the plot test drawing, opened.
    std::shared_ptr<cad::Document> openCopy()
    {
        const QString path = m_dir.filePath(u"plot_frame.dxf"_s);
        // QFile::copy does not overwrite, so a copy left by an earlier call in the same test has
        // to go first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"), path));
        return cad::openDxfDrawing(*m_model, path);
    }
    void plot(const std::shared_ptr<cad::Document>& doc)
    {
        // The outcome is dropped here: callers judge a plot by its PDF and by the last log entry.
        cad::runCommandText(*m_model, doc, plotAnswerText(u"PDF"_s, u"A3"_s, u"1:2"_s, u"acad.ctb"_s));
    }
    QString lastLog() const { return m_model->commandLog.isEmpty() ? QString() : m_model->commandLog.last().text; }
    // The red frame on the limits, at 1:2 centred on A3: 210 x 148.5 mm in the middle.
    void expectFrame(const QString& pdf) const
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QFile::exists(pdf)) << lastLog().toStdString();
        const QRectF frame = pdfprobe::boxMm(pdfprobe::raster(pdf, kDpi), kDpi, pdfprobe::red);
        // A3 is 420 x 297 mm, so the margins are (420 - 210) / 2 = 105 and (297 - 148.5) / 2 =
        // 74.25, and the far edges 105 + 210 = 315 and 74.25 + 148.5 = 222.75. A pixel at 100 dpi
        // is about 0.25 mm, so 1 mm allows some four pixels.
        EXPECT_NEAR(frame.left(), 105, 1.0);
        EXPECT_NEAR(frame.right(), 315, 1.0);
        EXPECT_NEAR(frame.top(), 74.25, 1.0);
        EXPECT_NEAR(frame.bottom(), 222.75, 1.0);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
};

TEST_F(LazyGeometryPlot, ADrawingIsListedWithoutItsGeometryAndTheFirstPlotMakesItOnce)
{
    auto doc = openCopy();
    ASSERT_TRUE(doc->geometrySource);
    EXPECT_EQ(doc->geometrySource->builds(), 0) << "opening made the geometry";

    // What an acquisition reads, through the automation interface.
    auto app = cad::makeApplication(m_model);
    auto docs = app->Documents();
    ASSERT_EQ(docs->Count(), 1);
    auto d = docs->Item(host::Variant(qint32(0)));
    EXPECT_EQ(d->GetVariable(u"DWGNAME"_s).toText(), u"plot_frame.dxf"_s);
    EXPECT_EQ(d->GetVariable(u"LIMMAX"_s).array().at(0).toDouble(), 420.0);
    auto space = d->ModelSpace();
    QStringList titles;
    for (qint32 i = 0; i < space->Count(); ++i) {
        auto entity = space->Item(host::Variant(i));
        if (entity->EntityName() != u"AcDbBlockReference")
            continue;
        auto reference = host::queryInterface<host::IAcadBlockReference>(entity);
        const host::Variant attributes = reference->GetAttributes();
        for (const host::Variant& a : attributes.array().items)
            titles << host::queryInterface<host::IAcadAttributeReference>(a.object())->TextString();
    }
    EXPECT_EQ(titles, QStringList{u"表題欄の値"_s});
    EXPECT_EQ(doc->geometrySource->builds(), 0) << "listing made the geometry";

    plot(doc);
    expectFrame(plotted(1));
    EXPECT_EQ(doc->geometrySource->builds(), 1);
    EXPECT_TRUE(doc->geometrySource->isBuilt());
    // Kept to compare addresses after the second plot: the same address means the same object,
    // where an equal copy would differ.
    const dxf::Geometry* first = doc->plotGeometry(nullptr).get();

    plot(doc);
    expectFrame(plotted(2));
    EXPECT_EQ(doc->geometrySource->builds(), 1) << "the second plot made it again";
    EXPECT_EQ(doc->plotGeometry(nullptr).get(), first);
}

// The geometry must be that of the drawing opened: the model serves its
// attribute values, and a file changed since would put other lines under them.
TEST_F(LazyGeometryPlot, AFileChangedAfterOpeningStillPlotsTheDrawingThatWasOpened)
{
    struct Case
    {
        const char* what;
        // Runs between opening and the first plot, while the geometry is still to be made.
        std::function<void(cad::Document&)> change;
        QString title; // the attribute value the plot must show
    };
    const Case cases[] = {
        {"replaced by another drawing",
         [](cad::Document& doc) {
             QFile::remove(doc.path);
             ASSERT_TRUE(QFile::copy(QStringLiteral(PLOT_FIXTURES "/paper_white.dxf"), doc.path));
         },
         u"表題欄の値"_s},
        {"emptied", [](cad::Document& doc) { QFile(doc.path).resize(0); }, u"表題欄の値"_s},
        {"saved with a new title before the first plot",
         [this](cad::Document& doc) {
             // Changes the value in the model and then saves, so the new title must show although
             // the geometry is that of the file as opened.
             doc.modelSpace[4].attributes[0].text = u"保存した表題"_s;
             cad::saveDrawing(*m_model, m_model->indexOf(doc.id));
         },
         u"保存した表題"_s},
    };
    // Runs on across the cases, since they plot the same drawing name into one folder.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = openCopy();
        // Guards the fixed index 4, which the saving case writes through.
        ASSERT_EQ(doc->modelSpace[4].attributes.size(), 1);
        c.change(*doc);
        plot(doc);
        ++n;
        expectFrame(plotted(n));
        const QString text = pdfprobe::text(plotted(n));
        EXPECT_TRUE(text.contains(u"図面タイトル テスト"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.title)) << text.toStdString();
        m_model->closeDocument(m_model->indexOf(doc->id));
    }
}

TEST_F(LazyGeometryPlot, APlotWhoseGeometryCannotBeMadeFailsAndSaysWhy)
{
    // No drawing is copied here, the document only carries the path. Its name still matters, as
    // plotted(1) is built from it.
    auto doc = m_model->addDocument(m_dir.filePath(u"plot_frame.dxf"_s));
    std::atomic<int> calls{0};
    doc->geometrySource = std::make_shared<cad::LazyGeometry>([&calls](QString* error) {
        ++calls;
        *error = u"plot_frame.dxf: out of memory while reading what the plot draws"_s;
        // A null result with the error text set is how a maker reports failure.
        return std::shared_ptr<const dxf::Geometry>();
    });
    plot(doc);
    EXPECT_FALSE(QFile::exists(plotted(1)));
    EXPECT_TRUE(lastLog().contains(u"out of memory while reading what the plot draws"_s)) << lastLog().toStdString();
    EXPECT_FALSE(lastLog().contains(u"Plot sent"_s)) << lastLog().toStdString();
    // Tried again at the next plot, as the memory may be there by then.
    plot(doc);
    // Two plots, two calls: a failure is not kept as the result.
    EXPECT_EQ(calls.load(), 2);
    EXPECT_FALSE(doc->geometrySource->isBuilt());
}

TEST(LazyGeometry, ThreadsAskingAtOnceGetOneGeometryMadeOnce)
{
    std::atomic<int> calls{0};
    cad::Document doc;
    doc.geometrySource = std::make_shared<cad::LazyGeometry>([&calls](QString*) {
        ++calls;
        return std::make_shared<const dxf::Geometry>();
    });
    // The copy shares the geometry source through its shared_ptr, so threads asking either
    // document must meet at one build.
    const cad::Document copy = doc; // as a plot job takes it
    constexpr int kThreads = 8;
    // Holds each thread until all eight have arrived, so that their calls overlap as far as
    // possible.
    std::latch start(kThreads);
    // Sized beforehand with one slot per thread, so the writes need no lock; the slots are read
    // after the joins.
    std::vector<const dxf::Geometry*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            got[size_t(i)] = (i % 2 ? copy : doc).plotGeometry(nullptr).get();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(calls.load(), 1);
    // Checked first, because eight null pointers would also pass the comparison below.
    ASSERT_NE(got[0], nullptr);
    for (const dxf::Geometry* g : got)
        EXPECT_EQ(g, got[0]);

    // A made-up drawing has none, and no error.
    cad::Document madeUp;
    // Filled beforehand, so that an empty text afterwards proves the call cleared it.
    QString error = u"left over"_s;
    EXPECT_EQ(madeUp.plotGeometry(&error), nullptr);
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
