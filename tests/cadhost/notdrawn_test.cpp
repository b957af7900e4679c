// What the command log names as not drawn: a model space plot lists only
// what model space holds, never paper space viewports it had no reason to
// draw; a layout's plot names its viewports that have no usable view.

#include "../common/dxfgroups.h"
#include "hostplotter.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/model/commandhost.h"
#include "cadhost/model/inprocess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QByteArray viewport(const char* id, const char* size, const char* viewHeight)
{
    return groups({{0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "210"}, {20, "148"}, {40, size}, {41, size},
                   {68, "1"}, {69, id}, {12, "0"}, {22, "0"}, {45, viewHeight}});
}

// Model space: a line and a solid no plot draws; paper space: a frame, four
// viewports without a view (no height, no view height) and one whose view
// is scaled past reason.
QByteArray sheet()
{
    QByteArray r = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$LIMMAX"}, {10, "420"},
                           {20, "297"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    r += groups({{0, "LINE"}, {8, "0"}, {10, "10"}, {20, "10"}, {11, "400"}, {21, "280"}});
    r += groups({{0, "3DSOLID"}, {8, "0"}});
    r += groups({{0, "LINE"}, {8, "0"}, {67, "1"}, {10, "10"}, {20, "10"}, {11, "400"}, {21, "10"}});
    r += viewport("2", "0", "100") + viewport("3", "100", "0") + viewport("4", "0", "0") + viewport("5", "-1", "100");
    r += viewport("6", "1e20", "1");
    return r + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

class NotDrawn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(u"sheet.dxf"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sheet());
        file.close();
        m_model = std::make_shared<cad::HostModel>();
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, m_dir.path()});
        m_doc = cad::openDxfDrawing(*m_model, path);
    }
    // The plot's line in the command log; "model" plots model space.
    QString plot(const QString& layout)
    {
        QString text = plotAnswerText(u"PDF"_s, u"A3"_s, u"1:1"_s, u"acad.ctb"_s);
        text.replace(u"\rmodel\r"_s, u"\r"_s + layout + u"\r"_s);
        const host::CommandOutcome outcome = cad::runCommandText(*m_model, m_doc, text);
        EXPECT_EQ(outcome.firstNotDone(), nullptr) << outcome.results.value(0).message.toStdString();
        return m_model->commandLog.isEmpty() ? QString() : m_model->commandLog.last().text;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<cad::HostModel> m_model;
    std::shared_ptr<cad::Document> m_doc;
};

TEST_F(NotDrawn, AModelSpacePlotListsNoPaperSpaceViewports)
{
    const QString line = plot(u"model"_s);
    EXPECT_TRUE(line.endsWith(u"; not drawn: 3DSOLID \u00d71"_s)) << line.toStdString();
    EXPECT_FALSE(line.contains(u"VIEWPORT"_s)) << line.toStdString();
}

TEST_F(NotDrawn, ALayoutsPlotNamesItsViewportsWithoutAView)
{
    const QString line = plot(u"Layout1"_s);
    EXPECT_TRUE(line.contains(u"VIEWPORT \u00d74"_s)) << line.toStdString();
    EXPECT_TRUE(line.contains(u"VIEWPORT (degenerate view) \u00d71"_s)) << line.toStdString();
    EXPECT_TRUE(line.contains(u"3DSOLID \u00d71"_s)) << "model space shows through the layout's viewports: "
                                                      << line.toStdString();
}

} // namespace
