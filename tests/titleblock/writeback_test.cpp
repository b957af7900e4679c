// The write-back run against an in-process host: which attributes receive
// which text, what the run leaves behind when it ends, stops or fails, and
// its report.

#include "cadhost/model/builder.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "drawings/acquisition.h"
#include "model/dialogs.h"
#include "model/gridmodel.h"
#include "model/gridview.h"
#include "model/progress.h"
#include "titleblock/writeback.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// Drives Button7Click, the run that copies edited grid cells into block attributes of the drawings
// open in a host, against host models built in memory. Tests fill the grid with addRow, make edits
// with setCell, build a host and start the run; then they read attribute texts and update counts
// from the model, and the report, messages, progress and button calls from the fixture.
// setAcquired gives a cell its baseline and setCell an edit, and only edits may reach a drawing.
// AttDefs is shared state, so the fixture sets it before each test and clears it afterwards.
const QString kFolder = u"/p/"_s;
// A column number is also the index of its definition in AttDefs: an edit in column 2 is looked up
// through entry 2. Reordering setDefinitions therefore means changing these numbers too.
constexpr int kTitle = 2, kSheet = 3, kTitleAgain = 4; // information grid columns

// Definitions 2 to 4; entries 0 and 1 name the same block and tag as entry 2,
// and must never be written.
void setDefinitions()
{
    AttDefs = {TBcadAtt{u"TITLE"_s, u"ZTITLE"_s}, TBcadAtt{u"TITLE"_s, u"ZTITLE"_s},
               TBcadAtt{u"TITLE"_s, u"ZTITLE"_s, u"名称"_s}, TBcadAtt{u"TITLE"_s, u"ZSHEET"_s, u"シート"_s},
               TBcadAtt{u"OTHER"_s, u"ZNOTE"_s, u"備考"_s}};
}

struct Edit
{
    // The row counts from 1 for the first drawing, because row 0 is the heading row.
    int col, row;
    QString text;
};

struct Expect
{
    // Indexes count from 0 in the host model, and the entity index counts lines as well as
    // insertions. {1, 1, 0} is the first attribute of the second entity in the second drawing.
    int doc, entity, attribute;
    QString text;
    qint64 updates;
};

struct Case
{
    const char* name;
    std::function<void(ModelBuilder&)> build;
    QStringList rows; // "name" per grid row, in the folder; acquired values all "old"
    QList<Edit> edits;
    QList<Expect> expect;
};

class WriteBackTest : public ::testing::Test
{
protected:
    void SetUp() override { setDefinitions(); }
    void TearDown() override { AttDefs.clear(); }

    // Appends a row with setAcquired alone, so it starts without edits. The value old is only a
    // baseline: where a drawing holds keep and the cell is not edited, the two differ and the
    // attribute must still stay as it is.
    void addRow(const QString& name, const QString& folder = kFolder, const QString& value = u"old"_s)
    {
        const int r = grid.rows();
        grid.setRows(r + 1);
        grid.setAcquired(1, r, name);
        grid.setAcquired(grid.cols() - 1, r, folder);
        for (int c = kTitle; c <= kTitleAgain + 1; ++c)
            grid.setAcquired(c, r, value);
    }

    // Keeps the host in the model member, because attribute() reads the results from there after
    // the connector is gone. Flag, progress, messages and button calls carry over between runs in
    // one test, so a test that runs twice must clear what it checks again.
    WriteBackResult run(std::shared_ptr<cad::HostModel> host, const WriteBackOptions& options = {})
    {
        model = std::move(host);
        cad::InProcessConnector connector(model);
        WriteBackControls controls;
        // Records each call in order, so a test can tell a run that went busy and back to idle,
        // {true, false}, from one that never touched the buttons, an empty list.
        controls.setRunning = [this](bool on) { running << on; };
        return Button7Click(connector, dialogs, grid, progress, runFlag, controls, options);
    }

    // Valid only once model is set, by run() or by the test itself. The indexes are not checked,
    // so they must match what the builder added.
    cad::Attribute& attribute(int doc, int entity, int index)
    {
        return model->documents[doc]->modelSpace[entity].attributes[index];
    }

    // Five definitions plus three more columns make eight; the last, column 7, holds the folder
    // that addRow fills in.
    GridModel grid{int(5) + 3};
    RecordingDialogs dialogs;
    ProgressState progress;
    bool runFlag = false;
    QList<bool> running;
    std::shared_ptr<cad::HostModel> model;
};

TEST_F(WriteBackTest, WritesOnlyEditedCellsThatDifferWhereTheRulesSay)
{
    const Case cases[] = {
        {"an edit is written and updated once",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"new"_s, 1}}},
        {"an edit equal to the attribute writes nothing",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"same"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, u"same"_s}}, {{0, 0, 0, u"same"_s, 0}}},
        {"an untouched empty cell does not wipe the value",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"keep"_s}}); },
         {u"A.dxf"_s}, {}, {{0, 0, 0, u"keep"_s, 0}}},
        {"an edit to empty empties the attribute",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"x"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, QString()}}, {{0, 0, 0, QString(), 1}}},
        {"block and tag differing in letter case are not matched",
         [](ModelBuilder& b) {
             // Each insertion differs from the definition in one name only, the block in the first
             // and the tag in the second, so ignoring case in either comparison would show up.
             b.drawing(u"/p/A.dxf"_s).insert(u"title"_s, {{u"ZTITLE"_s, u"a"_s}}).insert(u"TITLE"_s, {{u"ztitle"_s, u"b"_s}});
         },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"a"_s, 0}, {0, 1, 0, u"b"_s, 0}}},
        {"only the first insertion with the tag receives the value",
         [](ModelBuilder& b) {
             b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"1"_s}}).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"2"_s}});
         },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"new"_s, 1}, {0, 1, 0, u"2"_s, 0}}},
        {"a first insertion lacking the tag leaves the entry open for the second",
         [](ModelBuilder& b) {
             // Leaves the first TITLE without ZTITLE. Matching the block name alone must not use
             // up the entry, or the second insertion would never get its text.
             b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"s"_s}}).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"t"_s}});
         },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"s"_s, 0}, {0, 1, 0, u"new"_s, 1}}},
        {"two attributes with one tag in one insertion: the first only",
         [](ModelBuilder& b) {
             b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"1"_s}, {u"ZTITLE"_s, u"2"_s}});
         },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"new"_s, 1}, {0, 0, 1, u"2"_s, 0}}},
        {"two rows of one drawing: the upper one is used",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}}); },
         {u"A.dxf"_s, u"A.dxf"_s}, {{kTitle, 1, u"upper"_s}, {kTitle, 2, u"lower"_s}}, {{0, 0, 0, u"upper"_s, 1}}},
        {"a drawing of another folder is not touched",
         [](ModelBuilder& b) { b.drawing(u"/q/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"old"_s, 0}}},
        {"a drawing without a row is not touched; the next one is",
         [](ModelBuilder& b) {
             b.drawing(u"/p/Z.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
             // The line takes entity index 0 and moves the insertion to index 1; it also shows
             // that an entity without attributes does not end the search.
             b.drawing(u"/p/A.dxf"_s).line().insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
         },
         {u"A.dxf"_s}, {{kTitle, 1, u"new"_s}}, {{0, 0, 0, u"old"_s, 0}, {1, 1, 0, u"new"_s, 1}}},
        {"two edited columns on one attribute: the right one ends there",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, u"left"_s}, {kTitleAgain, 1, u"right"_s}}, {{0, 0, 0, u"right"_s, 2}}},
        {"an untouched column on the same attribute keeps the edited one's text",
         [](ModelBuilder& b) { b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}}); },
         {u"A.dxf"_s}, {{kTitle, 1, u"left"_s}}, {{0, 0, 0, u"left"_s, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Entry 4 doubles entry 2: it acts only where its column is edited.
        grid.setRows(1);
        // With this entry, columns 2 and 4 lead to the same attribute. When both are edited, left
        // is written first and right over it, which is why that case expects two updates and the
        // text right.
        AttDefs[kTitleAgain] = TBcadAtt{u"TITLE"_s, u"ZTITLE"_s, u"名称2"_s};
        for (const QString& name : c.rows)
            addRow(name);
        for (const Edit& e : c.edits)
            grid.setCell(e.col, e.row, e.text);
        ModelBuilder b;
        c.build(b);
        const WriteBackResult r = run(b.build());
        EXPECT_EQ(r.end, WriteBackEnd::Finished);
        EXPECT_EQ(dialogs.messages.value(0), u"更新が終了しました．"_s);
        for (const Expect& e : c.expect) {
            EXPECT_EQ(attribute(e.doc, e.entity, e.attribute).text, e.text) << e.doc << "/" << e.entity;
            EXPECT_EQ(attribute(e.doc, e.entity, e.attribute).updates, e.updates) << e.doc << "/" << e.entity;
        }
        // The next case reads message 0 again, so a message left from this one would hide a run
        // that reported nothing.
        dialogs.messages.clear();
    }
}

TEST_F(WriteBackTest, AcquiredThenUpdatedWithoutEditsWritesNothing)
{
    // The first TITLE lacks ZSHEET: acquisition settles the definition there
    // and shows an empty cell; the second TITLE holds a stored sheet number.
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s)
        .insert(u"TITLE"_s, {{u"ZTITLE"_s, u"配置図"_s}})
        .insert(u"TITLE"_s, {{u"ZSHEET"_s, u"A-12"_s}})
        .insert(u"OTHER"_s, {{u"ZNOTE"_s, u"note"_s}});
    model = b.build();
    // Acquisition and the later write-back use the same host model, so the baselines in the grid
    // come from the very attributes the run compares them with.
    cad::InProcessConnector connector(model);
    HeadlessGridView infoView(grid);
    GridModel list(9);
    HeadlessGridView ownListView(list);
    AcquisitionTarget target{&list, &ownListView, &grid, &infoView, [](const QString&) {}, [](const QString&) {},
                             &progress};
    ASSERT_EQ(acquireDrawings(connector, dialogs, target, {}).end, AcquisitionEnd::Done);
    // This is the dangerous state: the cell is empty while the second TITLE holds A-12. A run that
    // wrote every cell differing from its attribute would replace A-12 with nothing; only the
    // missing edit prevents it.
    ASSERT_EQ(grid.cell(kSheet, 1), QString()) << "acquisition shows the sheet as empty";

    const WriteBackResult r = run(model);
    EXPECT_EQ(r.end, WriteBackEnd::Finished);
    EXPECT_EQ(attribute(0, 1, 0).text, u"A-12"_s);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(attribute(0, e, 0).updates, 0);
    ASSERT_EQ(r.report.entries().size(), 1);
    EXPECT_EQ(r.report.entries()[0].outcome, RunOutcome::Unchanged);

    // An edit of that cell is written where the tag is.
    grid.setCell(kSheet, 1, u"A-13"_s);
    // A successful write makes the cell's text its new baseline, so the same edit is not sent
    // again by the next run.
    run(model);
    EXPECT_EQ(attribute(0, 1, 0).text, u"A-13"_s);
    EXPECT_FALSE(grid.isEdited(kSheet, 1)) << "the cell now says what the drawing holds";
}

TEST_F(WriteBackTest, NoDrawingOpenLeavesTheButtonsAlone)
{
    const WriteBackResult r = run(ModelBuilder().build());
    EXPECT_EQ(r.end, WriteBackEnd::Finished);
    EXPECT_TRUE(running.isEmpty());
    // With no drawings the run has already raised the flag but ends before its first setRunning
    // call, and the flag stays raised. Stopped and failed runs lower it.
    EXPECT_TRUE(runFlag);
    EXPECT_EQ(dialogs.messages, QStringList{u"更新が終了しました．"_s});
}

TEST_F(WriteBackTest, AttachFailuresAreToldAndChangeNothing)
{
    auto host = ModelBuilder().build();
    host->running = false;
    EXPECT_EQ(run(host).end, WriteBackEnd::NotAttached);
    // A fresh host keeps the two causes apart: the first is not running, the second runs but
    // refuses its application object. Both messages collect in one list, in that order.
    host = ModelBuilder().build();
    host->refusesApplication = true;
    EXPECT_EQ(run(host).end, WriteBackEnd::NotAttached);
    EXPECT_EQ(dialogs.messages, (QStringList{u"有効な BricsCAD が見つかりません．"_s, u"サポートされていない"_s}));
    EXPECT_FALSE(runFlag);
    EXPECT_TRUE(running.isEmpty());
}

TEST_F(WriteBackTest, ReportTellsWrittenUnchangedSkippedAndMissingTags)
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}, {u"ZSHEET"_s, u"1"_s}});
    b.drawing(u"/p/B.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    // C has nothing in model space and is skipped although its row is edited. D holds a line, so
    // it is searched, and its edit is reported as a tag not found.
    b.drawing(u"/p/C.dxf"_s);
    b.drawing(u"/p/D.dxf"_s).line();
    addRow(u"A.dxf"_s);
    addRow(u"B.dxf"_s);
    addRow(u"C.dxf"_s);
    addRow(u"D.dxf"_s);
    grid.setCell(kTitle, 1, u"新"_s);
    grid.setCell(kSheet, 1, u"2"_s);
    grid.setCell(kTitle, 3, u"x"_s);
    grid.setCell(kTitle, 4, u"y"_s);
    const WriteBackResult r = run(b.build());
    const QList<RunReportEntry>& e = r.report.entries();
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].outcome, RunOutcome::Done);
    EXPECT_EQ(e[0].sent, u"ZTITLE: old → 新; ZSHEET: 1 → 2"_s);
    EXPECT_EQ(e[1].outcome, RunOutcome::Unchanged);
    EXPECT_EQ(e[2].outcome, RunOutcome::Skipped) << "empty model space";
    EXPECT_EQ(e[3].outcome, RunOutcome::Unchanged);
    EXPECT_TRUE(e[3].detail.startsWith(u"ZTITLE: "_s)) << "the edit found no attribute";
    ASSERT_EQ(r.changed.size(), 1);
    // The position is the index among the host's documents, counted from 0. Only A was written, so
    // the other three do not appear in the list.
    EXPECT_EQ(r.changed[0].position, 0);
    EXPECT_EQ(r.changed[0].folder, kFolder);
    EXPECT_TRUE(r.report.summary(u"更新"_s).startsWith(u"4 件中 1 件を更新"_s)) << r.report.summary(u"更新"_s).toStdString();
}

TEST_F(WriteBackTest, DryRunComparesButWritesNothing)
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    addRow(u"A.dxf"_s);
    grid.setCell(kTitle, 1, u"new"_s);
    const WriteBackResult r = run(b.build(), WriteBackOptions{true});
    EXPECT_EQ(attribute(0, 0, 0).text, u"old"_s);
    EXPECT_EQ(attribute(0, 0, 0).updates, 0);
    // A dry run reports the same text and outcome as a real one, so the report alone does not tell
    // whether the drawing changed.
    EXPECT_EQ(r.report.entries().value(0).sent, u"ZTITLE: old → new"_s);
    EXPECT_EQ(r.report.entries().value(0).outcome, RunOutcome::Done);
    EXPECT_TRUE(grid.isEdited(kTitle, 1)) << "the edit is still to be written";
}

// Runs a callback at a given pump of the message loop, as a click on a
// button would during the run.
class PumpingDialogs : public RecordingDialogs
{
public:
    // The count is compared after the base class has handled the pump, and the callback runs only
    // when it equals atPump.
    void processMessages() override
    {
        RecordingDialogs::processMessages();
        if (pumps == atPump && onPump)
            onPump();
    }
    int atPump = 0;
    std::function<void()> onPump;
};

TEST_F(WriteBackTest, StopBetweenDrawingsKeepsEarlierWrites)
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    b.drawing(u"/p/B.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    addRow(u"A.dxf"_s);
    addRow(u"B.dxf"_s);
    grid.setCell(kTitle, 1, u"a"_s);
    grid.setCell(kTitle, 2, u"b"_s);
    model = b.build();
    cad::InProcessConnector connector(model);
    PumpingDialogs pumping;
    // The second pump falls after A is written and before B is opened, so the stop leaves a in the
    // first drawing and old in the second.
    pumping.atPump = 2;
    pumping.onPump = [&] { runFlag = false; }; // what "中止" does
    WriteBackControls controls;
    controls.setRunning = [this](bool on) { running << on; };
    // Called directly because run() would pass the fixture's own dialogs, which cannot lower the
    // flag in the middle of a run.
    const WriteBackResult r = Button7Click(connector, pumping, grid, progress, runFlag, controls);
    EXPECT_EQ(r.end, WriteBackEnd::Stopped);
    EXPECT_EQ(attribute(0, 0, 0).text, u"a"_s);
    EXPECT_EQ(attribute(1, 0, 0).text, u"old"_s);
    ASSERT_EQ(r.report.entries().size(), 2);
    EXPECT_EQ(r.report.entries()[1].outcome, RunOutcome::Stopped) << "the second drawing was not opened";
    EXPECT_EQ(r.report.entries()[1].drawing, u"B.dxf"_s);
    EXPECT_EQ(pumping.messages,
              QStringList{u"更新を中止しました．\n2 件中 1 件を更新、1 件未実行"_s});
    EXPECT_EQ(progress.value(), 0);
    EXPECT_EQ(running, (QList<bool>{true, false}));
    EXPECT_FALSE(runFlag);
}

TEST_F(WriteBackTest, HostFailureGoesBackToIdleAndNamesTheDrawing)
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    b.drawing(u"/p/B.dxf"_s).insert(u"TITLE"_s, {{u"ZTITLE"_s, u"old"_s}});
    // Only the attribute in B, the entity added last, fails. A is written first, which shows that
    // a failure does not take back earlier writes.
    b.lastEntity().attributes[0].refusesInterface = true;
    addRow(u"A.dxf"_s);
    addRow(u"B.dxf"_s);
    grid.setCell(kTitle, 1, u"a"_s);
    grid.setCell(kTitle, 2, u"b"_s);
    // Starts from a value other than 0, so the later check proves that the failed run resets the
    // progress.
    progress.setValue(5);
    const WriteBackResult r = run(b.build());
    EXPECT_EQ(r.end, WriteBackEnd::HostFailed);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "no message box";
    EXPECT_EQ(running, (QList<bool>{true, false}));
    EXPECT_FALSE(runFlag);
    EXPECT_EQ(progress.value(), 0);
    EXPECT_EQ(attribute(0, 0, 0).text, u"a"_s) << "values written before stay";
    ASSERT_EQ(r.report.entries().size(), 2);
    EXPECT_EQ(r.report.entries()[1].drawing, u"B.dxf"_s);
    EXPECT_EQ(r.report.entries()[1].outcome, RunOutcome::Failed);
    EXPECT_FALSE(r.report.entries()[1].detail.isEmpty());
    EXPECT_TRUE(r.report.summary(u"更新"_s).contains(u"失敗: B.dxf"_s));

    // A host gone before the drawing told its name: the position stands for it.
    auto gone = ModelBuilder().drawing(u"/p/A.dxf"_s).build();
    // Three calls are too few for the run to learn the drawing's name, so the report gives its
    // position counted from 1: document 0 becomes #1.
    gone->failAfterCalls = 3;
    running.clear();
    // The grid still carries the first run's result. B's write failed, so row 2 is still edited
    // and is listed as not attempted, though this host has no such drawing.
    const WriteBackResult early = run(gone);
    EXPECT_EQ(early.end, WriteBackEnd::HostFailed);
    // The failed position first, then every row with edits still unwritten
    // (A's were written by the first run) that the run never reached.
    ASSERT_EQ(early.report.entries().size(), 2);
    EXPECT_EQ(early.report.entries()[0].outcome, RunOutcome::Failed);
    EXPECT_EQ(early.report.entries()[0].drawing, u"#1"_s);
    EXPECT_EQ(early.report.entries()[1].outcome, RunOutcome::NotAttempted);
    EXPECT_EQ(early.report.entries()[1].drawing, u"B.dxf"_s);
}

} // namespace
