// The controls of the window, at their designed places (96 dpi).

#include "TarnwickUnit.h"

#include "anchors.h"
#include "drawinglistdelegate.h"
#include "fonts.h"
#include "runstatusline.h"
#include "stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Size of the tab widget and progress bar together; the status line is added below it.
constexpr QSize kClientSize(496, 385);
// Page size for which the control rectangles are written. The drawing list, for example, ends at 3
// + 482 = 485 and 164 + 177 = 341, leaving 3 pixels to the right and below.
constexpr QSize kPageSize(488, 344);
constexpr int kProgressHeight = 13;
// The last run's outcome, one line under the progress bar.
constexpr int kStatusHeight = 18;
// 385 + 18 gives a window of 496 by 403.
constexpr QSize kWindowSize(kClientSize.width(), kClientSize.height() + kStatusHeight);

// Works for widget types that can be constructed from a parent alone. The parent owns the result,
// so callers keep the pointer without deleting it.
template <class W>
W* place(QWidget* parent, const QString& name, const QRect& rect)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(rect);
    return w;
}

// Takes only the top left corner, as the size comes from the text and the font at this moment. A
// longer text set later would not widen the label.
QLabel* label(QWidget* parent, const QString& name, int x, int y, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QRect& rect, const QString& text)
{
    auto* b = place<QPushButton>(parent, name, rect);
    b->setText(text);
    return b;
}

// Flat buttons still look like buttons at rest: a light frame and face, so
// they do not read as labels until the mouse finds them.
const char kSpeedButtonStyle[] =
    "QToolButton { border: 1px solid #b4b4b4; border-radius: 2px; background: #f4f4f4; padding: 0px 1px; }"
    "QToolButton:hover { border-color: #6f94c4; background: #e6effa; }"
    "QToolButton:pressed, QToolButton:checked { border-color: #4f74a4; background: #d0def2; }"
    "QToolButton:disabled { border-color: #d8d8d8; color: #a0a0a0; }";

// The style sheet draws the frame that auto-raise would otherwise show only under the mouse.
QToolButton* speedButton(QWidget* parent, const QString& name, const QRect& rect, const QString& text)
{
    auto* b = place<QToolButton>(parent, name, rect);
    b->setText(text);
    b->setAutoRaise(true);
    b->setStyleSheet(QString::fromLatin1(kSpeedButtonStyle));
    return b;
}

// Where controls may start inside a group box: below its title and frame
// line, whose height depends on the style and the font.
int contentsTop(const QGroupBox* box)
{
    // Has to be read after the title is set, because the title's height is part of what the
    // contents rectangle leaves out.
    return box->contentsRect().top();
}

QComboBox* dropDown(QWidget* parent, const QString& name, const QRect& rect)
{
    auto* c = place<QComboBox>(parent, name, rect);
    c->setEditable(false); // a choice among the items only
    c->setFont(gothicFont(13));
    return c;
}

// Sets no position: each caller hands the grid's rectangle to Anchors. The two rows are the
// caption row and one empty data row.
StringGrid* grid(QWidget* parent, const QString& name, int cols, int fixedCols, int defaultWidth)
{
    auto* g = new StringGrid(parent);
    g->setObjectName(name);
    g->setColCount(cols);
    g->setFixedCols(fixedCols);
    g->setDefaultColWidth(defaultWidth);
    g->setRowHeights(19);
    g->setRowCount(2);
    g->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fcfcfc, stop:1 #dcdcdc);"
        " border: 0px; border-right: 1px solid #a0a0a0; border-bottom: 1px solid #a0a0a0; padding-left: 2px; }"));
    return g;
}

} // namespace

// Places everything at fixed coordinates and then registers with Anchors the controls that follow
// the window's size. The variables p and g stand for the current page and group box and are
// reassigned along the way, so a block moved elsewhere would land on another parent.
void TForm5::createControls()
{
    // Set before any child exists, because label() measures its text in the inherited font.
    setFont(tahomaFont(11));
    resize(kWindowSize);

    // The parts are stacked without gaps: tabs from 0 to 372, the progress bar to 385 and the
    // status line to 403.
    PageControl1 = place<QTabWidget>(this, QStringLiteral("PageControl1"),
                                     QRect(0, 0, kClientSize.width(), kClientSize.height() - kProgressHeight));
    ProgressBar1 = place<QProgressBar>(this, QStringLiteral("ProgressBar1"),
                                       QRect(0, kClientSize.height() - kProgressHeight, kClientSize.width(), kProgressHeight));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusLine = place<RunStatusLine>(this, QStringLiteral("StatusLine"),
                                      QRect(0, kClientSize.height(), kClientSize.width(), kStatusHeight));
    // The reference size is passed explicitly and must be the one the rectangles below were
    // computed from. The tab widget takes up extra height, while the two bars keep theirs and move
    // with the bottom edge.
    auto* window = new Anchors(this, kWindowSize);
    window->add(PageControl1, PageControl1->geometry(), Anchors::Right | Anchors::Bottom);
    window->add(ProgressBar1, ProgressBar1->geometry(), Anchors::Right | Anchors::KeepToBottom);
    window->add(StatusLine, StatusLine->geometry(), Anchors::Right | Anchors::KeepToBottom);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    // Adding the pages while they are still empty makes them descendants of the window, so labels
    // created on them later are measured in its font. The tab widget also becomes their owner.
    PageControl1->addTab(TabSheet1, QStringLiteral("\u3000取得・印刷\u3000"));
    PageControl1->addTab(TabSheet2, QStringLiteral("\u3000図面情報\u3000"));
    PageControl1->addTab(TabSheet4, QStringLiteral("\u3000設定\u3000"));

    // First page.
    QWidget* p = TabSheet1;
    Button1 = button(p, QStringLiteral("Button1"), {3, 0, 75, 31}, QStringLiteral("取得"));
    SpeedButton1 = speedButton(p, QStringLiteral("SpeedButton1"), {100, 9, 61, 22}, QStringLiteral("すべて ON"));
    SpeedButton2 = speedButton(p, QStringLiteral("SpeedButton2"), {162, 9, 61, 22}, QStringLiteral("すべて OFF"));
    SpeedButton4 = speedButton(p, QStringLiteral("SpeedButton4"), {235, 9, 61, 22}, QStringLiteral("ファイル名"));
    SpeedButton7 = speedButton(p, QStringLiteral("SpeedButton7"), {296, 9, 58, 22}, QStringLiteral("シート番号"));
    SpeedButton8 = speedButton(p, QStringLiteral("SpeedButton8"), {354, 9, 61, 22}, QStringLiteral("ページ番号"));
    SpeedButton9 = speedButton(p, QStringLiteral("SpeedButton9"), {421, 9, 58, 22}, QStringLiteral("取得順"));
    // This box has no title, so its controls use fixed positions, unlike the boxes on the settings
    // page.
    GroupBox1 = place<QGroupBox>(p, QStringLiteral("GroupBox1"), {3, 37, 480, 95});
    QWidget* g = GroupBox1;
    Label1 = label(g, QStringLiteral("Label1"), 18, 16, QStringLiteral("プリンター"));
    ComboBox1 = dropDown(g, QStringLiteral("ComboBox1"), {67, 8, 306, 21});
    Label8 = label(g, QStringLiteral("Label8"), 8, 43, QStringLiteral("用紙サイズ"));
    // Narrower than designed, leaving room for four-digit counts on the
    // row below; paper and plot style names are short.
    ComboBox3 = dropDown(g, QStringLiteral("ComboBox3"), {67, 35, 165, 21});
    Label17 = label(g, QStringLiteral("Label17"), 266, 40, QStringLiteral("（A3/A4のみ対応）"));
    Label2 = label(g, QStringLiteral("Label2"), 13, 68, QStringLiteral("印刷設定"));
    ComboBox2 = dropDown(g, QStringLiteral("ComboBox2"), {67, 62, 165, 21});
    // "Checked = 9999 /9999" fits between the drop-down and the buttons:
    // laid out from the buttons leftwards for four-digit counts, the count
    // right-aligned against "/n".
    Label4 = label(g, QStringLiteral("Label4"), 266, 66, QStringLiteral("Checked ="));
    // Label5 and Label6 are built without label(), since their width must hold the largest
    // expected count and not the text of the moment.
    Label5 = new QLabel(g);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setFont(tahomaFont(15));
    Label6 = new QLabel(g);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(tahomaFont(15));
    {
        // Measured after the font is set. If "/9999" is 40 pixels wide and "9999" 34, Label6 gets
        // 42 and starts at 390 - 1 - 42 = 347, and Label5 gets 36 and starts at 311.
        const QFontMetrics count = Label5->fontMetrics();
        const int totalWidth = count.horizontalAdvance(QStringLiteral("/9999")) + 2;
        const int checkedWidth = count.horizontalAdvance(QStringLiteral("9999")) + 2;
        // Must equal the left edge of Button2 and Button4 below.
        const int buttonsLeft = 390;
        Label6->setGeometry(buttonsLeft - 1 - totalWidth, 62, totalWidth, 18);
        Label5->setGeometry(Label6->x() - checkedWidth, 62, checkedWidth, 18);
        // Moves left of its designed place only when the counts need the room. With Label5 at 311
        // and a caption 55 wide, 311 - 4 - 55 = 252 is less than 266, so it goes to 252.
        Label4->move(qMin(266, Label5->x() - 4 - Label4->width()), 66);
    }
    Label5->setText(QStringLiteral("0"));
    Label6->setText(QStringLiteral("/0"));
    Button2 = button(g, QStringLiteral("Button2"), {390, 6, 86, 33}, QStringLiteral("印刷"));
    // No drawing is ticked yet; DispCheckedCount enables the button with the first tick.
    Button2->setEnabled(false);
    Button4 = button(g, QStringLiteral("Button4"), {390, 45, 86, 27}, QStringLiteral("中止"));
    Button4->setEnabled(false);
    CheckBox1 = place<QCheckBox>(g, QStringLiteral("CheckBox1"), {402, 75, 75, 17});
    CheckBox1->setText(QStringLiteral("Use VBA"));
    Label3 = label(p, QStringLiteral("Label3"), 12, 141, QStringLiteral("フォルダ"));
    Edit1 = place<QLineEdit>(p, QStringLiteral("Edit1"), {53, 139, 432, 20});
    Edit1->setFont(gothicFont(12));
    StringGrid1 = grid(p, QStringLiteral("StringGrid1"), 9, 1, 64);
    StringGrid1->setFont(gothicFont(12));
    StringGrid1->setRowMovingEnabled(true);
    // Tab then leaves the grid for the next control instead of stepping from cell to cell.
    StringGrid1->setTabKeyNavigation(false);
    // A view does not take ownership of its delegate, so the grid is made its parent to have it
    // deleted along with the grid.
    StringGrid1->setItemDelegate(new DrawingListDelegate(StringGrid1));
    // The page has not been given its final size by the tab widget yet, so the designed size is
    // passed instead of the current one.
    auto* page1 = new Anchors(p, kPageSize);
    page1->add(Edit1, Edit1->geometry(), Anchors::Right);
    page1->add(StringGrid1, {3, 164, 482, 177}, Anchors::Right | Anchors::Bottom);

    // Second page.
    p = TabSheet2;
    Button7 = button(p, QStringLiteral("Button7"), {3, 1, 75, 36}, QStringLiteral("更新"));
    Button3 = button(p, QStringLiteral("Button3"), {84, 0, 75, 37}, QStringLiteral("中止"));
    Button3->setEnabled(false);
    SpeedButton10 = speedButton(p, QStringLiteral("SpeedButton10"), {176, 9, 76, 25}, QStringLiteral("ファイル名順"));
    SpeedButton11 = speedButton(p, QStringLiteral("SpeedButton11"), {254, 9, 71, 25}, QStringLiteral("シート番号順"));
    SpeedButton5 = speedButton(p, QStringLiteral("SpeedButton5"), {327, 9, 76, 25}, QStringLiteral("ページ番号順"));
    SpeedButton12 = speedButton(p, QStringLiteral("SpeedButton12"), {409, 9, 74, 25}, QStringLiteral("取得順"));
    Label7 = label(p, QStringLiteral("Label7"), 3, 46, QStringLiteral("フォルダ"));
    Edit2 = place<QLineEdit>(p, QStringLiteral("Edit2"), {49, 43, 436, 21});
    StringGrid2 = grid(p, QStringLiteral("StringGrid2"), 18, 2, 150);
    StringGrid2->setFont(gothicFont(12));
    StringGrid2->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid2->setRowMovingEnabled(true);
    // Cells can be typed into here, unlike the drawing list, for which no such call is made.
    StringGrid2->setCellsEditable(true);
    StringGrid2->gridModel().setMarkEdits(true);
    auto* page2 = new Anchors(p, kPageSize);
    page2->add(Edit2, Edit2->geometry(), Anchors::Right);
    page2->add(StringGrid2, {3, 68, 482, 274}, Anchors::Right | Anchors::Bottom);

    // Settings page.
    p = TabSheet4;
    // The group boxes' controls start below the title and frame line, and
    // the boxes grow to hold them.
    GroupBox2 = place<QGroupBox>(p, QStringLiteral("GroupBox2"), {3, 0, 222, 80});
    GroupBox2->setTitle(QStringLiteral("取得"));
    g = GroupBox2;
    int top = contentsTop(GroupBox2) + 1;
    Label11 = label(g, QStringLiteral("Label11"), 82, top, QStringLiteral("ブロック名"));
    Label12 = label(g, QStringLiteral("Label12"), 152, top, QStringLiteral("属性名"));
    // bottom() is the last pixel row inside the label, so adding 2 leaves one row free. A label at
    // 20 with height 13 has its bottom at 32, and the fields start at 34.
    int row = Label11->geometry().bottom() + 2;
    // The 3 pixels bring the caption's text level with the text in the 21 pixel high field beside
    // it.
    Label9 = label(g, QStringLiteral("Label9"), 16, row + 3, QStringLiteral("シート番号"));
    Edit3 = place<QLineEdit>(g, QStringLiteral("Edit3"), {82, row, 64, 21});
    Edit4 = place<QLineEdit>(g, QStringLiteral("Edit4"), {152, row, 64, 21});
    // Field height 21 plus one pixel between the rows.
    row += 22;
    Label10 = label(g, QStringLiteral("Label10"), 16, row + 3, QStringLiteral("ページ番号"));
    Edit5 = place<QLineEdit>(g, QStringLiteral("Edit5"), {82, row, 64, 21});
    Edit6 = place<QLineEdit>(g, QStringLiteral("Edit6"), {152, row, 64, 21});
    const int box2Bottom = Edit5->geometry().bottom() + 6;
    GroupBox3 = place<QGroupBox>(p, QStringLiteral("GroupBox3"), {231, 0, 253, 80});
    GroupBox3->setTitle(QStringLiteral("印刷時実行"));
    g = GroupBox3;
    // Computed anew for this box, because row still holds the last position used in GroupBox2.
    row = contentsTop(GroupBox3) + 1;
    Label13 = label(g, QStringLiteral("Label13"), 16, row + 3, QStringLiteral("ファイル名"));
    Edit7 = place<QLineEdit>(g, QStringLiteral("Edit7"), {68, row, 181, 21});
    row += 22;
    Label14 = label(g, QStringLiteral("Label14"), 16, row + 3, QStringLiteral("コマンド"));
    Edit8 = place<QLineEdit>(g, QStringLiteral("Edit8"), {68, row, 181, 21});
    Label16 = label(g, QStringLiteral("Label16"), 16, row + 26, QStringLiteral("※exe と同じフォルダに必要です。"));
    // Both boxes get the height of the fuller one. The final 1 turns a bottom coordinate into a
    // height: with bottoms of 88 and 91 + 5 = 96, the height is 97.
    const int boxHeight = qMax(box2Bottom, Label16->geometry().bottom() + 5) + 1;
    GroupBox2->resize(GroupBox2->width(), boxHeight);
    GroupBox3->resize(GroupBox3->width(), boxHeight);
    // Below the boxes, as designed under boxes 80 high.
    const int below = boxHeight - 80;
    // Everything under the boxes moves by the same amount. At a box height of 97, below is 17,
    // which puts this label at 108 and the two buttons at 102.
    Label15 = label(p, QStringLiteral("Label15"), 3, 91 + below, QStringLiteral("設定ファイル"));
    SpeedButton13 = speedButton(p, QStringLiteral("SpeedButton13"), {242, 85 + below, 126, 22},
                                QStringLiteral("現在の表示幅を採用"));
    SpeedButton6 = speedButton(p, QStringLiteral("SpeedButton6"), {374, 85 + below, 111, 22},
                               QStringLiteral("設定ファイルを更新"));
    // Six columns, matching the captions FormCreate writes; the width of 30 is replaced there.
    StringGrid4 = grid(p, QStringLiteral("StringGrid4"), 6, 1, 30);
    StringGrid4->setSelectionMode(QAbstractItemView::ContiguousSelection);
    auto* page4 = new Anchors(p, kPageSize);
    // The height shrinks by as much as the top moves down, so the bottom edge stays at 109 + 232 =
    // 341 whatever the box height. With below at 17 the grid starts at 126 and is 215 high.
    page4->add(StringGrid4, {3, 109 + below, 482, 232 - below}, Anchors::Right | Anchors::Bottom);
}
