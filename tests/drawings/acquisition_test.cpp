// Acquisition against an in-process host: what the grids show for a realistic
// set of open drawings, and how each failure leaves the window.

#include "formfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <map>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// The folder of A-101, the active drawing in realisticHost. The trailing slash is part of what the
// form shows.
const QString kFolder = QStringLiteral("/proj/a/");

// Column of the information grid per definition file line below.
constexpr int kTitleCol = 2, kSheetInfoCol = 3, kTitleAgainCol = 4;

// Several folders, gaps in numbering, limits off the origin, title blocks
// with and without attributes, duplicate tags, a multiple insert, an empty
// model space and letter-case differences in folder, block and tag.
std::shared_ptr<cad::HostModel> realisticHost()
{
    // Position matters: the grids number a drawing by its place in this collection, from 1, while
    // model->documents counts from 0. A-103 is therefore number 4 and documents[3].
    ModelBuilder b;
    // Lies in another folder, so neither this drawing nor its sheet X1 may show up.
    b.drawing(QStringLiteral("/proj/other/X-001.dxf"))
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("X1")}});
    b.drawing(QStringLiteral("/proj/a/A-101.dxf"))
        .line()
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("10")},
                                          {QStringLiteral("ZITEM9"), QStringLiteral("3")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("配置図")}});
    // Its folder differs from the active one by letter case alone and is still not listed, so
    // folders are compared case-sensitively.
    b.drawing(QStringLiteral("/proj/A/A-102.dxf"))
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("2")}});
    // Width and height are differences: 520 - 100 = 420 and 397 - 100 = 297. The expected scales
    // match the right limit instead: 520 / 420 = 1.238 and 520 / 297 = 1.751, where the width
    // would give 1.000 and 1.414. Of the two ZTITLE attributes the first one counts.
    b.drawing(QStringLiteral("/proj/a/A-103.dxf"))
        .limits(100, 100, 520, 397)
        .line()
        .insert(QStringLiteral("TITLE")) // no attributes: settles nothing
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("9")},
                                          {QStringLiteral("ZITEM9"), QStringLiteral("-4")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("平面図")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("second")}});
    b.drawing(QStringLiteral("/proj/a/A-104.dxf")); // empty model space
    // The multiple insert is passed over, so "MI" never shows. The next reference has attributes
    // and decides for TITLE although it holds just ZITEM9, so the "late" values are not used
    // either.
    b.drawing(QStringLiteral("/proj/a/A-105.dxf"))
        .multipleInsert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("MI")}})
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZITEM9"), QStringLiteral("5")}})
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("late")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("late")}});
    // Block names and tags match case-sensitively: the "title" block is ignored, and "zsheet" does
    // not fill the sheet column. ZTITLE is the one value found.
    b.drawing(QStringLiteral("/proj/a/A-106.dxf"))
        .insert(QStringLiteral("title"), {{QStringLiteral("ZSHEET"), QStringLiteral("lower block")}})
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("zsheet"), QStringLiteral("lower tag")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("立面図")}});
    // Counts from 0, so this is A-101, whose folder decides what is listed.
    b.activate(1);
    return b.build();
}

// One drawing as both grids show it. ZSHEET is read from each grid, as sheet and sheetInfo, and
// titleAgain holds ZTITLE a second time because two definition lines name that tag.
struct Row
{
    QString name, limW, limH, atA3, atA4, sheet, page, title, sheetInfo, titleAgain;
    bool ticked;
};

class AcquisitionTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Each line becomes one column of the information grid, in file order from column 2, which
        // is what the column constants above rely on. The tests open the form after this, so the
        // file is already in place.
        writeFile(definitionPath(), QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t100\tON\r\n"
                                                      "シート\tTITLE\tZSHEET\t50\r\n"
                                                      "名称2\tTITLE\tZTITLE\t80\r\n"));
    }

    // Rows of the drawing list grid by drawing number, with the matching
    // information grid row.
    std::map<int, Row> rowsByNumber()
    {
        std::map<int, Row> rows;
        StringGrid& g1 = *form->StringGrid1;
        StringGrid& g2 = *form->StringGrid2;
        // Row 0 holds the headings.
        for (int r = 1; r < g1.rowCount(); ++r) {
            // The values follow the field order of Row. Column 6 is left out here and checked on
            // its own, and the three empty braces are filled from the other grid.
            Row row{g1.cell(1, r), g1.cell(2, r), g1.cell(3, r), g1.cell(4, r), g1.cell(5, r),
                    g1.cell(7, r), g1.cell(8, r), {}, {}, {}, g1.flag(1, r)};
            EXPECT_TRUE(g1.cell(6, r).isEmpty()) << "FilePath stays empty";
            // The rows are matched by drawing number, not by position, so the result does not
            // depend on how either grid is sorted. Without a match the three fields stay empty.
            for (int r2 = 1; r2 < g2.rowCount(); ++r2)
                if (g2.cell(0, r2) == g1.cell(0, r)) {
                    EXPECT_EQ(g2.cell(1, r2), row.name);
                    EXPECT_EQ(g2.cell(g2.colCount() - 1, r2), kFolder);
                    row.title = g2.cell(kTitleCol, r2);
                    row.sheetInfo = g2.cell(kSheetInfoCol, r2);
                    row.titleAgain = g2.cell(kTitleAgainCol, r2);
                }
            // Two rows with the same number would collapse into one entry, and a blank number
            // would become 0. The caller's check on the size of the map and on each number catches
            // both.
            rows[g1.cell(0, r).toInt()] = row;
        }
        return rows;
    }
};

TEST_F(AcquisitionTest, ListsTheActiveFolderWithLimitsScalesAndTitleBlockValues)
{
    TForm5& f = open(realisticHost());
    f.Button1Click();

    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.Edit1->text(), kFolder);
    EXPECT_EQ(f.Edit2->text(), kFolder);
    // Label6 shows how many drawings were listed, Label5 how many are ticked. Both are 5 here, as
    // each new row starts ticked.
    EXPECT_EQ(f.Label6->text(), QStringLiteral("/5"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("5"));
    EXPECT_TRUE(f.Button2->isEnabled());
    // The maximum counts every open drawing, so the bar never reached its end.
    EXPECT_EQ(f.ProgressBar1->maximum(), 7);
    // A completed run sets the bar back to 0; HostErrorMidScanLeavesPartialRows shows that a
    // broken one does not.
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    // A heading row plus five drawings.
    EXPECT_EQ(f.StringGrid1->rowCount(), 6);
    EXPECT_EQ(f.StringGrid2->rowCount(), 6);

    const std::map<int, Row> expected = {
        {2, {u"A-101.dxf"_s, u"420.0"_s, u"297.0"_s, u"1.000"_s, u"1.414"_s, u"10"_s, u"3"_s,
             u"配置図"_s, u"10"_s, u"配置図"_s, true}},
        {4, {u"A-103.dxf"_s, u"420.0"_s, u"297.0"_s, u"1.238"_s, u"1.751"_s, u"9"_s, u"-4"_s,
             u"平面図"_s, u"9"_s, u"平面図"_s, true}},
        {5, {u"A-104.dxf"_s, u"420.0"_s, u"297.0"_s, u"1.000"_s, u"1.414"_s, {}, {}, {}, {}, {}, true}},
        // The first reference with attributes lacks ZSHEET: it stays empty.
        {6, {u"A-105.dxf"_s, u"420.0"_s, u"297.0"_s, u"1.000"_s, u"1.414"_s, {}, u"5"_s, {}, {}, {}, true}},
        {7, {u"A-106.dxf"_s, u"420.0"_s, u"297.0"_s, u"1.000"_s, u"1.414"_s, {}, {}, u"立面図"_s, {},
             u"立面図"_s, true}},
    };
    const std::map<int, Row> actual = rowsByNumber();
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [number, want] : expected) {
        SCOPED_TRACE(number);
        // Must be an ASSERT, since at() below throws for a missing number.
        ASSERT_TRUE(actual.count(number));
        const Row& got = actual.at(number);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.limW, want.limW);
        EXPECT_EQ(got.limH, want.limH);
        EXPECT_EQ(got.atA3, want.atA3);
        EXPECT_EQ(got.atA4, want.atA4);
        EXPECT_EQ(got.sheet, want.sheet);
        EXPECT_EQ(got.page, want.page);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.sheetInfo, want.sheetInfo);
        EXPECT_EQ(got.titleAgain, want.titleAgain);
        EXPECT_EQ(got.ticked, want.ticked);
    }

    // Both grids end sorted by sheet number as text: "10" before "9".
    QStringList sheets;
    for (int r = 1; r < f.StringGrid1->rowCount(); ++r)
        sheets << f.StringGrid1->cell(7, r);
    // A-104, A-105 and A-106 have no sheet number, and empty text sorts first. They take the first
    // three rows, which leaves "10" and "9" for rows 4 and 5.
    EXPECT_EQ(sheets.mid(3), (QStringList{u"10"_s, u"9"_s}));
    EXPECT_EQ(f.StringGrid2->cell(kSheetInfoCol, 4), u"10"_s);
    EXPECT_EQ(f.StringGrid2->cell(kSheetInfoCol, 5), u"9"_s);

    // Moving the current cell to (2, 1) showed the first listed drawing.
    ASSERT_FALSE(model->zooms.isEmpty());
    EXPECT_EQ(model->zooms.first().documentId, model->documents[1]->id);
}

TEST_F(AcquisitionTest, ScanStopsOnceEveryDefinitionIsSettled)
{
    ModelBuilder b;
    b.drawing(QStringLiteral("/p/a.dxf"))
        .insert(QStringLiteral("TITLE"), {{QStringLiteral("ZSHEET"), QStringLiteral("1")},
                                          {QStringLiteral("ZITEM9"), QStringLiteral("2")},
                                          {QStringLiteral("ZTITLE"), QStringLiteral("t")}});
    b.line();
    // Turns the line just added into a TITLE reference that fails when asked for its interface.
    // Reaching it would end the run early and leave Label6 at "/0".
    b.lastEntity().refusesBlockReference = true; // never reached
    b.lastEntity().objectName = QStringLiteral("AcDbBlockReference");
    b.lastEntity().blockName = QStringLiteral("TITLE");
    TForm5& f = open(b.build());
    f.Button1Click();
    EXPECT_EQ(f.StringGrid1->cell(7, 1), u"1"_s);
    EXPECT_EQ(f.Label6->text(), u"/1"_s) << "the scan ended before the faulty entity";
}

TEST_F(AcquisitionTest, SecondAcquisitionTicksEveryRowAgain)
{
    TForm5& f = open(realisticHost());
    f.Button1Click();
    // Unticks all rows, so that the 5 below can come from nowhere but the second acquisition.
    f.SpeedButton2Click();
    EXPECT_EQ(f.Label5->text(), u"0"_s);
    f.Button1Click();
    EXPECT_EQ(f.Label5->text(), u"5"_s);
}

TEST_F(AcquisitionTest, FailedAttachChangesNothing)
{
    struct Case
    {
        const char* name;
        bool running, refuses;
        QString message;
    };
    const Case cases[] = {
        {"no host", false, false, u"有効な BricsCAD が見つかりません．"_s},
        {"refused", true, true, u"サポートされていません."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = realisticHost();
        host->running = c.running;
        host->refusesApplication = c.refuses;
        TForm5& f = open(host);
        // The fixture collects messages across the cases, so the list is emptied to leave just
        // those of this click.
        dialogs.messages.clear();
        f.Button1Click();
        EXPECT_EQ(dialogs.messages, QStringList{c.message});
        // A heading row and one blank row: the grid as it is before any drawing is listed.
        EXPECT_EQ(f.StringGrid1->rowCount(), 2);
        EXPECT_TRUE(f.StringGrid1->cell(1, 1).isEmpty());
        EXPECT_TRUE(f.Edit1->text().isEmpty());
        EXPECT_EQ(f.Label6->text(), u"/0"_s);
        // Drops this case's form, so the next one starts from a new grid.
        form.reset();
    }
}

// A host error after the attach ends acquisition silently: rows written so
// far stay, emptied rows stay empty, nothing is trimmed, sorted or counted.
TEST_F(AcquisitionTest, HostErrorMidScanLeavesPartialRows)
{
    struct Case
    {
        const char* name;
        std::function<void(cad::HostModel&)> breakHost;
        // False for "host lost", where the test does not pin down how far the second row got.
        bool row2Started; // the failing drawing's number and name were written
    };
    // documents[3] is A-103. Its modelSpace[0] is the line, [1] the TITLE without attributes and
    // [2] the one with them, whose attributes[1] is ZITEM9. So even a reference that settles
    // nothing is asked for its interface.
    const Case cases[] = {
        {"block reference refuses its interface",
         [](cad::HostModel& m) { m.documents[3]->modelSpace[1].refusesBlockReference = true; }, true},
        {"attribute element is no attribute reference",
         [](cad::HostModel& m) { m.documents[3]->modelSpace[2].attributes[1].refusesInterface = true; }, true},
        {"drawing gives no limits",
         [](cad::HostModel& m) { m.documents[3]->failingVariables.insert(u"LIMMAX"_s); }, true},
        {"host lost", [](cad::HostModel& m) { m.failAfterCalls = m.calls + 40; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = realisticHost();
        TForm5& f = open(host);
        // More rows than the run needs, all with an old name, so that emptied rows can be told
        // from untouched ones.
        f.StringGrid1->setRowCount(9);
        for (int r = 1; r < 9; ++r)
            f.StringGrid1->setCell(1, r, u"old"_s);
        // Comes after open, so the form itself is built against a working host.
        c.breakHost(*host);
        f.Button1Click();

        EXPECT_TRUE(dialogs.messages.isEmpty());
        // One heading row plus one row for each of the seven open drawings. A completed run would
        // cut this to the listed ones, 6 rows.
        EXPECT_EQ(f.StringGrid1->rowCount(), 8) << "not trimmed";
        EXPECT_EQ(f.Edit1->text(), kFolder);
        EXPECT_EQ(f.StringGrid1->cell(0, 1), u"2"_s);
        EXPECT_EQ(f.StringGrid1->cell(1, 1), u"A-101.dxf"_s);
        EXPECT_EQ(f.StringGrid1->cell(7, 1), u"10"_s);
        if (c.row2Started) {
            // Listed drawings fill the rows without gaps, while the number keeps the place in the
            // collection: row 2 holds number 4.
            EXPECT_EQ(f.StringGrid1->cell(0, 2), u"4"_s);
            EXPECT_EQ(f.StringGrid1->cell(1, 2), u"A-103.dxf"_s);
        }
        for (int r = 3; r < 8; ++r)
            EXPECT_TRUE(f.StringGrid1->cell(1, r).isEmpty()) << r;
        EXPECT_EQ(f.Label6->text(), u"/0"_s);
        EXPECT_EQ(f.Label5->text(), u"0"_s) << "the count was not refreshed";
        EXPECT_NE(f.ProgressBar1->value(), 0) << "the bar keeps its position";
        form.reset();
    }
}

// A host that owns the name but does not answer is told like no host.
TEST_F(AcquisitionTest, HostThatDoesNotAnswerAtAttachIsNoHost)
{
    struct Silent : host::IHostConnector
    {
        host::Attachment attach() override { throw host::HostError(u"no reply"_s); }
    } silent;
    // The form is built by hand because the fixture's open takes a host model, not a connector.
    FormServices services;
    services.host = &silent;
    services.dialogs = &dialogs;
    services.programPath = programPath();
    TForm5 f(services);
    f.Button1Click();
    // This click attaches to the host as well, hence the same message twice.
    f.StringGrid1Click();
    EXPECT_EQ(dialogs.messages, QStringList(2, u"有効な BricsCAD が見つかりません．"_s));
}

// A host whose collection reports no drawing while one is active.
class EmptyCollection : public host::IHostConnector
{
public:
    explicit EmptyCollection(std::shared_ptr<cad::HostModel> m) : m_inner(std::move(m)) {}
    host::Attachment attach() override
    {
        host::Attachment a = m_inner.attach();
        // The application is wrapped only if the attach gave one; a failed attachment passes
        // through unchanged.
        if (a.app)
            a.app = std::make_shared<App>(a.app);
        return a;
    }

private:
    struct NoDocuments : host::IAcadDocuments
    {
        host::ObjectRef queryInterface(host::InterfaceId) override { return nullptr; }
        qint32 Count() override { return 0; }
        std::shared_ptr<host::IAcadDocument> Item(const host::Variant&) override
        {
            // With a count of 0 nothing should ask for an item. If something did, the error would
            // end the run before the count and the sorting that the test checks.
            throw host::HostError(u"empty"_s);
        }
    };
    struct App : host::IAcadApplication
    {
        explicit App(std::shared_ptr<host::IAcadApplication> inner) : inner(std::move(inner)) {}
        host::ObjectRef queryInterface(host::InterfaceId id) override { return inner->queryInterface(id); }
        // The one call that is not passed on. ActiveDocument still comes from the inner host, so a
        // drawing is active while the collection is empty.
        std::shared_ptr<host::IAcadDocuments> Documents() override { return std::make_shared<NoDocuments>(); }
        std::shared_ptr<host::IAcadDocument> ActiveDocument() override { return inner->ActiveDocument(); }
        void setActiveDocument(const std::shared_ptr<host::IAcadDocument>& d) override { inner->setActiveDocument(d); }
        void ZoomWindow(const host::Variant& a, const host::Variant& b) override { inner->ZoomWindow(a, b); }
        std::shared_ptr<host::IAcadApplication> inner;
    };
    cad::InProcessConnector m_inner;
};

// No open drawings: the grids, Label6 and the bar stay; the count and the
// sorting still run.
TEST_F(AcquisitionTest, NoDrawingsInTheCollectionKeepsTheGridsButCountsAndSorts)
{
    ModelBuilder b;
    // Needed for the active document alone: its folder is what Edit1 shows below.
    b.drawing(u"/p/a.dxf"_s);
    EmptyCollection host(b.build());
    FormServices services;
    services.host = &host;
    services.dialogs = &dialogs;
    services.printers = &printers;
    services.programPath = programPath();
    TForm5 f(services);
    StringGrid& g = *f.StringGrid1;
    // Two rows in the wrong order for a text sort, "9" before "10", with the tick on the second
    // one.
    g.setRowCount(3);
    g.setCell(1, 1, u"b.dxf"_s);
    g.setCell(7, 1, u"9"_s);
    g.setCell(1, 2, u"a.dxf"_s);
    g.setCell(7, 2, u"10"_s);
    g.setFlag(1, 2, true);
    // Any value but 0 would do: it shows that the bar is neither moved nor reset.
    f.ProgressBar1->setValue(7);
    f.Button1Click();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(f.Edit1->text(), u"/p/"_s);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(f.Label6->text(), u"/0"_s);
    EXPECT_EQ(f.ProgressBar1->value(), 7);
    EXPECT_EQ(f.Label5->text(), u"1"_s) << "the count was refreshed";
    EXPECT_EQ(g.cell(1, 1), u"a.dxf"_s) << "sorted by sheet number as text";
    // The tick moved up with its row, so sorting carries the flags along with the text.
    EXPECT_TRUE(g.flag(1, 1));
}

} // namespace
