// F3's preview window asks the host for a picture of its own size, at the
// first show and again once a resize has come to rest.

#include "formfixture.h"
#include "previewwindow.h"
#include "runstatusline.h"

#include <QLabel>
#include <QTest>

namespace {

using namespace Qt::StringLiterals;

class PreviewTest : public FormFixture
{
protected:
    TForm5& acquired()
    {
        cad::ModelBuilder b;
        b.drawing(u"/p/A.dxf"_s).limits(0, 0, 420, 297).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"1"_s}});
        b.drawing(u"/p/B.dxf"_s).limits(0, 0, 420, 297).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"2"_s}});
        TForm5& f = open(b.build());
        f.Button1Click();
        f.show();
        return f;
    }
    QSize labelRoom(const TForm5& f) const
    {
        const auto* label = f.Preview->findChild<QLabel*>(u"PreviewPicture"_s);
        return label ? label->contentsRect().size() : QSize();
    }
};

TEST_F(PreviewTest, FirstPictureFillsTheWindow)
{
    TForm5& f = acquired();
    ASSERT_FALSE(f.Plot.printers.selectedText().isEmpty());
    ASSERT_FALSE(f.Plot.styles.selectedText().isEmpty()) << f.StatusLine->text().toStdString();

    f.StringGrid1->setFocus();
    QTest::keyClick(f.StringGrid1, Qt::Key_F3);

    ASSERT_NE(f.Preview, nullptr);
    ASSERT_TRUE(f.Preview->isVisible());
    ASSERT_EQ(plotter->previewSizes.size(), 1) << f.Preview->windowTitle().toStdString();
    const QSize asked = plotter->previewSizes.first();
    EXPECT_EQ(asked, labelRoom(f));
    // Nearly the whole window: only its margins are left out.
    EXPECT_GT(asked.width(), f.Preview->width() - 16);
    EXPECT_GT(asked.height(), f.Preview->height() - 16);
    EXPECT_EQ(f.Preview->picture().size(), asked);
}

TEST_F(PreviewTest, ResizedWindowGetsAPictureOfItsNewSize)
{
    TForm5& f = acquired();
    f.StringGrid1->setFocus();
    QTest::keyClick(f.StringGrid1, Qt::Key_F3);
    ASSERT_NE(f.Preview, nullptr);
    f.Preview->setResizeDelay(1);

    // Several sizes in a row, as a drag gives them: one picture when it rests.
    plotter->previewSizes.clear();
    f.Preview->resize(600, 400);
    f.Preview->resize(700, 500);
    f.Preview->resize(800, 560);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plotter->previewSizes.isEmpty(); }, 5000));
    EXPECT_EQ(plotter->previewSizes.size(), 1);
    EXPECT_EQ(plotter->previewSizes.first(), labelRoom(f));
    EXPECT_GT(plotter->previewSizes.first().width(), 780);
    EXPECT_EQ(f.Preview->picture().size(), labelRoom(f));

    // A row change redraws at the same size.
    plotter->previewSizes.clear();
    f.StringGrid1->setRow(2);
    f.StringGrid1Click();
    ASSERT_FALSE(plotter->previewSizes.isEmpty());
    EXPECT_EQ(plotter->previewSizes.last(), labelRoom(f));
    EXPECT_TRUE(f.Preview->windowTitle().endsWith(f.StringGrid1->cell(1, 2)));
}

} // namespace
