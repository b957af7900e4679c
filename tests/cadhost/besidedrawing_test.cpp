// The device "PDF" of a host with no plot folder: each plot goes beside its
// drawing as <drawing>-<layout>.pdf, replacing only a PDF, and the host's
// words name the file.

#include "hostplotter.h"
#include "pdfcheck.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(PdfBesideDrawingName, NamedAfterTheDrawingAndItsLayout)
{
    // Just the last ending is cut: "立面図.v2.DXF" keeps ".v2", and the blank in "配置 1" stays. Both
    // slashes in a layout name turn into underscores, so "a/b\c" gives "a_b_c" and cannot lead
    // into a subfolder.
    const struct {
        QString drawing, layout, pdf;
    } cases[] = {
        {u"/p/A-101.dxf"_s, {}, u"/p/A-101-Model.pdf"_s},
        {u"/p/A-101.dxf"_s, u"Layout1"_s, u"/p/A-101-Layout1.pdf"_s},
        {u"/p/立面図.v2.DXF"_s, u"配置 1"_s, u"/p/立面図.v2-配置 1.pdf"_s},
        {u"/p/A.dxf"_s, u"a/b\\c"_s, u"/p/A-a_b_c.pdf"_s},
        {u"/p/A.dxf"_s, u".."_s, u"/p/A-...pdf"_s}, // ".." joined to the name is no folder
        {u"A.dxf"_s, {}, QString()},            // no folder known
        {QString(), {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cadplot::pdfBesideDrawing(c.drawing, c.layout), c.pdf)
            << c.drawing.toStdString() << " " << c.layout.toStdString();
}

// Each test works on its own copy of the drawing in a temporary folder, so plots written beside it
// never touch the fixture directory and no test sees another's PDF.
class PlotBesideDrawing : public ::testing::Test
{
protected:
    // A failed ASSERT here ends the set-up and the test body is then skipped, so the tests may use
    // m_model and m_doc without checking the steps before them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(u"plot_frame.dxf"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLOT_FIXTURES "/plot_frame.dxf"), m_path));
        m_model = std::make_shared<cad::HostModel>();
        // The options stay at their defaults and name no plot folder, which is the state these
        // tests are about.
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{});
        m_doc = cad::openDxfDrawing(*m_model, m_path);
    }
    QString pdf() const { return m_dir.filePath(u"plot_frame-Model.pdf"_s); }
    // Answers the PLOT command's questions in one text. The callers assert that exactly one result
    // came back before they index results[0].
    host::CommandOutcome plotByCommand()
    {
        return cad::runCommandText(*m_model, m_doc, plotAnswerText(u"PDF"_s, u"A3"_s, u"1:2.000"_s, u"acad.ctb"_s));
    }

    // Declared first and so destroyed last: the model and the document are released before the
    // folder is removed.
    QTemporaryDir m_dir;
    QString m_path;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cad::Document> m_doc;
};

TEST_F(PlotBesideDrawing, TheDeviceIsThereAndItsPlotsSayTheirFile)
{
    EXPECT_TRUE(m_model->plotter->devices().contains(u"PDF"_s));

    const host::CommandOutcome byCommand = plotByCommand();
    ASSERT_EQ(byCommand.results.size(), 1);
    EXPECT_TRUE(byCommand.results[0].done) << byCommand.results[0].message.toStdString();
    EXPECT_TRUE(byCommand.results[0].message.startsWith(u"written to "_s + pdf()))
        << byCommand.results[0].message.toStdString();
    EXPECT_TRUE(pdfcheck::check(pdf()).clean);
    // The list comes sorted by name, and "-" sorts before ".", so the PDF stands ahead of the
    // drawing. Comparing the whole list also catches stray extra files.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), (QStringList{u"plot_frame-Model.pdf"_s, u"plot_frame.dxf"_s}))
        << "no record, no copy";

    // The plot object plots configuration 0 as the PLOT command left it, and
    // its last outcome names the file it replaced.
    ASSERT_TRUE(QFile::remove(pdf()));
    // The connector shares m_model with the command, so both ways of plotting go through the same
    // plotter. The first PDF is gone by now, so the last check cannot be met by the command's
    // file.
    cad::InProcessConnector connector(m_model);
    const auto app = connector.attach().app;
    ASSERT_TRUE(app);
    const auto doc = app->ActiveDocument();
    const auto config = doc->PlotConfigurations()->Add(u"TEST"_s, host::Variant(qint32(0)));
    config->setConfigName(u"PDF"_s);
    config->setCanonicalMediaName(u"A3"_s);
    const auto plot = doc->Plot();
    // The command's plot above does not show here: the text belongs to plots made through this
    // object, so what is read after PlotToDevice comes from that call.
    EXPECT_EQ(plot->LastOutcome(), QString()) << "nothing plotted through it yet";
    EXPECT_EQ(plot->PlotToDevice(host::Variant(u"PDF"_s)), host::Variant(true)) << plot->LastOutcome().toStdString();
    EXPECT_TRUE(plot->LastOutcome().startsWith(u"written to "_s + pdf())) << plot->LastOutcome().toStdString();
    EXPECT_TRUE(pdfcheck::check(pdf()).clean);
}

TEST_F(PlotBesideDrawing, OnlyAPdfIsReplaced)
{
    // All four sit under the same .pdf name, so only their content can decide. An empty file
    // counts as something to keep, not as a free place.
    const struct {
        const char* what;
        QByteArray bytes;
        bool replaced;
    } cases[] = {
        {"an earlier plot", "%PDF-1.4\n%%EOF\n", true},
        {"notes", "not a plot\n", false},
        {"an empty file", "", false},
        {"a drawing", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The block closes the file before the plot starts; otherwise the bytes could still
            // wait in QFile's buffer and the plotter would find an empty file.
            QFile f(pdf());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        const host::CommandOutcome outcome = plotByCommand();
        ASSERT_EQ(outcome.results.size(), 1);
        EXPECT_EQ(outcome.results[0].done, c.replaced) << outcome.results[0].message.toStdString();
        QFile f(pdf());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        if (c.replaced) {
            // The earlier plot is a stub of 15 bytes, so a larger file that passes the check is a
            // new plot and not the stub left in place.
            EXPECT_GT(now.size(), c.bytes.size());
            EXPECT_TRUE(pdfcheck::checkBytes(now).clean);
        } else {
            // A refusal has to leave the file byte for byte as it was, not merely report failure.
            EXPECT_EQ(now, c.bytes);
            EXPECT_TRUE(outcome.results[0].message.startsWith(u"cannot plot to "_s + pdf()))
                << outcome.results[0].message.toStdString();
        }
    }
}

// The drawing's own file under the plot's name (a link) is never written.
TEST_F(PlotBesideDrawing, ALinkToTheDrawingIsRefused)
{
    // The plot's name now leads to the drawing itself, so writing through it would destroy the
    // source.
    ASSERT_TRUE(QFile::link(m_path, pdf()));
    // Read inside a lambda so that the file is closed again before the command runs.
    const QByteArray before = [&] { QFile f(m_path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const host::CommandOutcome outcome = plotByCommand();
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_FALSE(outcome.results[0].done);
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

} // namespace
