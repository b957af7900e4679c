// The host's PDF device without a plot folder, as a user meets it: cadhost
// started with nothing but drawings, on a machine without CUPS, and
// `tarnwick plot` run as the real program. Each PDF lands beside its
// drawing as <drawing>-<layout>.pdf and each drawing's line names it, through
// the PLOT command and through the plot object (--vba) alike; a file of that
// name that is not a PDF stays as it was and fails its drawing.

#include "../cadhost/pdfcheck.h"
#include "../cadhost/pdfprobe.h"
#include "TarnwickUnit.h"
#include "cli/table.h"
#include "config/attdefs.h"
#include "host/dbus/dbushostconnector.h"
#include "filebytes.h"
#include "privatebus.h"
#include "qtdialogs.h"
#include "runstatusline.h"
#include "programrun.h"

#include <QCheckBox>
#include <QComboBox>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;

// Pixels darker than the paper on the first page at 50 dpi.
int inkedPixels(const QString& pdf)
{
    const QImage image = pdfprobe::raster(pdf, 50);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(line[x]) < 128;
    }
    return inked;
}

// cadhost without --plot-dir serving copies of the sample drawings and of a
// drawing with paper space layouts; no CUPS; every program with a HOME, a
// temporary folder and state and runtime folders of its own in the test's
// folder.
class PdfBesideDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        drawings = dir.filePath(u"drawings"_s);
        for (const QString& folder : {drawings, dir.filePath(u"home"_s), dir.filePath(u"tmp"_s),
                                      dir.filePath(u"state"_s), dir.filePath(u"run"_s)})
            ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(dir.filePath(u"run"_s)).constData(), 0700);
        const QDir samples(QStringLiteral(EXAMPLES_DIR "/drawings"));
        QStringList opened;
        for (const QString& name : samples.entryList({u"*.dxf"_s}, QDir::Files, QDir::Name)) {
            ASSERT_TRUE(QFile::copy(samples.filePath(name), drawing(name)));
            opened << drawing(name);
        }
        ASSERT_TRUE(QFile::copy(QStringLiteral(LAYOUT_FIXTURES "/layouts.dxf"), drawing(u"layouts.dxf"_s)));
        opened.prepend(drawing(u"layouts.dxf"_s));
        QFile::copy(QStringLiteral(TARNWICK_BIN), dir.filePath(u"tarnwick"_s));
        QFile::copy(QStringLiteral(EXAMPLES_DIR "/Tarnwick.tsv"), dir.filePath(u"tarnwick.tsv"_s));
        cadhost.process().setProcessEnvironment(environment());
        ASSERT_TRUE(cadhost.start(bus.address(), opened)) << cadhost.errorOutput().toStdString();
        const ProgramRun list = run({u"list"_s});
        ASSERT_EQ(list.rc, 0) << list.err.toStdString();
        const QList<QStringList> rows = cli::parseTsv(list.out);
        for (int i = 1; i < rows.size(); ++i)
            rowOf.insert(rows[i].value(1), QString::number(i));
        ASSERT_TRUE(rowOf.contains(u"layouts.dxf"_s)) << list.out.toStdString();
        ASSERT_GE(rowOf.size(), 3) << list.out.toStdString();
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, bus.address());
        env.insert(u"CUPS_SERVER"_s, dir.filePath(u"no-cups"_s)); // a scheduler that is not there
        env.insert(u"HOME"_s, dir.filePath(u"home"_s));
        env.insert(u"TMPDIR"_s, dir.filePath(u"tmp"_s));
        env.insert(u"XDG_STATE_HOME"_s, dir.filePath(u"state"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"home/.config"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, dir.filePath(u"run"_s));
        return env;
    }
    ProgramRun run(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(dir.path());
        p.start(dir.filePath(u"tarnwick"_s), args);
        return finishRun(p, 120000);
    }
    // `tarnwick plot` of one drawing's row with no printer named.
    ProgramRun plot(const QString& name, const QStringList& more = {}) const
    {
        return run(QStringList{u"plot"_s, u"--style"_s, u"monochrome.ctb"_s, u"--rows"_s, rowOf.value(name)} + more);
    }
    // The drawing's line of a plot's output.
    static QStringList lineOf(const ProgramRun& r, const QString& name)
    {
        for (const QStringList& line : cli::parseTsv(r.out))
            if (line.value(0) == name)
                return line;
        return {};
    }
    QString drawing(const QString& name) const { return drawings + u'/' + name; }
    QString sample() const
    {
        for (auto it = rowOf.cbegin(); it != rowOf.cend(); ++it)
            if (it.key() != u"layouts.dxf"_s)
                return it.key();
        return {};
    }

    PrivateBus bus;
    QTemporaryDir dir;
    QString drawings;
    CadHostProcess cadhost;
    QHash<QString, QString> rowOf; // file name → row of `list`
};

// Through the PLOT command (model space and a layout) and through the plot
// object: a real plot beside the drawing, named in the drawing's line.
TEST_F(PdfBesideDrawing, EachPlotLandsBesideItsDrawingAndItsLineSaysWhere)
{
    const QString name = sample();
    const QString base = QFileInfo(name).completeBaseName();
    const struct {
        const char* how;
        QString drawing;
        QStringList args;
        QString pdf;
    } cases[] = {
        {"PLOT, model space", name, {}, drawing(base + u"-Model.pdf"_s)},
        {"PLOT, a layout", u"layouts.dxf"_s, {u"--layout"_s, u"Sheet1"_s}, drawing(u"layouts-Sheet1.pdf"_s)},
        {"PlotToDevice", u"layouts.dxf"_s, {u"--vba"_s}, drawing(u"layouts-Model.pdf"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const ProgramRun r = plot(c.drawing, c.args);
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u"印刷の設定を準備できません"_s)) << r.err.toStdString();
        const QStringList line = lineOf(r, c.drawing);
        ASSERT_GE(line.size(), 3) << r.out.toStdString();
        EXPECT_EQ(line[1], u"done"_s);
        EXPECT_TRUE(line[2].contains(u"written to "_s + c.pdf)) << line[2].toStdString();
        ASSERT_TRUE(QFile::exists(c.pdf)) << r.out.toStdString();
        const pdfcheck::Verdict verdict = pdfcheck::check(c.pdf);
        EXPECT_TRUE(verdict.clean) << verdict.output.toStdString();
        EXPECT_GT(inkedPixels(c.pdf), 100) << "a drawn sheet, not an empty page";
    }
}

// A plot replaces an earlier PDF of its name, as the next plot of a sheet does.
TEST_F(PdfBesideDrawing, AnEarlierPdfOfTheNameIsReplaced)
{
    const QString name = sample();
    const QString pdf = drawing(QFileInfo(name).completeBaseName() + u"-Model.pdf"_s);
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4\n% an earlier plot\n");
    }
    const ProgramRun r = plot(name);
    ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(pdfcheck::check(pdf).clean);
    EXPECT_GT(inkedPixels(pdf), 100);
}

// A file of the name that is not a PDF (notes, a picture, a drawing saved
// under that name) stays as it was; the drawing's line says why it failed.
TEST_F(PdfBesideDrawing, AFileOfTheNameThatIsNoPdfStaysAndFailsTheDrawing)
{
    const QString name = sample();
    const QString pdf = drawing(QFileInfo(name).completeBaseName() + u"-Model.pdf"_s);
    const struct {
        const char* what;
        QByteArray bytes;
        QString reason;
    } kept[] = {
        {"notes", "notes that happen to have this name\n", u"not a PDF"_s},
        {"a drawing", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n", u"drawing"_s},
    };
    for (const auto& k : kept) {
        for (const QStringList& how : {QStringList{}, QStringList{u"--vba"_s}}) {
            SCOPED_TRACE(std::string(k.what) + " " + how.join(u' ').toStdString());
            {
                QFile f(pdf);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(k.bytes);
            }
            const ProgramRun r = plot(name, how);
            EXPECT_EQ(r.rc, 1) << r.out.toStdString();
            const QStringList line = lineOf(r, name);
            ASSERT_GE(line.size(), 3) << r.out.toStdString();
            EXPECT_EQ(line[1], u"failed"_s);
            EXPECT_TRUE(line[2].contains(pdf)) << line[2].toStdString();
            EXPECT_TRUE(line[2].contains(k.reason)) << line[2].toStdString();
            EXPECT_EQ(fileBytes(pdf), k.bytes);
        }
    }
}

// The desktop example: cadhost with the drawings only, the window's 取得
// and 印刷 with its defaults (the plot object): the PDF device is chosen, each
// PDF lands beside its drawing, and the closing message names the folder.
TEST_F(PdfBesideDrawing, TheWindowPlotsBesideTheDrawingsAndNamesTheFolder)
{
    qputenv("XDG_STATE_HOME", dir.filePath(u"state"_s).toLocal8Bit()); // the window's run reports
    host::DBusHostConnector overBus(bus.connect());
    RecordingDialogs dialogs;
    FormServices services;
    services.host = &overBus;
    services.dialogs = &dialogs;
    services.programPath = dir.filePath(u"tarnwick"_s); // no system printers
    {
        TForm5 form(services);
        form.Button1Click();
        ASSERT_EQ(form.ComboBox1->currentText(), u"PDF"_s) << form.StatusLine->text().toStdString();
        ASSERT_GT(form.ComboBox2->count(), 0);
        ASSERT_TRUE(form.CheckBox1->isChecked()) << "the plot object is the window's default";
        dialogs.messages.clear();
        form.Button2Click();
        EXPECT_EQ(dialogs.messages, QStringList{u"印刷が終了しました．\n出力先: %1"_s.arg(drawings)});
        const QString report = form.StatusLine->fullText();
        for (auto it = rowOf.cbegin(); it != rowOf.cend(); ++it) {
            const QString pdf = drawing(QFileInfo(it.key()).completeBaseName() + u"-Model.pdf"_s);
            EXPECT_TRUE(report.contains(u"written to "_s + pdf)) << report.toStdString();
            EXPECT_TRUE(pdfcheck::check(pdf).clean) << pdf.toStdString();
        }
    }
    AttDefs.clear();
}

// With nothing to plot to there is nothing to choose: without CUPS the
// host's PDF device is listed and chosen, also without a plot folder.
TEST_F(PdfBesideDrawing, ChoicesListTheHostsPdfDeviceChosen)
{
    const ProgramRun r = run({u"choices"_s});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(cli::parseTsv(r.out).contains(QStringList{u"printer"_s, u"PDF"_s, u"*"_s})) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

} // namespace
