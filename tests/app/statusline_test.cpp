// The status line under the progress bar: the start of a long text, the whole
// of it as the tooltip, drawn as a link that opens the report.

#include "runstatusline.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

const QString kLong = u"ホストに接続できません: BricscadApp.AcadApplication がいません。CAD を起動してから取得してください"
                      u" (例: cadhost A-101.dxf A-102.dxf &)"_s;

TEST(RunStatusLine, LongTextShowsItsStartElidedAtTheEndAndAllOfItAsTooltip)
{
    // GIVEN a line narrower than its text
    RunStatusLine line;
    line.resize(200, 18);
    line.show();

    // WHEN a long outcome is shown
    line.showReport(kLong, kLong + u'\n');

    // THEN it reads from the text's start, cut at the end with an ellipsis
    const QString shown = line.shownText();
    ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    EXPECT_GT(shown.size(), 5);
    EXPECT_TRUE(kLong.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.width());
    EXPECT_EQ(line.toolTip(), kLong);
    EXPECT_EQ(line.text(), kLong);

    // AND a wider line shows more of it, all of it once there is room
    line.resize(4000, 18);
    EXPECT_EQ(line.shownText(), kLong);
}

TEST(RunStatusLine, LooksClickableWhileThereIsAReport)
{
    RunStatusLine line;
    line.resize(300, 18);
    EXPECT_FALSE(line.isEnabled());
    EXPECT_NE(line.cursor().shape(), Qt::PointingHandCursor);

    line.showReport(u"4 件中 4 件を印刷"_s, u"A.dxf\tdone\n"_s);
    EXPECT_TRUE(line.isEnabled());
    EXPECT_EQ(line.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(line.font().underline());
}

TEST(RunStatusLine, ClearEmptiesTheLineAndItsReport)
{
    RunStatusLine line;
    line.showReport(u"印刷しませんでした: プリンターと印刷スタイルが選ばれていません"_s, u"x\n"_s);
    line.clear();
    EXPECT_TRUE(line.text().isEmpty());
    EXPECT_TRUE(line.toolTip().isEmpty());
    EXPECT_TRUE(line.fullText().isEmpty());
    EXPECT_FALSE(line.isEnabled());
    EXPECT_NE(line.cursor().shape(), Qt::PointingHandCursor);
}

TEST(RunStatusLine, ClickOpensTheReportWithAJapaneseCloseButton)
{
    // GIVEN a report on the line, under a locale without Japanese
    QLocale::setDefault(QLocale::c());
    RunStatusLine line;
    line.resize(300, 18);
    line.show();
    line.showReport(u"5 件中 4 件を印刷、1 件失敗"_s, u"A.dxf\tfailed\t用紙がありません\n"_s);

    // WHEN it is clicked
    QString closeText;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (QPushButton* close = buttons ? buttons->button(QDialogButtonBox::Close) : nullptr)
            closeText = close->text();
        dialog->reject();
    });
    poll.start(10);
    line.click();

    // THEN the report opened, closed by a button that reads 閉じる
    EXPECT_TRUE(seen);
    EXPECT_EQ(closeText.remove(u"(&C)"_s), u"閉じる"_s);
}

} // namespace

// In the window: the line is emptied as each action starts.

#include "formfixture.h"

namespace {

// Notes what the status line says when the plot asks to go ahead.
class NotingStatusDialogs : public RecordingDialogs
{
public:
    bool confirm(const QString& text) override
    {
        if (form)
            linesAtQuestion << form->StatusLine->text();
        return RecordingDialogs::confirm(text);
    }
    TForm5* form = nullptr;
    QStringList linesAtQuestion;
};

class StatusLineFormTest : public FormFixture
{
};

TEST_F(StatusLineFormTest, AnOutcomeGoesWhenTheNextActionStarts)
{
    // GIVEN a plot refused for want of a plot style table
    cad::ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).limits(0, 0, 420, 297).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"1"_s}});
    auto host = b.build();
    host->plotStyleTables.clear();
    NotingStatusDialogs noting;
    model = host;
    installPlotter();
    cad::DrawnExtents inside;
    inside.empty = false;
    inside.max[0] = 400;
    inside.max[1] = 280;
    plotter->drawn[u"A.dxf"_s] = inside;
    connector = std::make_unique<cad::InProcessConnector>(model);
    FormServices services;
    services.host = connector.get();
    services.dialogs = &noting;
    services.printers = &printers;
    services.programPath = programPath();
    form = std::make_unique<TForm5>(services);
    TForm5& f = *form;
    noting.form = &f;
    f.Button1Click();
    f.Button2Click();
    ASSERT_TRUE(f.StatusLine->text().startsWith(u"印刷しませんでした"_s)) << f.StatusLine->text().toStdString();

    // WHEN the tables are back and the drawings are acquired again
    model->plotStyleTables = {u"acad.ctb"_s, u"monochrome.ctb"_s};
    f.Button1Click();

    // THEN the refusal is gone
    EXPECT_EQ(f.StatusLine->text(), QString());
    EXPECT_FALSE(f.StatusLine->isEnabled());

    // AND a plot shows no earlier outcome while it runs, its own at the end
    f.StatusLine->showReport(u"取得を中断しました: 前の結果"_s, u"前の結果\n"_s);
    noting.linesAtQuestion.clear();
    f.Button2Click();
    EXPECT_EQ(noting.linesAtQuestion, QStringList{QString()});
    EXPECT_EQ(f.StatusLine->text(), u"1 件中 1 件を印刷"_s);
}

} // namespace
