// What a sheet shows on white paper: colour 7 and true-colour white as
// black ink, lines on the plot area's edge at their full width, and the
// command log naming what a drawing holds that the plot leaves out.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kDpi = 200;

class PaperInk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{QStringLiteral(PLOT_STYLES), m_dir.path()});
    }
    // Plots the fixture on the PDF device, A4 landscape; the page as pixels.
    QImage plot(const QString& drawing, const QString& scale, const QString& table, bool extents = false)
    {
        const auto doc = cad::openDxfDrawing(*m_model, QStringLiteral(PLOT_FIXTURES "/") + drawing + QStringLiteral(".dxf"));
        QStringList answers = plotAnswerText(QStringLiteral("PDF"), QStringLiteral("A4"), scale, table).split(u'\r');
        answers[8] = extents ? QStringLiteral("E") : QStringLiteral("L");
        cad::runCommandText(*m_model, doc, answers.join(u'\r'));
        const QString pdf = m_dir.filePath(QStringLiteral("%1-%2.pdf").arg(drawing).arg(++m_plots[drawing]));
        EXPECT_TRUE(QFile::exists(pdf)) << log().toStdString();
        return pdfprobe::raster(pdf, kDpi);
    }
    QString log() const
    {
        QStringList lines;
        for (const cad::Command& c : m_model->commandLog)
            lines.append(c.text);
        return lines.join(u'\n');
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::map<QString, int> m_plots;
};

// Pixels of the page region (mm from the top left) that pass the test.
template <class Test>
int inRegion(const QImage& image, QRectF mm, Test test)
{
    const double px = kDpi / 25.4;
    const QRect r = QRect(QPoint(int(mm.left() * px), int(mm.top() * px)), QPoint(int(mm.right() * px), int(mm.bottom() * px)))
                        .intersected(image.rect());
    return pdfprobe::count(image.copy(r), test);
}

struct InkCase
{
    const char* table; // "." for none
    bool circleRed;
};

class WhiteOnPaper : public PaperInk, public ::testing::WithParamInterface<InkCase>
{
};

TEST_P(WhiteOnPaper, PlotsAsDarkInkAndOtherColoursStay)
{
    // 1:1 on A4 landscape, centred: drawing (x, y) is at (48.5 + x, 155 - y) mm.
    const QImage page = plot(QStringLiteral("paper_white"), QStringLiteral("1:1"), QString::fromLatin1(GetParam().table));
    ASSERT_FALSE(page.isNull());
    const struct { const char* what; QRectF mm; } inked[] = {
        {"line on a layer of colour 7", QRectF(QPointF(68.5, 73), QPointF(128.5, 77))},
        {"line on a layer of true-colour white", QRectF(QPointF(68.5, 88), QPointF(128.5, 92))},
        {"text in true-colour white", QRectF(QPointF(58.5, 115), QPointF(108.5, 135))},
    };
    for (const auto& region : inked) {
        EXPECT_GT(inRegion(page, region.mm, pdfprobe::dark), 200) << region.what;
        EXPECT_EQ(inRegion(page, region.mm, pdfprobe::coloured), 0) << region.what;
    }
    const QRectF circle(QPointF(168.5, 75), QPointF(228.5, 135));
    if (GetParam().circleRed) {
        EXPECT_GT(inRegion(page, circle, pdfprobe::red), 200);
    } else {
        EXPECT_EQ(inRegion(page, circle, pdfprobe::coloured), 0);
        EXPECT_GT(inRegion(page, circle, pdfprobe::dark), 200);
    }
}

// Named by table: a parameter's bytes (a pointer among them) would make the
// names differ from one run of the program to the next.
INSTANTIATE_TEST_SUITE_P(Tables, WhiteOnPaper,
                         ::testing::Values(InkCase{".", true}, InkCase{"pens.ctb", true},
                                           InkCase{"monochrome.ctb", false}),
                         [](const ::testing::TestParamInfo<InkCase>& info) {
                             const std::string table = info.param.table;
                             return table == "." ? std::string("NoTable")
                                                 : table == "pens.ctb" ? std::string("Pens") : std::string("Monochrome");
                         });

// The run of ink along a row (or column) from start in steps of step,
// beginning at the first inked pixel; in mm.
double runMm(const QImage& image, QPoint start, QPoint step)
{
    const auto ink = [](QRgb c) { return qGray(c) < 160; };
    QPoint p = start;
    while (image.rect().contains(p) && !ink(image.pixel(p)))
        p += step;
    int n = 0;
    for (; image.rect().contains(p) && ink(image.pixel(p)); p += step)
        ++n;
    return n * 25.4 / kDpi;
}

class EdgeLines : public PaperInk, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EdgeLines, KeepTheirWholeWidthWhenFitted)
{
    // A 2 mm rectangle on the limits fitted to A4, which has the limits' shape.
    const QImage page = plot(QStringLiteral("paper_edge"), QStringLiteral("Fit"), QStringLiteral("."), GetParam());
    ASSERT_FALSE(page.isNull());
    const int w = page.width(), h = page.height();
    const double middle = runMm(page, QPoint(w / 2 - w / 20, h / 2), QPoint(1, 0));
    EXPECT_NEAR(middle, 2.0, 0.3) << "the line in the middle";
    const struct { const char* edge; QPoint start, step; } edges[] = {
        {"left", QPoint(0, h / 2), QPoint(1, 0)},
        {"right", QPoint(w - 1, h / 2), QPoint(-1, 0)},
        {"top", QPoint(w / 4, 0), QPoint(0, 1)},
        {"bottom", QPoint(w / 4, h - 1), QPoint(0, -1)},
    };
    for (const auto& e : edges)
        EXPECT_NEAR(runMm(page, e.start, e.step), middle, 0.2) << e.edge << " edge";
}

INSTANTIATE_TEST_SUITE_P(Areas, EdgeLines, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Extents" : "Limits"; });

TEST_F(PaperInk, CommandLogNamesWhatThePlotLeftOut)
{
    plot(QStringLiteral("paper_notdrawn"), QStringLiteral("1:1"), QStringLiteral("."));
    ASSERT_FALSE(m_model->commandLog.isEmpty());
    const QString line = m_model->commandLog.last().text;
    EXPECT_TRUE(line.contains(QStringLiteral("Plot sent: written to "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("; not drawn: REGION \u00d73, ACME_WIDGET \u00d71"))) << line.toStdString();

    // A drawing that draws whole says nothing of the kind.
    plot(QStringLiteral("paper_edge"), QStringLiteral("1:1"), QStringLiteral("."));
    EXPECT_FALSE(m_model->commandLog.last().text.contains(QStringLiteral("not drawn"))) << log().toStdString();
}

} // namespace
