// The command line in-process: help, exit codes, TSV quoting and reading, and
// `list` printing exactly what the window's grids show for the same host.

#include "cli/commandline.h"
#include "cli/table.h"
#include "config/safefile.h"
#include "config/textfile.h"
#include "formfixture.h"
#include "runlog.h"

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <cerrno>
#include <map>
#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using cad::ModelBuilder;

// What one in-process command leaves behind: its exit code and the text of both output streams,
// kept apart because the tests check which stream a message went to.
struct CliRun
{
    int rc = -1;
    QString out, err;
};

// Runs the command line inside the test process on the fixture's folder, printers and host. Files
// in the folder outlive a single run, so within one test a later command meets the settings and
// tables that earlier steps left there.
class CommandLineTest : public FormFixture
{
protected:
    // Runs one command and collects its result. A connector passed in is used as it is, and model
    // is then ignored; without one, the connector is built anew from model on each call.
    CliRun run(const QStringList& args, host::IHostConnector* hostConnector = nullptr)
    {
        if (!hostConnector) {
            if (!model) {
                // With neither a connector nor a model, the command meets a host that is not
                // running. This stopped model stays in model, so later runs of the same test get
                // it too unless the test resets it.
                model = std::make_shared<cad::HostModel>();
                model->running = false;
            }
            connector = std::make_unique<cad::InProcessConnector>(model);
            hostConnector = connector.get();
        }
        CliRun r;
        // Both streams write straight into the strings of r, so r has to exist before them.
        QTextStream out(&r.out), err(&r.err);
        cli::Context ctx;
        ctx.programPath = programPath();
        ctx.configFolder = dir.path();
        ctx.connector = hostConnector;
        ctx.printers = &printers;
        ctx.out = &out;
        ctx.err = &err;
        r.rc = cli::run(args, ctx);
        // QTextStream buffers what it is given. Without these flushes the strings could still lack
        // text when r is returned.
        out.flush();
        err.flush();
        // AttDefs is neither local to this call nor part of the context, so it is emptied here;
        // the next command or window in the same process then starts without entries left by this
        // one.
        AttDefs.clear();
        return r;
    }
};

TEST_F(CommandLineTest, HelpAndUsageErrors)
{
    const CliRun help = run({u"--help"_s});
    EXPECT_EQ(help.rc, cli::kExitOk);
    // The window's keys and menus are named too: F3's preview, the set-PDF menu of 印刷.
    for (const QString& word : {u"list"_s, u"--format"_s, u"--acquire"_s, u"--untick"_s, u"--screenshots"_s, u"F3"_s,
                                u"1 つの PDF にまとめる"_s})
        EXPECT_TRUE(help.out.contains(word)) << word.toStdString();
    EXPECT_TRUE(help.out.contains(dir.path())) << "names the folder of the setting files";

    const CliRun one = run({u"help"_s, u"list"_s});
    EXPECT_EQ(one.rc, cli::kExitOk);
    EXPECT_TRUE(one.out.startsWith(u"使い方: tarnwick list"_s));
    // The two spellings of a subcommand's help must give the same text, so a change to one that
    // bypasses the other fails here.
    EXPECT_EQ(run({u"list"_s, u"--help"_s}).out, one.out);

    // One case for each kind of mistake: an unknown subcommand, an unknown help topic, a value the
    // option does not take, an unknown option and a surplus argument.
    const struct { QStringList args; } usage[] = {
        {{u"frobnicate"_s}},
        {{u"help"_s, u"frobnicate"_s}},
        {{u"list"_s, u"--format"_s, u"csv"_s}},
        {{u"list"_s, u"--no-such-option"_s}},
        {{u"list"_s, u"extra"_s}},
    };
    for (const auto& u : usage) {
        const CliRun r = run(u.args);
        EXPECT_EQ(r.rc, cli::kExitUsage) << u.args.join(u' ').toStdString();
        // Standard output stays empty on a usage error, so a program reading the output never
        // takes an error text for data.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(CommandLineTest, ListWithoutHostSaysSoAndFails)
{
    // model is still null here, so run() supplies a host that is not running.
    const CliRun r = run({u"list"_s});
    EXPECT_EQ(r.rc, cli::kExitFailure);
    // The window's text, then the cause.
    EXPECT_EQ(r.err.trimmed().split(u'\n'),
              (QStringList{u"tarnwick: 有効な BricsCAD が見つかりません．"_s, u"tarnwick: CAD ホストが動いていません"_s}));
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(CommandLineTest, ListReportsAHostFailureWithTheDrawing)
{
    ModelBuilder b;
    b.drawing(u"/p/A.dxf"_s);
    b.drawing(u"/p/B.dxf"_s);
    // lastDrawing() is B at this point, so only B fails when LIMMAX is read.
    b.lastDrawing().failingVariables.insert(u"LIMMAX"_s);
    // A is the active drawing while B is the one that fails. The message checked below must
    // therefore name the drawing being read, not the active one.
    b.activate(0);
    model = b.build();
    const CliRun r = run({u"list"_s});
    EXPECT_EQ(r.rc, cli::kExitFailure);
    EXPECT_TRUE(r.err.startsWith(u"tarnwick: B.dxf: "_s)) << r.err.toStdString();
}

// A field is quoted only when it holds a tab, a quote, a CR or an LF, and quotes inside it are
// doubled: say "hi" becomes "say ""hi""". Spaces, Japanese text and the empty field stay bare.
TEST(TsvTest, FieldsThatNeedQuotesReadBack)
{
    const QStringList cells = {u"plain"_s,    u""_s,          u"a\tb"_s,       u"say \"hi\""_s,
                               u"two\nlines"_s, u"cr\rlf\r\n"_s, u"\"lead"_s,   u"図面 名称"_s};
    const QStringList expectedQuoted = {u"plain"_s, u""_s, u"\"a\tb\""_s, u"\"say \"\"hi\"\"\""_s,
                                        u"\"two\nlines\""_s, u"\"cr\rlf\r\n\""_s, u"\"\"\"lead\""_s,
                                        u"図面 名称"_s};
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cli::tsvField(cells[i]), expectedQuoted[i]) << i;

    // The same cells now go through the writer and the parser together, so line ends inside quotes
    // must not split a row. The second column gives the empty field's row a tab; alone in its row
    // it would be a blank line.
    cli::Table t;
    t.header = {u"h1"_s, u"h2"_s};
    for (const QString& c : cells)
        t.rows << QStringList{c, u"x"_s};
    QString text;
    QTextStream out(&text);
    cli::writeTsv(out, t);
    const QList<QStringList> back = cli::parseTsv(text);
    // The header comes back as an ordinary first row: 8 cells give 9 rows. The check is fatal
    // because the loop below indexes up to that size.
    ASSERT_EQ(back.size(), cells.size() + 1);
    EXPECT_EQ(back[0], t.header);
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_EQ(back[i + 1], t.rows[i]) << i;
}

TEST(TsvTest, SpreadsheetLineEndsAndEmptyFields)
{
    // CRLF and LF may be mixed in one text. A tab at the end of a line means an empty last field
    // and one at its start an empty first field, so all three rows have two cells.
    EXPECT_EQ(cli::parseTsv(u"a\tb\r\nc\t\r\n\td\n"_s),
              (QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s, u""_s}, {u""_s, u"d"_s}}));
    // A CR alone ends a row too, and the last row needs no line end.
    EXPECT_EQ(cli::parseTsv(u"a\rb"_s), (QList<QStringList>{{u"a"_s}, {u"b"_s}}));
    EXPECT_EQ(cli::parseTsv(u"\"x\"\"y\"\tz"_s), (QList<QStringList>{{u"x\"y"_s, u"z"_s}}));
    // Empty input is no rows at all, not one row with an empty cell.
    EXPECT_TRUE(cli::parseTsv(QString()).isEmpty());
}

// The realistic in-process host of the acquisition tests, reduced: other
// folders, gaps in numbering, definitions from the file.
std::shared_ptr<cad::HostModel> sheetHost()
{
    // Tests address the drawings by this order: documents[0] is X-001, [1] A-101, [2] A-103 and
    // [3] A-104. Adding or moving a drawing shifts those indexes and the numbers in the No.
    // column, which count from 1 in the same order.
    ModelBuilder b;
    b.drawing(u"/proj/other/X-001.dxf"_s).insert(u"TITLE"_s, {{u"ZSHEET"_s, u"X1"_s}});
    b.drawing(u"/proj/a/A-101.dxf"_s)
        .insert(u"TITLE"_s, {{u"ZSHEET"_s, u"10"_s}, {u"ZITEM9"_s, u"3"_s}, {u"ZTITLE"_s, u"配置図\t\"q\""_s}});
    // The limits do not start at the origin, so their size has to come from the difference of the
    // corners: 520 - 100 = 420 wide and 397 - 100 = 297 high.
    b.drawing(u"/proj/a/A-103.dxf"_s)
        .limits(100, 100, 520, 397)
        .insert(u"TITLE"_s, {{u"ZSHEET"_s, u"9"_s}, {u"ZTITLE"_s, u"平面図"_s}});
    // A-104 has nothing in its model space: its sheet text is empty, which sorts it first, and an
    // update finds no attribute there to write.
    b.drawing(u"/proj/a/A-104.dxf"_s);
    // A-101 is active. The tests count three listed drawings, those of /proj/a/, while X-001 in
    // /proj/other/ stays out.
    b.activate(1);
    return b.build();
}

TEST_F(CommandLineTest, ListPrintsWhatTheWindowShows)
{
    // Two definitions give two extra columns in file order, 図面名称 and then シート, which is why the
    // window's information grid and the printed table carry them side by side.
    const QByteArray definitions = QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t100\tON\r\nシート\tTITLE\tZSHEET\t50\r\n");
    writeFile(definitionPath(), definitions);
    TForm5& f = open(sheetHost());
    f.Button1Click();
    // The window's rows, drawing list order, joined with the information
    // grid by drawing number.
    QList<QStringList> expected;
    // Grid row 0 is the header, so the drawings start at 1.
    for (int r = 1; r < f.StringGrid1->rowCount(); ++r) {
        QStringList row;
        // Column 6 of the window's grid has no counterpart in the printed list; the other eight
        // cells match the first eight printed headers, No. to PAGE.
        for (int c : {0, 1, 2, 3, 4, 5, 7, 8})
            row << f.StringGrid1->cell(c, r);
        for (int ir = 1; ir < f.StringGrid2->rowCount(); ++ir)
            if (f.StringGrid2->cell(0, ir) == row[0]) {
                // Columns 2 and 3 are the two defined ones. The folder is taken from the last
                // column by count, since its place depends on how many definitions there are.
                row << f.StringGrid2->cell(2, ir) << f.StringGrid2->cell(3, ir)
                    << f.StringGrid2->cell(f.StringGrid2->colCount() - 1, ir);
            }
        expected << row;
    }
    // The cells are copied into expected before this; f must not be used once the window is
    // closed.
    close();
    ASSERT_EQ(expected.size(), 3);

    // A host built afresh, so the command reads the same starting state as the window did and
    // nothing the window may have changed in its own.
    connector = std::make_unique<cad::InProcessConnector>(sheetHost());
    const CliRun r = run({u"list"_s}, connector.get());
    ASSERT_EQ(r.rc, cli::kExitOk) << r.err.toStdString();
    const QList<QStringList> printed = cli::parseTsv(r.out);
    // The header and three drawings.
    ASSERT_EQ(printed.size(), 4) << r.out.toStdString();
    // Eight columns of the window's list, two from the definitions, the folder, and then limits
    // and extents, which the expected rows do not have yet: 13 in all.
    EXPECT_EQ(printed[0], (QStringList{u"No."_s, u"ファイル名"_s, u"Lim W"_s, u"Lim H"_s, u"at A3"_s, u"at A4"_s,
                                       u"SHEET"_s, u"PAGE"_s, u"図面名称"_s, u"シート"_s, u"folder"_s,
                                       u"limits"_s, u"extents"_s}));
    // This host cannot measure what its drawings draw: the check says so, and why.
    for (QStringList& row : expected)
        row << u"unknown (ホストが図形の範囲を測りません)"_s << QString();
    EXPECT_EQ(printed.mid(1), expected);
    // The No. is the drawing's place in the host, not its row in the list. A-104 is the fourth
    // drawing open but has no sheet text, so it leads the list while still showing 4.
    EXPECT_EQ(printed[1][0], u"4"_s) << "sorted by sheet number as text: empty first";
    EXPECT_EQ(printed[2][8], u"配置図\t\"q\""_s) << "10 before 9";

    // For JSON only the presence of the rows and of unescaped Japanese text is checked; the cell
    // values are compared through the TSV output above.
    const CliRun json = run({u"list"_s, u"--format"_s, u"json"_s}, connector.get());
    EXPECT_EQ(json.rc, cli::kExitOk);
    EXPECT_TRUE(json.out.contains(u"\"rows\""_s));
    EXPECT_TRUE(json.out.contains(u"平面図"_s));
}

// Each line ties a column title to a block name and an attribute tag: 図面名称 to ZTITLE and シート to
// ZSHEET, both in TITLE. The tests change シート, which therefore shows up as ZSHEET in the results.
// The second line leaves out the last field.
const QByteArray kSheetDefinitions = QByteArrayLiteral("図面名称\tTITLE\tZTITLE\t100\tON\r\nシート\tTITLE\tZSHEET\t50\r\n");

TEST_F(CommandLineTest, ExportWritesTheInformationGridAndReadsBack)
{
    writeFile(definitionPath(), kSheetDefinitions);
    connector = std::make_unique<cad::InProcessConnector>(sheetHost());
    const QString path = dir.filePath(u"info.tsv"_s);
    const CliRun r = run({u"export"_s, path}, connector.get());
    ASSERT_EQ(r.rc, cli::kExitOk) << r.err.toStdString();
    // It says what it wrote where, and keeps standard output for data.
    EXPECT_EQ(r.err, u"3 件の図面の情報を "_s + QDir::toNativeSeparators(path) + u" に書きました\n"_s);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    const QList<QStringList> table = cli::parseTsv(QString::fromUtf8(readFile(path)));
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table[0], (QStringList{u"No."_s, u"ファイル名"_s, u"図面名称"_s, u"シート"_s, u"folder"_s}));
    // This title holds a tab and quotes, so finding it whole shows that the file was written with
    // quoting.
    EXPECT_TRUE(table.contains(QStringList{u"2"_s, u"A-101.dxf"_s, u"配置図\t\"q\""_s, u"10"_s, u"/proj/a/"_s}));

    // With "-" the table itself goes to standard output, and the note on what was written is
    // dropped: both outputs must parse to the same table.
    const CliRun out = run({u"export"_s, u"-"_s}, connector.get());
    EXPECT_EQ(cli::parseTsv(out.out), table);
    EXPECT_TRUE(out.err.isEmpty()) << out.err.toStdString();

    // The exported file, unchanged, changes nothing.
    auto host = sheetHost();
    connector = std::make_unique<cad::InProcessConnector>(host);
    const CliRun same = run({u"update"_s, path}, connector.get());
    EXPECT_EQ(same.rc, cli::kExitOk) << same.err.toStdString();
    // The counter shows whether an attribute was written at all. Comparing texts would miss a
    // write that puts the same value back.
    for (const auto& doc : host->documents)
        for (const cad::Entity& e : doc->modelSpace)
            for (const cad::Attribute& a : e.attributes)
                EXPECT_EQ(a.updates, 0) << a.tag.toStdString();
    EXPECT_FALSE(same.out.contains(u"\tdone\t"_s)) << same.out.toStdString();
    EXPECT_TRUE(same.out.contains(u"A-101.dxf\tunchanged\t"_s)) << same.out.toStdString();
}

TEST_F(CommandLineTest, UpdateReadsSpreadsheetFilesAndWritesWhatChanged)
{
    // Created before the updates, because the check at the end looks only at what the log gains
    // after this point.
    const RunLog runLog(u"update-runs.tsv"_s);
    writeFile(definitionPath(), kSheetDefinitions);
    // Row by row: A-101 gets a new sheet but keeps its title; A-103 gets a full-width ９ in place
    // of 9, which must count as a change and be written as it stands; Z.dxf is in no list. The
    // bogus column matches no definition.
    const QString text = u"ファイル名\tシート\t図面名称\tfolder\tbogus\r\n"
                         u"A-101.dxf\t11\t\"配置図\t\"\"q\"\"\"\t/proj/a/\tx\r\n"
                         u"A-103.dxf\t９\t平面図\t/proj/a/\tx\r\n"
                         u"Z.dxf\t1\t\t/proj/a/\tx\r\n"_s;
    // The same table in three byte forms. The command is not told the encoding, so each form must
    // be recognised from the file and lead to the same result.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"UTF-8 with BOM", tarnwick::encodeText(text, tarnwick::TextEncoding::Utf8Bom).bytes},
        {"UTF-8, LF only", QString(text).replace(u"\r\n"_s, u"\n"_s).toUtf8()},
        {"CP932", tarnwick::encodeText(text, tarnwick::TextEncoding::Cp932).bytes},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(u"in.tsv"_s);
        writeFile(path, f.bytes);
        // A new host for each form, so that its counters start at 0 and the sheet is again 10
        // before the update.
        auto host = sheetHost();
        connector = std::make_unique<cad::InProcessConnector>(host);
        const CliRun r = run({u"update"_s, path}, connector.get());
        // The listed drawings are written; the row for a drawing not in the
        // list makes the run fail.
        ASSERT_EQ(r.rc, cli::kExitFailure) << r.err.toStdString();
        // Attributes keep the order of sheetHost(): [0] is ZSHEET, [1] ZITEM9 and [2] ZTITLE.
        const QList<cad::Attribute>& a101 = host->documents[1]->modelSpace[0].attributes;
        EXPECT_EQ(a101[0].text, u"11"_s);
        EXPECT_EQ(a101[0].updates, 1);
        EXPECT_EQ(a101[2].updates, 0) << "the quoted value equals the drawing's";
        EXPECT_EQ(host->documents[2]->modelSpace[0].attributes[0].text, u"９"_s);
        EXPECT_TRUE(r.out.contains(u"A-101.dxf\tdone\tZSHEET: 10 → 11\t"_s)) << r.out.toStdString();
        // An unknown column is reported and passed over; the known columns of the same rows are
        // still applied.
        EXPECT_TRUE(r.err.contains(u"tarnwick: 知らない列: bogus"_s));
        EXPECT_TRUE(r.err.contains(u"tarnwick: 一覧にない図面: Z.dxf (/proj/a/)"_s));
        // X-001.dxf is open in another folder: neither listed nor named by the file.
        EXPECT_FALSE(r.out.contains(u"X-001.dxf"_s)) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(u"X-001.dxf"_s)) << r.err.toStdString();
        EXPECT_TRUE(host->commands.isEmpty()) << "no save unless asked";
    }
    // One entry per encoding. The runs are logged although they end with a failure, because their
    // values were written.
    EXPECT_EQ(runLog.added().count(u"\tZSHEET: 10 → 11"_s), 3);
}

TEST_F(CommandLineTest, UpdateDryRunWritesNothingAndSaveSavesChangedDrawings)
{
    writeFile(definitionPath(), kSheetDefinitions);
    const QString path = dir.filePath(u"in.tsv"_s);
    writeFile(path, QByteArrayLiteral("ファイル名\tシート\r\nA-103.dxf\t12\r\nA-104.dxf\t1\r\n"));

    auto host = sheetHost();
    connector = std::make_unique<cad::InProcessConnector>(host);
    const RunLog runLog(u"update-runs.tsv"_s);
    // The dry run goes first on the same host, so the real run below also shows that it left 9 in
    // place.
    const CliRun dry = run({u"update"_s, path, u"--dry-run"_s}, connector.get());
    ASSERT_EQ(dry.rc, cli::kExitOk) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(u"A-103.dxf\twould change\tZSHEET: 9 → 12\t"_s)) << dry.out.toStdString();
    EXPECT_EQ(host->documents[2]->modelSpace[0].attributes[0].text, u"9"_s);
    EXPECT_TRUE(runLog.added().isEmpty()) << "a dry run is not logged";

    // A dry run has nothing to save, so asking for both is refused as a usage error before any
    // work.
    EXPECT_EQ(run({u"update"_s, path, u"--dry-run"_s, u"--save"_s}, connector.get()).rc, cli::kExitUsage);

    const int activeBefore = host->activeIndex;
    QList<int> savedIndexes;
    // Stands in for the host's own save and notes the index of the drawing it was called for, so
    // the test can tell which drawing was really saved and not only that a command was sent.
    host->saver = [&savedIndexes](cad::HostModel&, int index) { savedIndexes << index; };
    const CliRun saved = run({u"update"_s, path, u"--save"_s}, connector.get());
    ASSERT_EQ(saved.rc, cli::kExitOk) << saved.err.toStdString();
    EXPECT_EQ(host->documents[2]->modelSpace[0].attributes[0].text, u"12"_s);
    ASSERT_EQ(host->commands.size(), 1) << "A-104 has an empty model space: skipped, not saved";
    EXPECT_EQ(host->commands[0].documentId, host->documents[2]->id);
    // The save command carries no drawing name, so what matters is the drawing it is addressed to,
    // checked through documentId above and through the saver's index below.
    EXPECT_EQ(host->commands[0].text, u"_QSAVE\r"_s);
    EXPECT_EQ(host->activeIndex, activeBefore) << "the active drawing is active again";
    EXPECT_TRUE(saved.out.contains(u"saved\t/proj/a/A-103.dxf"_s));
    EXPECT_EQ(savedIndexes, QList<int>{2});

    // A No. column alone does not say which drawing is meant. The arguments are in order, so this
    // is a failure of the run and not a usage error, and the message names the missing column.
    writeFile(path, QByteArrayLiteral("No.\tシート\r\n1\t2\r\n"));
    const CliRun noName = run({u"update"_s, path}, connector.get());
    EXPECT_EQ(noName.rc, cli::kExitFailure);
    EXPECT_TRUE(noName.err.contains(u"ファイル名"_s));
}

// A save the host refuses is reported as not saved, with its reason, and
// fails the run; the values stay written.
TEST_F(CommandLineTest, UpdateSaveTheHostRefusesIsNotSaved)
{
    writeFile(definitionPath(), kSheetDefinitions);
    const QString path = dir.filePath(u"in.tsv"_s);
    writeFile(path, QByteArrayLiteral("ファイル名\tシート\r\nA-101.dxf\t12\r\nA-103.dxf\t13\r\n"));
    auto host = sheetHost();
    // Only A-101 is refused. The save of A-103 must still go ahead, so one refusal does not end
    // the run early.
    host->saver = [](cad::HostModel& m, int index) {
        if (m.documents[index]->name == u"A-101.dxf"_s)
            throw host::HostError(u"/proj/a/A-101.dxf は開いた後に変更されています。上書きしません"_s);
    };
    connector = std::make_unique<cad::InProcessConnector>(host);
    const CliRun r = run({u"update"_s, path, u"--save"_s}, connector.get());
    EXPECT_EQ(r.rc, cli::kExitFailure) << r.out.toStdString();
    // Cuts out the rest of the line after the refused path, so the reason has to stand on that
    // drawing's own line and not somewhere else in the output.
    const QString line = r.out.section(u"not saved\t/proj/a/A-101.dxf\t"_s, 1).section(u'\n', 0, 0);
    EXPECT_TRUE(line.contains(u"開いた後に変更されています"_s)) << r.out.toStdString();
    // The line break in front matters: "not saved" ends in the same word, and without it a refused
    // drawing would match as well.
    EXPECT_TRUE(r.out.contains(u"\nsaved\t/proj/a/A-103.dxf"_s)) << r.out.toStdString();
    EXPECT_EQ(host->documents[1]->modelSpace[0].attributes[0].text, u"12"_s);
}

// Tables that cannot be applied as they stand change nothing and say why.
TEST_F(CommandLineTest, UpdateRefusesBadTablesBeforeWritingAnything)
{
    writeFile(definitionPath(), kSheetDefinitions);
    const QString path = dir.filePath(u"in.tsv"_s);
    // The table is built by hand as UTF-16 little-endian with its byte order mark, since an
    // encoder might not let an unpaired surrogate through.
    QByteArray loneSurrogate = QByteArrayLiteral("\xFF\xFE");
    for (const char16_t c : u"ファイル名\tシート\r\nA-101.dxf\tX")
        if (c)
            loneSurrogate.append(char(c & 0xFF)).append(char(c >> 8));
    loneSurrogate.append("\x00\xD8Y\x00\r\x00\n\x00", 8); // U+D800 alone, then "Y"
    const struct
    {
        const char* name;
        // The file is made only when its case runs, as all cases share one path. Returning void
        // also lets the bodies use ASSERT_TRUE and ASSERT_EQ, which need a void function.
        std::function<void()> make;
        QString error;
    } cases[] = {
        {"unclosed quote",
         [&] { writeFile(path, QByteArrayLiteral("ファイル名\tシート\r\nA-103.dxf\t12\r\nA-101.dxf\t\"1\r\nA-104.dxf\t3\r\n")); },
         u"in.tsv:3: この行で始まる引用符付きの欄が閉じていません"_s},
        {"conflicting rows",
         [&] { writeFile(path, QByteArrayLiteral("ファイル名\tシート\r\nA-101.dxf\t12\r\nA-103.dxf\t1\r\nA-101.dxf\t13\r\n")); },
         u"2 件目と 4 件目で A-101.dxf の列 'シート' の値が違います"_s},
        {"lone surrogate", [&] { writeFile(path, loneSurrogate); }, u"サロゲート"_s},
#ifndef _WIN32 // Windows has no named pipes among files
        {"FIFO",
         [&] {
             // Reading a named pipe that nobody writes to would wait for ever, so the command has
             // to refuse it by its type, before reading.
             QFile::remove(path);
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         u"通常のファイルではありません"_s},
#endif
        {"too large",
         [&] {
             QFile::remove(path);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One byte over the limit, 67,108,865 bytes, which tests the boundary itself.
             ASSERT_TRUE(f.resize(64 * 1024 * 1024 + 1)); // sparse: no disk used
         },
         u"上限 64 MiB を超えています"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a named pipe or a huge file under this name; the next one
        // must not write into it.
        QFile::remove(path);
        c.make();
        auto host = sheetHost();
        connector = std::make_unique<cad::InProcessConnector>(host);
        const CliRun r = run({u"update"_s, path}, connector.get());
        EXPECT_EQ(r.rc, cli::kExitFailure);
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
        // Covers all open drawings, the unlisted X-001 too. In the unclosed-quote case a good row
        // for A-103 comes before the bad one, so a command that wrote while it read would be
        // caught here.
        for (const auto& doc : host->documents)
            for (const cad::Entity& e : doc->modelSpace)
                for (const cad::Attribute& a : e.attributes)
                    EXPECT_EQ(a.updates, 0) << doc->name.toStdString();
    }

    // The same values twice are no conflict.
    writeFile(path, QByteArrayLiteral("ファイル名\tシート\r\nA-101.dxf\t12\r\nA-101.dxf\t12\r\n"));
    auto host = sheetHost();
    connector = std::make_unique<cad::InProcessConnector>(host);
    const CliRun same = run({u"update"_s, path}, connector.get());
    EXPECT_EQ(same.rc, cli::kExitOk) << same.err.toStdString();
    // The repeated row is accepted and its value applied.
    EXPECT_EQ(host->documents[1]->modelSpace[0].attributes[0].text, u"12"_s);
}

} // namespace

namespace {

// The system's printers and the host's own PDF device.
FakePrinters officeAndPdf()
{
    FakePrinters devices = FakePrinters::office();
    devices.names << u"PDF"_s;
    // Letter is left out on purpose of the checks on unknown names: a test asks for it on this
    // device and expects a refusal.
    devices.papers[u"PDF"_s] = {u"A4"_s, u"A3"_s};
    return devices;
}

TEST_F(CommandLineTest, PlotDryRunSendsNothingAndPlotRunsTheChosenRows)
{
    connector = std::make_unique<cad::InProcessConnector>(sheetHost());
    auto host = sheetHost();
    // The host offers its own PDF device besides the printers.
    const FakePrinters hostDevices = officeAndPdf();
    auto plotter = std::make_shared<RecordingPlotter>(hostDevices, *host);
    host->plotter = plotter;
    cad::InProcessConnector hostConnector(host);

    const CliRun dry = run({u"plot"_s, u"--style"_s, u"acad.ctb"_s, u"--dry-run"_s}, &hostConnector);
    EXPECT_EQ(dry.rc, cli::kExitOk) << dry.err.toStdString();
    EXPECT_TRUE(host->commands.isEmpty());
    // No printer or paper was named, so Laser and A4 are the defaults taken. A dry run prints the
    // carriage returns as a backslash and an r, which keeps the whole command on one line; the
    // commands really sent hold the character itself.
    EXPECT_TRUE(dry.out.contains(u"PLOT\\rY\\rmodel\\rLaser\\rA4\\r"_s)) << dry.out.toStdString();
    // Each drawing's line says what a dry run did: nothing was plotted.
    EXPECT_EQ(dry.out.count(u"\twould plot"_s), 3) << dry.out.toStdString();
    EXPECT_FALSE(dry.out.contains(u"\tdone"_s)) << dry.out.toStdString();
    EXPECT_TRUE(dry.err.contains(u"印刷はしていません"_s)) << dry.err.toStdString();
    EXPECT_FALSE(dry.err.contains(u"印刷が終了しました"_s)) << dry.err.toStdString();

    // --rows counts rows of the sorted list, not the No. column. The list is A-104, A-101, A-103,
    // so 2-3 means A-101 and A-103.
    const CliRun real = run({u"plot"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A3"_s, u"--style"_s,
                             u"acad.ctb"_s, u"--rows"_s, u"2-3"_s},
                            &hostConnector);
    EXPECT_EQ(real.rc, cli::kExitOk) << real.err.toStdString();
    QStringList plotted;
    // Only the PLOT commands are counted, so other commands the run may send do not disturb the
    // comparison.
    for (const cad::Command& c : host->commands)
        if (c.text.startsWith(u"PLOT\r"_s)) {
            plotted << host->documents[host->indexOf(c.documentId)]->name;
            EXPECT_TRUE(c.text.startsWith(u"PLOT\rY\rmodel\rPDF\rA3\r"_s));
        }
    EXPECT_EQ(plotted, (QStringList{u"A-101.dxf"_s, u"A-103.dxf"_s})) << "rows 2 and 3 in list order";
    // Two independent records must agree: the commands the host received and the plots its plotter
    // carried out.
    EXPECT_EQ(plotter->plotted, plotted);

    // A plot the host refuses is no plot: the drawing fails and so does the run.
    plotter->failWith = u"out of paper"_s;
    // Row 1 is A-104, and both the printer and the style differ from the run before, so any trace
    // of them in the settings would show that a failed run's choices were kept.
    const CliRun refused = run({u"plot"_s, u"--printer"_s, u"Plotter"_s, u"--style"_s, u"monochrome.ctb"_s,
                                u"--rows"_s, u"1"_s},
                               &hostConnector);
    // Cleared before the checks, so the later runs on this host can plot again.
    plotter->failWith.reset();
    EXPECT_EQ(refused.rc, cli::kExitFailure);
    EXPECT_TRUE(refused.out.contains(u"\tfailed\t"_s)) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(u"1 件中 0 件を印刷、1 件失敗"_s)) << refused.out.toStdString();
    // Still the two plots of the earlier run: the refused one added none.
    EXPECT_EQ(plotter->plotted.size(), 2);

    // The choices of the run that plotted are the next run's defaults; the
    // refused one's are not kept.
    const QString ini = QString::fromUtf8(readFile(settingsPath()));
    EXPECT_TRUE(ini.contains(u"LastPrinter=PDF"_s)) << ini.toStdString();
    EXPECT_TRUE(ini.contains(u"LastCtbStb=acad.ctb"_s)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(u"Plotter"_s)) << ini.toStdString();
    EXPECT_FALSE(ini.contains(u"monochrome"_s)) << ini.toStdString();

    // What plot can take, with the papers of a printer asked for.
    const CliRun choices = run({u"choices"_s, u"--printer"_s, u"Laser"_s}, &hostConnector);
    ASSERT_EQ(choices.rc, cli::kExitOk) << choices.err.toStdString();
    const QList<QStringList> listed = cli::parseTsv(choices.out);
    EXPECT_EQ(listed.value(0), (QStringList{u"kind"_s, u"name"_s, u"chosen"_s}));
    EXPECT_TRUE(listed.contains(QStringList{u"printer"_s, u"Laser"_s, u"*"_s})) << choices.out.toStdString();
    EXPECT_TRUE(listed.contains(QStringList{u"paper"_s, u"A4"_s, u"*"_s})) << choices.out.toStdString();
    EXPECT_TRUE(listed.contains(QStringList{u"paper"_s, u"Letter"_s, u""_s})) << choices.out.toStdString();
    EXPECT_TRUE(listed.contains(QStringList{u"style"_s, u"acad.ctb"_s, u"*"_s})) << choices.out.toStdString();
    // Only the printer lists can tell that a name is unknown, so this is a failure of the run. The
    // bad --rows below can be judged from the arguments and are usage errors.
    EXPECT_EQ(run({u"choices"_s, u"--printer"_s, u"Nope"_s}, &hostConnector).rc, cli::kExitFailure);

    // Rows count from 1, so 0 names none; --rows together with --all contradicts itself.
    EXPECT_EQ(run({u"plot"_s, u"--rows"_s, u"0"_s}, &hostConnector).rc, cli::kExitUsage);
    EXPECT_EQ(run({u"plot"_s, u"--rows"_s, u"1"_s, u"--all"_s}, &hostConnector).rc, cli::kExitUsage);

    // The host goes away during the plot run, after acquisition: `choices`
    // tells how many calls acquisition with the plot lists takes.
    const qint64 before = host->calls;
    run({u"choices"_s}, &hostConnector);
    // The allowance is the calls so far, plus one more acquisition, plus ten to get into the
    // plotting. If choices took 200 calls and the count stands at 1000, the host fails after call
    // 1210. The term in brackets must be read after choices has run, and before is taken ahead of
    // it.
    host->failAfterCalls = host->calls + (host->calls - before) + 10;
    const CliRun failed = run({u"plot"_s, u"--printer"_s, u"Laser"_s, u"--style"_s, u"acad.ctb"_s}, &hostConnector);
    EXPECT_EQ(failed.rc, cli::kExitFailure);
    EXPECT_TRUE(failed.out.contains(u"failed"_s)) << failed.out.toStdString() << failed.err.toStdString();
}

// --layout answers the PLOT command's layout prompt with the name, for
// every drawing; it is refused where it would change other answers.
TEST_F(CommandLineTest, PlotLayoutAnswersTheLayoutPromptWithTheName)
{
    auto host = sheetHost();
    const FakePrinters hostDevices = officeAndPdf();
    host->plotter = std::make_shared<RecordingPlotter>(hostDevices, *host);
    cad::InProcessConnector hostConnector(host);
    // The layout name has a space in it. Answers are separated by carriage returns, so the space
    // stays part of the name.
    const CliRun dry = run({u"plot"_s, u"--style"_s, u"acad.ctb"_s, u"--layout"_s, u"Sheet 1"_s, u"--dry-run"_s},
                           &hostConnector);
    // The drawings have no such layout: the dry run fails each, as the host's plot would.
    EXPECT_EQ(dry.rc, cli::kExitFailure) << dry.err.toStdString();
    EXPECT_EQ(dry.out.count(u"\tfailed\t"_s), 3) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(u"図面にはレイアウト \"Sheet 1\" がありません"_s)) << dry.out.toStdString();
    // The commands are printed even though the drawings fail, with the given name where "model"
    // stands otherwise.
    EXPECT_TRUE(dry.out.contains(u"PLOT\\rY\\rSheet 1\\rLaser\\rA4\\r"_s)) << dry.out.toStdString();
    EXPECT_FALSE(dry.out.contains(u"\\rmodel\\r"_s));
    // An empty name would leave the prompt to its default. A line break inside the name would end
    // the answer early, and the rest, here Y, would answer the next prompt. The last case is
    // --layout together with --vba, which is refused as well.
    for (const QStringList& args : {QStringList{u"--layout"_s, u""_s}, QStringList{u"--layout"_s, u"A\nY"_s},
                                    QStringList{u"--layout"_s, u"A\rY"_s},
                                    QStringList{u"--layout"_s, u"Sheet 1"_s, u"--vba"_s}}) {
        const CliRun bad = run(QStringList{u"plot"_s, u"--style"_s, u"acad.ctb"_s} + args, &hostConnector);
        EXPECT_EQ(bad.rc, cli::kExitUsage) << args.join(u' ').toStdString();
    }
    EXPECT_TRUE(host->commands.isEmpty());
}

// A printer, paper or plot style name the lists lack ends the command with
// the name and where the names are listed, before anything is sent: a dry
// run checks the names too.
TEST_F(CommandLineTest, UnknownChoiceNamesEndTheCommandBeforeAnythingIsSent)
{
    auto host = sheetHost();
    const FakePrinters hostDevices = officeAndPdf();
    auto plotter = std::make_shared<RecordingPlotter>(hostDevices, *host);
    host->plotter = plotter;
    cad::InProcessConnector hostConnector(host);

    // The same text is expected from plot, from its dry run and from choices, so the three must
    // share one check or keep their wording alike.
    const QString noPrinter = u"tarnwick: プリンター \"Bogus\" はありません (tarnwick choices で一覧を表示)"_s;
    // Each message says which list to consult. For a paper this includes the printer, since papers
    // differ by device: Letter is unknown only because PDF lacks it.
    const struct
    {
        QStringList args;
        QString error;
    } cases[] = {
        {{u"plot"_s, u"--printer"_s, u"Bogus"_s, u"--style"_s, u"acad.ctb"_s}, noPrinter},
        {{u"plot"_s, u"--dry-run"_s, u"--printer"_s, u"Bogus"_s, u"--style"_s, u"acad.ctb"_s}, noPrinter},
        {{u"choices"_s, u"--printer"_s, u"Bogus"_s}, noPrinter},
        // Names compare exactly.
        {{u"plot"_s, u"--dry-run"_s, u"--printer"_s, u"pdf"_s, u"--style"_s, u"acad.ctb"_s},
         u"tarnwick: プリンター \"pdf\" はありません (tarnwick choices で一覧を表示)"_s},
        {{u"plot"_s, u"--dry-run"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"Letter"_s, u"--style"_s, u"acad.ctb"_s},
         u"tarnwick: 用紙 \"Letter\" はありません (tarnwick choices --printer \"PDF\" で一覧を表示)"_s},
        {{u"plot"_s, u"--dry-run"_s, u"--style"_s, u"nosuch.ctb"_s},
         u"tarnwick: 印刷スタイル \"nosuch.ctb\" はありません (tarnwick choices で一覧を表示)"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliRun r = run(c.args, &hostConnector);
        EXPECT_EQ(r.rc, cli::kExitFailure);
        // The whole error output is compared, so a second message after the first would fail the
        // test.
        EXPECT_EQ(r.err.trimmed(), c.error);
        // Not even a dry run may print commands here, which shows the names are checked before the
        // commands are made up.
        EXPECT_FALSE(r.out.contains(u"PLOT"_s)) << r.out.toStdString();
    }
    EXPECT_TRUE(host->commands.isEmpty()) << "nothing was sent";
    EXPECT_TRUE(plotter->plotted.isEmpty());
}

// On a system without printers the host's PDF device is the printer: the
// first entry, taken when none is named, and one that can be named.
TEST_F(CommandLineTest, WithoutSystemPrintersTheHostsPdfDevicePlots)
{
    // Replaces the fixture's printers with none, leaving only the host's device to choose from.
    printers = FakePrinters();
    auto host = sheetHost();
    FakePrinters hostDevices;
    hostDevices.names = {u"PDF"_s};
    // A4 stands last, so its being chosen below shows that it is preferred and not just the first
    // paper of the list.
    hostDevices.papers[u"PDF"_s] = {u"Letter"_s, u"A3"_s, u"A4"_s};
    auto plotter = std::make_shared<RecordingPlotter>(hostDevices, *host);
    host->plotter = plotter;
    cad::InProcessConnector hostConnector(host);

    const CliRun choices = run({u"choices"_s}, &hostConnector);
    ASSERT_EQ(choices.rc, cli::kExitOk) << choices.err.toStdString();
    const QList<QStringList> listed = cli::parseTsv(choices.out);
    EXPECT_TRUE(listed.contains(QStringList{u"printer"_s, u"PDF"_s, u"*"_s})) << choices.out.toStdString();
    EXPECT_TRUE(listed.contains(QStringList{u"paper"_s, u"A4"_s, u"*"_s})) << choices.out.toStdString();
    EXPECT_TRUE(listed.contains(QStringList{u"paper"_s, u"Letter"_s, u""_s})) << choices.out.toStdString();
    // Having no system printer is no error as long as the host offers a device.
    EXPECT_FALSE(choices.err.contains(u"印刷の設定を準備できません"_s)) << choices.err.toStdString();

    // Once without a printer and once with PDF named: both must lead to the same command.
    for (const QStringList& printer : {QStringList{}, QStringList{u"--printer"_s, u"PDF"_s}}) {
        SCOPED_TRACE(printer.join(u' ').toStdString());
        // The count of one PLOT command below is meant for this pass alone.
        host->commands.clear();
        const CliRun plot = run(QStringList{u"plot"_s, u"--style"_s, u"acad.ctb"_s, u"--rows"_s, u"1"_s} + printer,
                                &hostConnector);
        EXPECT_EQ(plot.rc, cli::kExitOk) << plot.out.toStdString() << plot.err.toStdString();
        QStringList plotTexts;
        for (const cad::Command& c : host->commands)
            if (c.text.startsWith(u"PLOT\r"_s))
                plotTexts << c.text;
        ASSERT_EQ(plotTexts.size(), 1);
        EXPECT_TRUE(plotTexts[0].startsWith(u"PLOT\rY\rmodel\rPDF\rA4\r"_s)) << plotTexts[0].toStdString();
    }
    EXPECT_EQ(plotter->plotted.size(), 2);
}

// Under a locale whose decimal separator is a comma, what the command line
// prints for programs (and sends to the host) still has "." in its numbers.
TEST_F(CommandLineTest, NumbersUseAPointWhateverTheLocale)
{
    // Keeps the process-wide default locale, to be put back at the end for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Were the separator not a comma here, the checks below would pass without testing anything.
    ASSERT_EQ(QLocale().decimalPoint(), u","_s);
    auto host = sheetHost();
    const FakePrinters hostDevices = officeAndPdf();
    auto plotter = std::make_shared<RecordingPlotter>(hostDevices, *host);
    // A negative value and a fraction are included, so the printed extents have both a sign and a
    // decimal point to get right.
    cad::DrawnExtents drawn;
    drawn.empty = false;
    drawn.min[0] = 0;
    drawn.min[1] = -0.77;
    drawn.max[0] = 380;
    drawn.max[1] = 40;
    // The plotter looks up extents by drawing name; all drawings get the same ones, so the list
    // can fill its extents column.
    for (const auto& doc : host->documents)
        plotter->drawn.insert(doc->name, drawn);
    host->plotter = plotter;
    cad::InProcessConnector hostConnector(host);

    const CliRun list = run({u"list"_s}, &hostConnector);
    ASSERT_EQ(list.rc, cli::kExitOk) << list.err.toStdString();
    const QList<QStringList> rows = cli::parseTsv(list.out);
    ASSERT_EQ(rows.size(), 4) << list.out.toStdString();
    // The column is found by its header, and the > 0 check also rules out -1 for a missing one.
    const int extents = rows[0].indexOf(u"extents"_s);
    ASSERT_GT(extents, 0);
    QStringList a103;
    for (const QStringList& row : rows.mid(1))
        if (row.value(1) == u"A-103.dxf"_s)
            a103 = row;
    ASSERT_FALSE(a103.isEmpty());
    // Lim W, Lim H, at A3, at A4 of limits (100, 100)–(520, 397).
    EXPECT_EQ(a103.mid(2, 4), (QStringList{u"420.0"_s, u"297.0"_s, u"1.238"_s, u"1.751"_s}));
    EXPECT_EQ(a103.value(extents), u"0.000,-0.770,380.000,40.000"_s);
    const CliRun json = run({u"list"_s, u"--format"_s, u"json"_s}, &hostConnector);
    EXPECT_TRUE(json.out.contains(u"\"0.000,-0.770,380.000,40.000\""_s)) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(u"\"1.751\""_s)) << json.out.toStdString();

    // A4 is the default paper, so the scale in the command is the "at A4" value of the list. The
    // real run below asks for A3 and so must send 1:1.238.
    const CliRun dry = run({u"plot"_s, u"--style"_s, u"acad.ctb"_s, u"--dry-run"_s}, &hostConnector);
    EXPECT_EQ(dry.rc, cli::kExitOk) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(u"\\r1:1.751\\r"_s)) << dry.out.toStdString();
    const CliRun real = run({u"plot"_s, u"--printer"_s, u"PDF"_s, u"--paper"_s, u"A3"_s, u"--style"_s,
                             u"acad.ctb"_s, u"--rows"_s, u"1-3"_s},
                            &hostConnector);
    EXPECT_EQ(real.rc, cli::kExitOk) << real.out.toStdString() << real.err.toStdString();
    QStringList scales;
    for (const cad::Command& c : host->commands)
        if (c.text.startsWith(u"PLOT\r"_s))
            scales << c.text.section(u'\r', 9, 9);
    EXPECT_TRUE(scales.contains(u"1:1.238"_s)) << scales.join(u' ').toStdString();
    for (const QString& scale : scales)
        EXPECT_FALSE(scale.contains(u','));

    EXPECT_EQ(QLocale().decimalPoint(), u","_s) << "the user's locale is back once the command ends";
    QLocale::setDefault(before);
}

// Neither the system nor the host has a printer or a plot style table:
// `choices` has nothing to list, says why and fails.
TEST_F(CommandLineTest, ChoicesWithNothingToListFailWithTheReason)
{
    // All three sources are emptied: the system's printers, the host's plot style tables and the
    // host's own devices.
    printers = FakePrinters();
    auto host = sheetHost();
    host->plotStyleTables.clear();
    FakePrinters noDevices;
    host->plotter = std::make_shared<RecordingPlotter>(noDevices, *host);
    cad::InProcessConnector hostConnector(host);

    const CliRun choices = run({u"choices"_s}, &hostConnector);
    EXPECT_EQ(choices.rc, cli::kExitFailure) << choices.out.toStdString();
    EXPECT_TRUE(choices.out.isEmpty()) << "not even the header: " << choices.out.toStdString();
    EXPECT_TRUE(choices.err.startsWith(u"tarnwick: "_s)) << choices.err.toStdString();
    EXPECT_TRUE(choices.err.contains(u"既定のプリンターがありません"_s)) << choices.err.toStdString();
}

} // namespace

namespace {

// Lines of standard error that are not headed "tarnwick: ".
QStringList unheadedLines(const QString& err)
{
    // Returns the offending lines rather than a yes or no, so a failed comparison with the empty
    // list shows them. Blank lines are not counted.
    QStringList lines;
    for (const QString& line : err.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(u"tarnwick: "_s))
            lines << line;
    return lines;
}

// English words of the old messages, or four English words in a row (an
// English sentence); the command line's own texts have none. Outcome words
// ("would plot") and option names are shorter runs.
bool hasEnglishSentence(const QString& err)
{
    // The second alternative needs one word followed by three more, joined by single spaces.
    // "would plot" is a run of two and passes; Japanese text, digits or punctuation between words
    // break a run.
    static const QRegularExpression english(
        u"\\b(cannot|unknown|takes|exclude|no such|nothing was|Try|refused)\\b|\\b[A-Za-z]+(?: [A-Za-z]+){3}\\b"_s);
    return english.match(err).hasMatch();
}

TEST_F(CommandLineTest, EveryErrorLineIsHeadedAndJapanese)
{
    writeFile(definitionPath(), kSheetDefinitions);
    const QString table = dir.filePath(u"in.tsv"_s);
    // One table with two faults, an unknown column and a drawing not in the list, so that both
    // messages are checked in a single case.
    writeFile(table, u"ファイル名\tシート\tbogus\r\nA-101.dxf\t11\tx\r\nZ.dxf\t1\tx\r\n"_s.toUtf8());
    const QString unclosed = dir.filePath(u"unclosed.tsv"_s);
    writeFile(unclosed, QByteArrayLiteral("ファイル名\tシート\r\nA-101.dxf\t\"1\r\n"));
    // The name says PDF but the content is a drawing in DXF text, so the refusal has to come from
    // looking into the file.
    const QString heldDrawing = dir.filePath(u"old.pdf"_s);
    writeFile(heldDrawing, QByteArrayLiteral("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n"));
    printers = officeAndPdf();
    // The host flag says whether the case gets a working host. Those without one meet a stopped
    // host, which matters only for "no host"; the others fail on their arguments before that.
    const struct {
        const char* name;
        QStringList args;
        bool host;
    } cases[] = {
        {"unknown subcommand", {u"frobnicate"_s}, false},
        {"help on an unknown subcommand", {u"help"_s, u"frobnicate"_s}, false},
        {"bad format", {u"list"_s, u"--format"_s, u"csv"_s}, false},
        {"unknown option", {u"list"_s, u"--no-such-option"_s}, false},
        {"missing value", {u"list"_s, u"--format"_s}, false},
        {"stray argument", {u"list"_s, u"extra"_s}, false},
        {"no host", {u"list"_s}, false},
        {"bad rows", {u"plot"_s, u"--rows"_s, u"x"_s}, true},
        {"rows and all", {u"plot"_s, u"--rows"_s, u"1"_s, u"--all"_s}, true},
        {"unknown printer", {u"plot"_s, u"--printer"_s, u"Nowhere"_s}, true},
        {"dry run and save", {u"update"_s, table, u"--dry-run"_s, u"--save"_s}, true},
        {"missing table", {u"update"_s, dir.filePath(u"none.tsv"_s)}, true},
        {"unclosed quote", {u"update"_s, unclosed}, true},
        {"unknown column and unlisted row", {u"update"_s, table}, true},
        {"an export onto a drawing's name", {u"export"_s, dir.filePath(u"out.dxf"_s)}, true},
        {"a set PDF onto a file that holds a drawing",
         {u"plot"_s, u"--printer"_s, u"PDF"_s, u"--style"_s, u"acad.ctb"_s, u"--pdf"_s, heldDrawing}, true},
        {"a set PDF onto a missing folder",
         {u"plot"_s, u"--printer"_s, u"PDF"_s, u"--style"_s, u"acad.ctb"_s, u"--pdf"_s, dir.filePath(u"none/set.pdf"_s)},
         true},
        {"help with an unknown option", {u"list"_s, u"--help"_s, u"--bogus"_s}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<cad::InProcessConnector> hosted;
        if (c.host)
            hosted = std::make_unique<cad::InProcessConnector>(sheetHost());
        // An earlier case without a host leaves its stopped model behind in run(); clearing it
        // gives each case the same start.
        model.reset();
        const CliRun r = run(c.args, hosted.get());
        // Usage errors and failures are mixed here, so only success is ruled out.
        EXPECT_NE(r.rc, cli::kExitOk);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(unheadedLines(r.err), QStringList()) << r.err.toStdString();
        EXPECT_FALSE(hasEnglishSentence(r.err)) << r.err.toStdString();
    }
    // The refusals say why in Japanese, and nothing was written.
    cad::InProcessConnector exportHost(sheetHost());
    // A drawing's extension is enough for a refusal, even though no such file exists yet; the
    // check below makes sure none was created.
    const CliRun exported = run({u"export"_s, dir.filePath(u"out.dxf"_s)}, &exportHost);
    EXPECT_EQ(exported.err.trimmed(), u"tarnwick: %1 に書けません: 図面の名前です (.dxf)"_s.arg(dir.filePath(u"out.dxf"_s)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"out.dxf"_s)));
    cad::InProcessConnector setHost(sheetHost());
    // Here the name is harmless and the content decides. The message also tells the user that
    // nothing was printed.
    const CliRun set = run({u"plot"_s, u"--printer"_s, u"PDF"_s, u"--style"_s, u"acad.ctb"_s, u"--pdf"_s, heldDrawing}, &setHost);
    EXPECT_EQ(set.err.trimmed(), u"tarnwick: %1 には書きません: 図面が入っています (何も印刷していません)"_s.arg(heldDrawing));
    // The system's reason for a failed write, too.
    safefile::setFaultForTests([](safefile::Stage at, const QString&) { return at == safefile::Stage::Write ? ENOSPC : 0; });
    cad::InProcessConnector fullHost(sheetHost());
    const CliRun full = run({u"export"_s, dir.filePath(u"out.tsv"_s)}, &fullHost);
    // The fault is process-wide state, so it is taken away right after the run and before any
    // check can end the test.
    safefile::setFaultForTests(nullptr);
    EXPECT_EQ(full.rc, cli::kExitFailure);
    EXPECT_EQ(full.err.trimmed(), u"tarnwick: %1 に書けません: ディスクに空きがありません"_s.arg(dir.filePath(u"out.tsv"_s)));

    // Help is for people too: Japanese, with the names of options and subcommands as they are.
    for (const QStringList& args : {QStringList{u"--help"_s}, QStringList{u"help"_s, u"plot"_s}, QStringList{u"update"_s, u"-h"_s}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun help = run(args);
        EXPECT_EQ(help.rc, cli::kExitOk);
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        EXPECT_TRUE(help.out.startsWith(u"使い方: tarnwick "_s)) << help.out.toStdString();
        EXPECT_FALSE(hasEnglishSentence(help.out)) << help.out.toStdString();
    }
    const QString whole = run({u"--help"_s}).out;
    // The line breaks around each heading make sure it stands on a line of its own.
    for (const QString& heading : {u"\nサブコマンド:\n"_s, u"\nplot のオプション:\n"_s, u"\nウィンドウのオプション:\n"_s})
        EXPECT_TRUE(whole.contains(heading)) << heading.toStdString();
}

TEST_F(CommandLineTest, PlotAndUpdateEndWithTheSameSummary)
{
    writeFile(definitionPath(), kSheetDefinitions);
    const QString table = dir.filePath(u"in.tsv"_s);
    writeFile(table, u"ファイル名\tシート\r\nA-101.dxf\t11\r\nA-103.dxf\t9\r\n"_s.toUtf8());
    // Matches lines such as "1 件中 0 件を印刷". The heading is optional because plot ends with the
    // summary on standard output, unheaded, while update puts it on standard error, where lines
    // are headed.
    const QRegularExpression summary(u"^(tarnwick: )?\\d+ 件中 \\d+ 件を(印刷|更新)"_s);
    // A second way of counting, which must not appear on either stream beside the summary.
    const QRegularExpression otherCounts(u"完了 \\d+ 件"_s);

    auto plotted = sheetHost();
    cad::InProcessConnector plotHost(plotted);
    // installPlotter() takes no argument, so model has to point to this host before the call.
    model = plotted;
    installPlotter();
    // With this set the plots fail, which checks that a failed run ends with the summary as well.
    plotter->failWith = u"printer offline"_s;
    const CliRun plot = run({u"plot"_s, u"--style"_s, u"acad.ctb"_s}, &plotHost);
    EXPECT_EQ(plot.rc, cli::kExitFailure);
    const QStringList plotLines = plot.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(plotLines.isEmpty());
    EXPECT_TRUE(summary.match(plotLines.last()).hasMatch()) << plot.out.toStdString();
    EXPECT_FALSE(otherCounts.match(plot.out + plot.err).hasMatch()) << plot.err.toStdString();
    EXPECT_EQ(unheadedLines(plot.err), QStringList()) << plot.err.toStdString();
    // The per-drawing lines keep their outcome words for scripts.
    EXPECT_TRUE(plot.out.contains(u"\tfailed\t"_s)) << plot.out.toStdString();

    cad::InProcessConnector updateHost(sheetHost());
    // A-101 goes from 10 to 11 while A-103 already has 9. An unchanged drawing is no failure, so
    // the run succeeds.
    const CliRun update = run({u"update"_s, table}, &updateHost);
    EXPECT_EQ(update.rc, cli::kExitOk) << update.err.toStdString();
    const QStringList updateLines = update.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(updateLines.isEmpty());
    // Only the last line is tested: the summary has to close the output, after any other message.
    EXPECT_TRUE(summary.match(updateLines.last()).hasMatch()) << update.err.toStdString();
    EXPECT_FALSE(otherCounts.match(update.out + update.err).hasMatch()) << update.err.toStdString();
    EXPECT_EQ(unheadedLines(update.err), QStringList()) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(u"A-101.dxf\tdone\t"_s)) << update.out.toStdString();
}

} // namespace
