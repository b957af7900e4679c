// The window as Windows draws it (under Wine, on the run's virtual display):
// every caption of every page is there, whole, in a font that has its
// characters, and ink where it is; and tarnwick.exe itself saves a picture
// of each page. Pictures go to TARNWICK_SCREENSHOT_DIR when it is set, for a
// person to look at.

#include "formfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct Caption
{
    QWidget* widget;
    QString text;
    QRect room; // where the text must fit, in the widget's coordinates
};

QList<Caption> captionsOf(QWidget* page)
{
    QList<Caption> found;
    for (QLabel* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(page) && !l->text().isEmpty())
            found.append({l, l->text(), l->contentsRect()});
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(page) && !b->text().isEmpty())
            found.append({b, b->text(), b->rect()});
    for (QGroupBox* g : page->findChildren<QGroupBox*>())
        if (g->isVisibleTo(page) && !g->title().isEmpty())
            found.append({g, g->title(), g->rect()});
    return found;
}

// Pixels unlike the widget's background: text drawn, not an empty face.
int inkIn(const QImage& image, const QRect& area, QRgb background)
{
    int ink = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 80)
                ++ink;
    return ink;
}

QString pictureFolder(const QTemporaryDir& fallback)
{
    const QString wanted = qEnvironmentVariable("TARNWICK_SCREENSHOT_DIR");
    if (!wanted.isEmpty() && QDir().mkpath(wanted))
        return wanted;
    return fallback.path();
}

class WindowsWindowTest : public FormFixture
{
};

TEST_F(WindowsWindowTest, EveryCaptionOfEveryPageIsDrawnWholeInAFontThatHasItsCharacters)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"windows"_s) << "the real Windows platform, not offscreen";
    TForm5& f = open();
    f.show();
    ASSERT_EQ(f.PageControl1->count(), 3);
    const QStringList tabs{u"取得・印刷"_s, u"図面情報"_s, u"設定"_s};
    const QString folder = pictureFolder(dir);
    for (int page = 0; page < f.PageControl1->count(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(f.PageControl1->tabText(page).trimmed(), tabs[page]);
        f.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QImage window = f.grab().toImage();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window.save(QDir(folder).filePath(u"window-page%1.png"_s.arg(page + 1))));

        QWidget* sheet = f.PageControl1->widget(page);
        const QList<Caption> captions = captionsOf(sheet);
        EXPECT_GE(captions.size(), 3) << "a page of controls";
        for (const Caption& c : captions) {
            const QString text = QString(c.text).remove(u'&');
            SCOPED_TRACE(text.toStdString());
            const QFont font = c.widget->font();
            const QFontMetrics metrics(font);
            for (const char32_t ch : text.toUcs4()) {
                if (ch != U' ' && ch != U'\u3000') {
                    EXPECT_TRUE(metrics.inFontUcs4(ch)) << "U+" << std::hex << unsigned(ch) << " in "
                                                       << QFontInfo(font).family().toStdString();
                }
            }
            // Dialog fonts stand in for Tahoma and MS UI Gothic: a sans face.
            const QString family = QFontInfo(font).family();
            EXPECT_FALSE(family.contains(u"Serif"_s) || family.contains(u"Mincho"_s) || family.contains(u"Times"_s))
                << family.toStdString();
            if (!qobject_cast<QGroupBox*>(c.widget)) {
                EXPECT_LE(metrics.horizontalAdvance(text.split(u'\n').first()), c.room.width())
                    << "the caption fits its control";
            }
            const QImage face = c.widget->grab().toImage();
            const QRgb background = c.widget->palette().color(c.widget->backgroundRole()).rgb();
            EXPECT_GT(inkIn(face, face.rect(), background), 4 * text.size()) << "the caption is drawn";
        }
    }
}

TEST_F(WindowsWindowTest, TheProgramSavesAPictureOfEachPage)
{
    const QString exe = QStringLiteral(TARNWICK_EXE);
    const QString shots = dir.filePath(u"shots"_s);
    QProcess program;
    program.start(exe, {u"--screenshots"_s, QDir::toNativeSeparators(shots)});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    const QString folder = pictureFolder(dir);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QImage picture(QDir(shots).filePath(u"tarnwick-page%1.png"_s.arg(page)));
        ASSERT_FALSE(picture.isNull());
        EXPECT_GE(picture.width(), 400);
        EXPECT_GE(picture.height(), 300);
        // The tab row and the page's controls: dark text on a light face.
        EXPECT_GT(inkIn(picture, picture.rect(), qRgb(240, 240, 240)), 500);
        picture.save(QDir(folder).filePath(u"tarnwick-page%1.png"_s.arg(page)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The windows platform on the run's display (scripts/windows/test).
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
