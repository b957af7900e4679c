// The window's creation and exit with its two files beside the program.

#include "formfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

// Drives TForm5 through its start and exit and checks how the definition and settings files beside
// the program meet the grids, edits and the shared AttDefs list. A test puts files in place, calls
// open(), works the window, and calls close() where the exit's writing matters; a second open() in
// the same test then reads what the first run left. AttDefs holds two entries taken from the
// settings, followed by one per definition line, so the definitions start at index 2, the same
// number as their first column in StringGrid2. The later fixtures measure the laid-out window and
// the sideways scrolling of StringGrid2.
class FormTest : public FormFixture
{
};

// Nothing is written before open(), so the values checked here are the built-in defaults, and
// close() has to create both files itself.
TEST_F(FormTest, FirstStartWithoutFilesShowsDefaultsAndWritesBothFilesAtExit)
{
    TForm5& f = open();
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.PageControl1->tabText(0), u"\u3000取得・印刷\u3000"_s);
    const QStringList edits = {f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text(),
                               f.Edit5->text(), f.Edit6->text(), f.Edit7->text(), f.Edit8->text()};
    EXPECT_EQ(edits, (QStringList{{}, {}, u"TITLE"_s, u"ZSHEET"_s, u"TITLE"_s, u"ZITEM9"_s, u"TBTOTOP.lsp"_s,
                                  u"TBTOTOP"_s}));
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_EQ(f.StringGrid4->rowCount(), 1) << "caption row only";
    EXPECT_EQ(f.StringGrid2->colCount(), 5);
    // With no definitions the folder column is the last of the five, index 4, and it is hidden by
    // a width of 0.
    EXPECT_EQ(f.StringGrid2->colWidth(4), 0);
    EXPECT_EQ(f.StringGrid1->colWidth(1), 230);
    EXPECT_EQ(f.StringGrid1->colCount(), 9);
    EXPECT_FALSE(f.Button2->isEnabled());
    EXPECT_FALSE(f.Button4->isEnabled());
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_EQ(f.Label5->text(), u"0"_s);
    EXPECT_EQ(f.Label6->text(), u"/0"_s);
    // Two entries exist without a definition file: block and attribute names from Edit3/Edit4 and
    // from Edit5/Edit6.
    ASSERT_EQ(AttDefs.size(), 2);
    EXPECT_EQ(AttDefs[0].BlkName, u"TITLE"_s);
    EXPECT_EQ(AttDefs[0].TagName, u"ZSHEET"_s);
    EXPECT_EQ(AttDefs[1].TagName, u"ZITEM9"_s);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    close();
    EXPECT_TRUE(QFile::exists(definitionPath()));
    // No definition rows means no lines, yet the file is still created.
    EXPECT_TRUE(readFile(definitionPath()).isEmpty());
    const QString ini = QString::fromUtf8(readFile(settingsPath()));
    // Checks sections and keys in their written order. The keys stand on separate lines, so `.*`
    // can only reach from one to the next because the dot also matches line breaks.
    const QRegularExpression order(
        u"\\[Plot\\].*LastPrinter=.*LastCtbStb=.*\\[BlkAtt\\].*BlkName1=TITLE.*AttName1=ZSHEET.*"
        "BlkName2=TITLE.*AttName2=ZITEM9.*\\[RunLisp\\].*FileName=TBTOTOP\\.lsp.*Command=TBTOTOP.*"
        "\\[Form\\].*FNameWidth=230.*UseVBA=1"_s,
        QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(order.match(ini).hasMatch()) << ini.toStdString();
}

TEST_F(FormTest, DefinitionFileLaysOutTheGridsAndWidthsAreTakenBack)
{
    // Five lines, three definitions: the two-field line and the blank one are dropped. An empty
    // width and "abc" both become 0, and the sixth field "extra" is ignored.
    writeFile(definitionPath(), QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t120\ton\r\n"
                                                  "short\tline\r\n"
                                                  "作成日\tTITLE\tZDATE\t\r\n"
                                                  "\r\n"
                                                  "設計者\tTITLE\tZDRAWN\tabc\tON \textra\r\n"));
    TForm5& f = open();
    EXPECT_EQ(f.StringGrid2->colCount(), 3 + 5);
    EXPECT_EQ(f.StringGrid4->rowCount(), 3 + 1);
    EXPECT_EQ(f.StringGrid2->cell(2, 0), u"図面名称"_s);
    EXPECT_EQ(f.StringGrid2->colWidth(2), 120);
    // Column 3 belongs to the second definition, whose width field is empty; width 0 hides it.
    EXPECT_EQ(f.StringGrid2->colWidth(3), 0);
    EXPECT_EQ(f.StringGrid2->colWidth(5), 150) << "column after the definitions keeps its designed width";
    EXPECT_EQ(f.StringGrid2->colWidth(7), 0) << "folder column hidden";
    const QStringList row1 = {f.StringGrid4->cell(0, 1), f.StringGrid4->cell(1, 1), f.StringGrid4->cell(2, 1),
                              f.StringGrid4->cell(3, 1), f.StringGrid4->cell(4, 1), f.StringGrid4->cell(5, 1)};
    // The file's "on" is shown as "ON": the flag is recognised in either case and normalised on
    // loading.
    EXPECT_EQ(row1, (QStringList{u"1"_s, u"図面名称"_s, u"TITLE"_s, u"ZTITLE"_s, u"120"_s, u"ON"_s}));
    EXPECT_EQ(f.StringGrid4->cell(4, 3), u"0"_s);
    EXPECT_EQ(f.StringGrid4->cell(5, 3), QString()) << "\"ON \" is no flag";

    f.StringGrid2->setColWidth(3, 77);
    // Copies the current StringGrid2 widths into the width cells. Column 3 is the second
    // definition, so its 77 arrives in row 2 of StringGrid4.
    f.SpeedButton13Click();
    EXPECT_EQ(f.StringGrid4->cell(4, 2), u"77"_s);
    f.StringGrid4->setCell(5, 1, u"oN"_s);
    f.SpeedButton6Click();
    // The save writes the grid, not the old text: dropped lines are gone, "abc" has become 0, and
    // each line has five fields, so an empty flag leaves a trailing tab. The flag typed as "oN" is
    // kept as typed.
    EXPECT_EQ(readFile(definitionPath()),
              QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t120\toN\r\n"
                                "作成日\tTITLE\tZDATE\t77\t\r\n"
                                "設計者\tTITLE\tZDRAWN\t0\t\r\n"));
    // Index 3 is the two settings entries plus the second definition; saving refreshes AttDefs
    // without a restart.
    EXPECT_EQ(AttDefs[3].colwidth, 77);
    EXPECT_TRUE(AttDefs[2].ImeFlag);
    EXPECT_EQ(f.StringGrid2->colWidth(3), 77) << "the information grid keeps its widths";
}

// What the user is typing is what the save writes, even while the cell's
// editor is still open when the button is pressed.
TEST_F(FormTest, SaveTakesTheTextOfACellBeingEdited)
{
    // Four fields are enough for a definition; the flag may be missing.
    writeFile(definitionPath(), QByteArrayLiteral("a\tB\tC\t10\r\n"));
    TForm5& f = open();
    f.show();
    f.PageControl1->setCurrentIndex(2);
    StringGrid& g = *f.StringGrid4;
    // The model leaves out the caption row, so model row 0 is grid row 1. index() takes row then
    // column, while cell() takes column then row.
    g.setCurrentIndex(g.gridModel().index(0, 3)); // row 1, column 3
    g.edit(g.currentIndex());
    auto* editor = g.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(u"TYPED"_s);
    // Calling the handler directly moves no focus, so nothing else commits the open editor first;
    // the handler must do it.
    f.SpeedButton6Click();
    EXPECT_EQ(readFile(definitionPath()), QByteArrayLiteral("a\tB\tTYPED\t10\t\r\n"));
    EXPECT_EQ(AttDefs[2].TagName, u"TYPED"_s);
}

TEST_F(FormTest, SettingsComeBackAtTheNextStart)
{
    TForm5& f = open();
    f.Edit3->setText(u"図枠"_s);
    f.Edit7->setText(QString());
    f.CheckBox1->setChecked(false);
    f.StringGrid1->setColWidth(1, 0);
    // Quotes, a semicolon and an equals sign all carry meaning in INI text, so this name only
    // survives if writing and reading agree on quoting.
    f.LastPrinter = u"PDF \"A3\"; x=y"_s;
    close();

    TForm5& g = open();
    EXPECT_EQ(g.Edit3->text(), u"図枠"_s);
    EXPECT_EQ(g.Edit7->text(), QString()) << "present but empty stays empty";
    EXPECT_FALSE(g.CheckBox1->isChecked());
    EXPECT_EQ(g.LastPrinter, u"PDF \"A3\"; x=y"_s);
    EXPECT_EQ(AttDefs[0].BlkName, u"図枠"_s);
    // A stored width of 0 hides the file-name column, and the information
    // grid's as soon as the second page is shown.
    EXPECT_EQ(g.StringGrid1->colWidth(1), 0);
    EXPECT_EQ(g.StringGrid2->colWidth(1), 160);
    g.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(g.StringGrid2->colWidth(1), 0);
}

// Showing page 1 copies the file-name width from StringGrid1. A width set by hand in StringGrid2
// lasts while other pages are shown, but is overwritten at the next visit and never flows back.
TEST_F(FormTest, SecondPageTakesTheFileNameWidthEachTimeItIsShown)
{
    TForm5& f = open();
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(f.StringGrid2->colWidth(1), 230);
    f.StringGrid2->setColWidth(1, 300);
    f.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(f.StringGrid2->colWidth(1), 300);
    f.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(f.StringGrid2->colWidth(1), 230);
}

TEST_F(FormTest, BlockNameChangedDuringARunTakesEffectAtTheNextStart)
{
    // Both blocks carry the same tag with different values, so the cell shows which block name was
    // used: "1" for TITLE, "2" for WAKU.
    cad::ModelBuilder b;
    b.drawing(u"/p/a.dxf"_s)
        .insert(u"TITLE"_s, {{u"ZSHEET"_s, u"1"_s}})
        .insert(u"WAKU"_s, {{u"ZSHEET"_s, u"2"_s}});
    auto host = b.build();
    TForm5& f = open(host);
    f.Edit3->setText(u"WAKU"_s);
    f.Button1Click();
    // Still "1": editing Edit3 does not touch the AttDefs entries built at the start. close()
    // stores the new name and the next open() picks it up.
    EXPECT_EQ(f.StringGrid1->cell(7, 1), u"1"_s);
    close();
    TForm5& g = open(host);
    g.Button1Click();
    EXPECT_EQ(g.StringGrid1->cell(7, 1), u"2"_s);
}

TEST_F(FormTest, UnreadableDefinitionFileIsReportedAndLeftAlone)
{
    // A directory at the file's path makes the read fail on any platform and whatever the user's
    // rights.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"tarnwick.tsv"_s)); // cannot be read as a file
    TForm5& f = open();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(definitionPath())) << dialogs.messages[0].toStdString();
    EXPECT_EQ(AttDefs.size(), 2);
    EXPECT_EQ(f.StringGrid4->rowCount(), 1);
    EXPECT_EQ(f.StringGrid2->colCount(), 5);
    EXPECT_EQ(f.Edit4->text(), u"ZSHEET"_s);
    close();
    EXPECT_TRUE(QFileInfo(definitionPath()).isDir());
    EXPECT_TRUE(QFile::exists(settingsPath())) << "the settings are still written";
}

TEST_F(FormTest, DefinitionFileThatCannotBeWrittenStopsTheSettingsWrite)
{
    writeFile(definitionPath(), QByteArrayLiteral("a\tB\tC\t10\r\n"));
    writeFile(settingsPath(), QByteArrayLiteral("[Plot]\r\nLastPrinter=kept\r\n"));
    open();
    // The file turns into something that cannot be replaced.
    ASSERT_TRUE(QFile::remove(definitionPath()));
    // The subfolder makes the directory non-empty, so it cannot simply be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"tarnwick.tsv/sub"_s));
    // A different value makes a settings write visible in the byte comparison below.
    form->LastPrinter = u"changed"_s;
    close();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(definitionPath())) << dialogs.messages[0].toStdString();
    EXPECT_EQ(readFile(settingsPath()), QByteArrayLiteral("[Plot]\r\nLastPrinter=kept\r\n"));
}

} // namespace

namespace {

using namespace Qt::StringLiterals;

// How the window reads at rest: controls where they can be seen whole.
class FormLookTest : public FormFixture
{
};

#ifdef _WIN32
// Windows' Japanese UI fonts give every kana a full em: the designed 58 px
// buttons hold five of them inside their 1 px frame.
constexpr int kCaptionMargin = 2;
#else
// A 58 px button leaves 54 px for its caption here, against 56 px on Windows.
constexpr int kCaptionMargin = 4;
#endif

TEST_F(FormLookTest, FlatButtonsShowAFrameAtRest)
{
    TForm5& f = open();
    f.show();
    for (QToolButton* b : {f.SpeedButton1, f.SpeedButton2, f.SpeedButton4, f.SpeedButton7, f.SpeedButton8,
                           f.SpeedButton9, f.SpeedButton10, f.SpeedButton11, f.SpeedButton5, f.SpeedButton12,
                           f.SpeedButton13, f.SpeedButton6}) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->autoRaise()) << "stays flat";
        // An auto-raise button may draw a frame under the mouse, which would let the test pass
        // without a frame at rest.
        ASSERT_FALSE(b->underMouse());
        const QImage face = b->grab().toImage();
        const QColor page = b->parentWidget()->palette().color(QPalette::Window);
        // Taken from the image rather than the widget, since a grab on a scaled screen has more
        // pixels than the widget's size says.
        const int middle = face.height() / 2;
        // The left edge is a frame line, unlike the page around it.
        EXPECT_NE(face.pixelColor(0, middle).rgb(), page.rgb());
        EXPECT_NE(face.pixelColor(face.width() - 1, middle).rgb(), page.rgb());
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - kCaptionMargin) << "the caption fits";
    }
}

TEST_F(FormLookTest, GroupBoxControlsLieInsideTheFrameClearOfTheTitle)
{
    TForm5& f = open();
    f.show();
    for (QGroupBox* box : {f.GroupBox2, f.GroupBox3}) {
        const QRect inside = box->contentsRect();
        // The title needs room above the contents; with a top of 0 the containment check would say
        // nothing about it.
        ASSERT_GT(inside.top(), 0);
        // Only direct children, because geometry() is relative to the parent and so comparable
        // with the box's own rectangle.
        for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_TRUE(inside.contains(w->geometry())) << "inside " << inside.top() << ".." << inside.bottom()
                                                        << ", at " << w->y() << ".." << w->geometry().bottom();
        }
        // Nothing below runs into the box.
        for (QWidget* w : std::initializer_list<QWidget*>{f.Label15, f.SpeedButton13, f.SpeedButton6, f.StringGrid4})
            EXPECT_GT(w->y(), box->geometry().bottom()) << w->objectName().toStdString();
    }
    EXPECT_GE(f.StringGrid4->height(), 200) << "the definitions grid keeps most of its room";
}

TEST_F(FormLookTest, CheckedCountHasRoomForFourDigits)
{
    TForm5& f = open();
    f.Label5->setText(u"9999"_s);
    f.Label6->setText(u"/9999"_s);
    // For right-aligned text: a label at x 100, 40 wide, with 28 px of text starts its text at
    // 112. textRight is the counterpart for left-aligned text.
    const auto textLeft = [](const QLabel* l) {
        return l->x() + l->width() - l->fontMetrics().horizontalAdvance(l->text());
    };
    const auto textRight = [](const QLabel* l) { return l->x() + l->fontMetrics().horizontalAdvance(l->text()); };
    EXPECT_GT(f.Label4->x(), f.ComboBox2->geometry().right());
    EXPECT_LT(textRight(f.Label4), textLeft(f.Label5));
    EXPECT_LE(f.Label5->geometry().right(), f.Label6->x());
    EXPECT_LT(textRight(f.Label6), f.Button4->x());
    EXPECT_LT(textRight(f.Label6), f.Button2->x());
}

// One way of moving the scroll bar; the name also becomes the test's suffix, so it must hold only
// letters, digits or underscores.
struct SidewaysScroll
{
    const char* name;
    std::function<void(QScrollBar*)> scroll;
};

// Failure messages name the case.
void PrintTo(const SidewaysScroll& c, std::ostream* os)
{
    *os << c.name;
}

class InformationGridScroll : public FormFixture, public ::testing::WithParamInterface<SidewaysScroll>
{
};

// Scrolled sideways, the first column beside the fixed ones starts right at
// their edge: no tail of a column scrolled under them shows.
TEST_P(InformationGridScroll, NextColumnStartsAtTheFixedColumnsEdge)
{
    TForm5& f = open();
    f.show();
    f.PageControl1->setCurrentIndex(1);
    StringGrid* g = f.StringGrid2;
    // Six scrollable columns, 104 to 139 px wide and 729 px together. Unequal widths keep a fixed
    // step from landing on column edges by chance.
    g->setColCount(8);
    for (int c = 2; c < 8; ++c)
        g->setColWidth(c, 90 + 7 * c);
    // Lets pending layout work run, so the bar's range matches the new columns.
    QCoreApplication::processEvents();
    QScrollBar* bar = g->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    GetParam().scroll(bar);

    // Rules out a snap back to the start, where the columns would line up anyway; the one-pixel
    // move is the case at risk.
    EXPECT_GT(bar->value(), 0);
    const int fixedEdge = g->colWidth(0) + g->colWidth(1);
    const int next = g->columnAt(fixedEdge);
    // Columns 0 and 1 are fixed, and columnAt() gives -1 where there is no column; either result
    // fails here.
    ASSERT_GE(next, 2);
    // If column 2 were scrolled 50 px under the fixed ones, its position would be fixedEdge - 50.
    EXPECT_EQ(g->columnViewportPosition(next), fixedEdge) << "column " << next << " at scroll " << bar->value();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, InformationGridScroll,
    ::testing::Values(
        SidewaysScroll{"OnePixel", [](QScrollBar* bar) { bar->setValue(1); }},
        SidewaysScroll{"ToTheEnd", [](QScrollBar* bar) { bar->setValue(bar->maximum()); }},
        SidewaysScroll{"ArrowSteps",
                       [](QScrollBar* bar) {
                           for (int i = 0; i < 5; ++i)
                               bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                       }},
        SidewaysScroll{"PageThenStepBack",
                       [](QScrollBar* bar) {
                           bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                           bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                           // A step backwards, so that alignment is also checked when moving left.
                           bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
                       }},
        SidewaysScroll{"DraggedBackPartWay",
                       [](QScrollBar* bar) {
                           // Approaches from the far end and stops off the midpoint: a maximum of
                           // 400 gives a target of 203.
                           bar->setValue(bar->maximum());
                           bar->setValue(bar->maximum() / 2 + 3);
                       }}),
    [](const ::testing::TestParamInfo<SidewaysScroll>& info) { return std::string(info.param.name); });

} // namespace
