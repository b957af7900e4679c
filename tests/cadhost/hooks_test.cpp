// The host's own command line of steps (cadhost.exe's --command,
// --set-attribute, --save): run in the order given on the in-process model,
// each printing the host's outcome and saying whether the host confirmed it.

#include "app/hooks.h"
#include "app/hostsetup.h"
#include "hostplotter.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/dxfsave.h"
#include "dxfreader.h"
#include "../common/filebytes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Runs single steps against an in-process model that has one drawing open. The drawing is a copy
// in a temporary folder of the test's own, so a step that saves or plots leaves the example
// untouched.
class HookSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no step runs without its folder
        // and drawing.
        ASSERT_TRUE(m_dir.isValid());
        m_drawing = m_dir.filePath(u"A-101.dxf"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(EXAMPLES_DIR "/drawings/A-101.dxf"), m_drawing));
        cadhost::equipModel(m_model, cadplot::PlotterOptions{});
        std::vector<QString> complaints;
        EXPECT_EQ(cadhost::openDrawings(m_model, {m_drawing}, [&](const QString& c) { complaints.push_back(c); }), 0);
        EXPECT_TRUE(complaints.empty());
    }

    // The step's result and the lines it printed.
    bool run(cadhost::HookStep::Kind kind, const QString& text)
    {
        // Without this a step that prints nothing would be judged by the line of the step before
        // it.
        m_lines.clear();
        return cadhost::runHookStep(m_model, {kind, text}, [this](const QString& line) { m_lines.append(line); });
    }
    // QStringList::last() must not be called on an empty list; the empty string makes the
    // comparison fail with a message instead.
    QString last() const { return m_lines.isEmpty() ? QString() : m_lines.last(); }

    // Members are destroyed in reverse order, so the folder is removed only after the model that
    // has a file in it open is gone.
    QTemporaryDir m_dir;
    QString m_drawing;
    cad::HostModel m_model;
    QStringList m_lines;
};

// Reads the file on disk, not the model, so it sees only what a save has written. Gives one value
// for each model space attribute whose tag matches exactly, and an empty list if there is none.
QStringList titleValues(const QString& path, const QString& tag)
{
    QStringList values;
    for (const DxfEntity& e : readDxfFile(path).modelSpace)
        for (const DxfAttrib& a : e.attribs)
            if (a.tag == tag)
                values.append(a.text);
    return values;
}

} // namespace

TEST(HookOrder, StepsKeepTheOrderOfTheCommandLine)
{
    const cadhost::HookOptions options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // Mixes "--command A" with "--command=B", and ends in a positional x.dxf that must not become
    // a step.
    ASSERT_TRUE(parser.parse({u"cadhost"_s, u"--save"_s, u"1"_s, u"--command"_s, u"A"_s, u"--set-attribute"_s,
                              u"T=V"_s, u"--command=B"_s, u"--save"_s, u"2"_s, u"x.dxf"_s}));
    // QCommandLineParser::values() groups by option; collected that way, both saves would stand
    // together instead of first and last.
    const QList<cadhost::HookStep> steps = cadhost::hookSteps(parser, options);
    // Fatal, because the loop below indexes five steps.
    ASSERT_EQ(steps.size(), 5);
    const std::pair<cadhost::HookStep::Kind, QString> expected[] = {
        {cadhost::HookStep::Save, u"1"_s},          {cadhost::HookStep::Command, u"A"_s},
        {cadhost::HookStep::SetAttribute, u"T=V"_s}, {cadhost::HookStep::Command, u"B"_s},
        {cadhost::HookStep::Save, u"2"_s}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(steps[i].kind, expected[i].first) << i;
        EXPECT_EQ(steps[i].text, expected[i].second) << i;
    }
}

TEST_F(HookSteps, AnEditIsSavedIntoTheFileWithTheOldOneAsItsBak)
{
    // Taken before any step, as the save replaces these bytes and they are then expected in the
    // backup.
    const QByteArray before = fileBytes(m_drawing);
    ASSERT_TRUE(run(cadhost::HookStep::SetAttribute, u"ZDWGNO=A-101改"_s)) << last().toStdString();
    EXPECT_TRUE(last().startsWith(u"done: set-attribute ZDWGNO=A-101改: "_s)) << last().toStdString();
    ASSERT_TRUE(run(cadhost::HookStep::Save, u"1"_s)) << last().toStdString();
    EXPECT_EQ(last(), u"done: save 1: \"%1\""_s.arg(m_drawing));
    EXPECT_EQ(fileBytes(cad::backupPathOf(m_drawing)), before);
    const QStringList values = titleValues(m_drawing, u"ZDWGNO"_s);
    // With no values the loop below would check nothing and pass.
    ASSERT_FALSE(values.isEmpty());
    for (const QString& v : values)
        EXPECT_EQ(v, u"A-101改"_s);
}

TEST_F(HookSteps, APlotThroughItsAnswersIsConfirmedWithItsFile)
{
    ASSERT_TRUE(run(cadhost::HookStep::Command, plotAnswerText(u"PDF"_s, u"A3"_s, u"1:1"_s, u"monochrome.ctb"_s)))
        << m_lines.join(u'\n').toStdString();
    // The plot lands beside the drawing, named from its base name and the layout: A-101.dxf and
    // Model give A-101-Model.pdf.
    const QString pdf = m_dir.filePath(u"A-101-Model.pdf"_s);
    EXPECT_EQ(last(), u"done: PLOT: written to %1"_s.arg(pdf));
    EXPECT_TRUE(fileBytes(pdf).startsWith("%PDF-"));
    // The command log's lines came first: the prompts and their answers.
    EXPECT_TRUE(m_lines.first().contains(u"PLOT"_s)) << m_lines.first().toStdString();
}

TEST_F(HookSteps, WhatTheHostDidNotCarryOutFails)
{
    const QByteArray before = fileBytes(m_drawing);
    struct Case
    {
        cadhost::HookStep::Kind kind;
        QString text;
        QString said;
    };
    // The steps run one after another on the same model. Each expected text is only the start of
    // the last line; "9" is a number with no drawing behind it, "one" is no number, and both get
    // the same answer.
    const Case cases[] = {
        {cadhost::HookStep::Command, u"NOSUCHCOMMAND\r"_s, u"failed: "_s},
        // The text runs out before PLOT has its answers: not plotted.
        {cadhost::HookStep::Command, u"PLOT\rY\r"_s, u"failed: "_s},
        {cadhost::HookStep::Command, plotAnswerText(u"PDF"_s, u"No such paper"_s, u"1:1"_s, u"acad.ctb"_s),
         u"failed: PLOT: "_s},
        {cadhost::HookStep::SetAttribute, u"NOSUCHTAG=1"_s, u"failed: set-attribute NOSUCHTAG=1: "_s},
        {cadhost::HookStep::SetAttribute, u"=1"_s, u"failed: set-attribute =1: not TAG=VALUE"_s},
        // A value the host cannot store is refused as a TextString write is.
        {cadhost::HookStep::SetAttribute, u"ZDWGNO=A\nB"_s, u"failed: set-attribute ZDWGNO=A\nB: "_s},
        {cadhost::HookStep::Save, u"9"_s, u"failed: save 9: no drawing 9 is open"_s},
        {cadhost::HookStep::Save, u"one"_s, u"failed: save one: no drawing one is open"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_FALSE(run(c.kind, c.text));
        EXPECT_TRUE(last().startsWith(c.said)) << m_lines.join(u'\n').toStdString();
    }
    // Checked once after all the cases: a step that reports failure must not have written the
    // drawing or left a PDF either.
    EXPECT_EQ(fileBytes(m_drawing), before);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"A-101-Model.pdf"_s)));
}
