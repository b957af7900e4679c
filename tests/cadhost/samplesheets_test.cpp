// The sample drawings plotted as a user sees them: A3 sheets at 1:1 whose
// title block holds labelled cells in a Japanese font, everything inside the
// border, with the drafting kit (dimensions, hatches, centre lines) and one
// paper space layout whose viewport shows the plan.

#include "dxfgeometry.h"
#include "dxfreader.h"
#include "pdfplot.h"
#include "pdfprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Collects the sample drawings folder by folder, sorted by name within each so that runs visit
// them in the same order. A folder that does not exist simply adds nothing, which is why the first
// test asserts a minimum count before it loops.
QStringList sampleFiles()
{
    QStringList files;
    for (const char* folder : {"drawings", "other"}) {
        const QDir dir(QStringLiteral(EXAMPLES_DIR "/%1").arg(QLatin1String(folder)));
        for (const QString& name : dir.entryList({u"*.dxf"_s}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    return files;
}

// A word of the plot, in sheet millimetres from the limits' lower left, y up.
using pdfprobe::Word;

// Plots model space (layout -1) or a layout at 1:1 on A3 landscape into pdf.
bool plot(const DxfDrawing& drawing, int layout, const QString& pdf, QString* error)
{
    // The input only borrows from the drawing: geometry is a raw pointer and attributeText holds a
    // reference. Both are used up by writePdf before this function returns, so the drawing need
    // only outlive the call.
    cadplot::PlotInput input;
    input.geometry = drawing.geometry.get();
    std::copy(std::begin(drawing.limMin), std::end(drawing.limMin), input.limMin);
    std::copy(std::begin(drawing.limMax), std::end(drawing.limMax), input.limMax);
    input.paper = QPageSize(QPageSize::A3);
    input.setup.landscape = true;
    // Without fitting, one drawing unit plots as one millimetre, so the tests can compare plotted
    // positions with drawing coordinates directly.
    input.setup.fit = false;
    input.setup.useStyles = false;
    input.layout = layout;
    // The two indices pick the model space entity and then its attribute, so they must count in
    // the same order as drawing.modelSpace and attribs.
    input.attributeText = [&drawing](int e, int a) { return drawing.modelSpace[e].attribs[a].text; };
    QFile file(pdf);
    // If the file cannot be opened, writePdf is not run and error stays as the caller passed it.
    return file.open(QIODevice::WriteOnly) && cadplot::writePdf(input, &file, error);
}

std::vector<Word> words(const QString& pdf)
{
    // 297 is the height in millimetres of the landscape A3 sheet set in plot(); another paper
    // there needs another height here.
    return pdfprobe::words(pdf, 297);
}

// Returns the text of the first attribute with exactly this tag. A missing tag gives an empty
// string, which the caller's isEmpty check rejects just like a blank value.
QString attribute(const DxfEntity& insert, const QString& tag)
{
    for (const DxfAttrib& a : insert.attribs)
        if (a.tag == tag)
            return a.text;
    return {};
}

// Corners in sheet millimetres: 20 from the left edge and 10 from the other three (420 - 410 and
// 297 - 287). As y runs upwards here, QRectF's top() is the lower edge on paper.
const QRectF kBorder(QPointF(20, 10), QPointF(410, 287));
// The lower right corner of the border, 180 by 48 mm.
const QRectF kTitleBlock(QPointF(230, 10), QPointF(410, 58));

TEST(SampleSheets, TitleBlockCellsAreLabelledInAJapaneseFontAndAllTextIsInsideTheBorder)
{
    const QStringList files = sampleFiles();
    ASSERT_GE(files.size(), 7);
    QTemporaryDir dir;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const DxfDrawing drawing = readDxfFile(path);
        ASSERT_TRUE(drawing.geometry);
        // Only the size of the limits is fixed, not their origin. It has to equal landscape A3
        // exactly for the border coordinates above to hold at 1:1.
        EXPECT_EQ(drawing.limMax[0] - drawing.limMin[0], 420.0);
        EXPECT_EQ(drawing.limMax[1] - drawing.limMin[1], 297.0);
        const DxfEntity* title = nullptr;
        // If several inserts of TITLE exist, the last one is used. The pointer stays valid because
        // the drawing is const.
        for (const DxfEntity& e : drawing.modelSpace)
            if (e.blockName == u"TITLE")
                title = &e;
        ASSERT_TRUE(title);
        const QString pdf = dir.filePath(QFileInfo(path).completeBaseName() + u".pdf"_s);
        QString error;
        ASSERT_TRUE(plot(drawing, -1, pdf, &error)) << error.toStdString();

        const QString fonts = pdfprobe::run(u"pdffonts"_s, {pdf});
        EXPECT_TRUE(fonts.contains(u"IPAGothic"_s)) << "the big font's Japanese glyphs\n" << fonts.toStdString();
        const std::vector<Word> all = words(pdf);
        // A plot with hardly any text would pass the loops below without checking much, so a
        // minimum is required first.
        ASSERT_GT(all.size(), 20u);
        std::vector<const Word*> inBlock;
        for (const Word& w : all) {
            // The whole word box has to lie inside the border, with half a millimetre of slack for
            // line widths and rounding.
            EXPECT_TRUE(kBorder.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                << w.text.toStdString() << " reaches out of the border";
            // A word that only partly lies in the block is not collected, so a label sticking out
            // of it fails the count of one further down.
            if (kTitleBlock.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
                inBlock.push_back(&w);
        }
        // Compares each pair once. Both boxes are shrunk by 0.2 mm on every side, so neighbours
        // that touch or overlap by less than 0.4 mm still count as apart.
        for (std::size_t i = 0; i < inBlock.size(); ++i)
            for (std::size_t j = i + 1; j < inBlock.size(); ++j)
                EXPECT_FALSE(inBlock[i]->box.adjusted(0.2, 0.2, -0.2, -0.2).intersects(inBlock[j]->box))
                    << inBlock[i]->text.toStdString() << " runs into " << inBlock[j]->text.toStdString();

        // Each label once in the block, its value right of it on the same row.
        const QString base = QFileInfo(path).completeBaseName();
        // Each value is compared with the whole text of a single word. For the two names only the
        // part before the first space is looked for, so "A B" is sought as "A".
        const std::vector<std::pair<QString, QString>> cells = {
            {u"図番"_s, base},
            {u"図面名称"_s, attribute(*title, u"ZTITLE"_s)},
            {u"縮尺"_s, attribute(*title, u"ZSCALE"_s)},
            {u"日付"_s, attribute(*title, u"ZDATE"_s)},
            {u"設計"_s, attribute(*title, u"ZDRAWN"_s).section(u' ', 0, 0)},
            {u"承認"_s, attribute(*title, u"ZAPPROVED"_s).section(u' ', 0, 0)},
            {u"シート"_s, attribute(*title, u"ZSHEET"_s)},
            {u"ページ"_s, attribute(*title, u"ZITEM9"_s)},
        };
        for (const auto& [label, value] : cells) {
            SCOPED_TRACE(label.toStdString());
            ASSERT_FALSE(value.isEmpty());
            std::vector<const Word*> labels, values;
            for (const Word* w : inBlock) {
                if (w->text == label)
                    labels.push_back(w);
                if (w->text == value)
                    values.push_back(w);
            }
            // Exactly one label is required, which also makes labels[0] below valid.
            ASSERT_EQ(labels.size(), 1u);
            const QRectF l = labels[0]->box;
            bool beside = false;
            // The same value may stand in several cells, so one match beside the label is enough.
            // It must start right of the label by less than 12 mm and share some height with it:
            // for a label ending at x = 238, the value's left edge lies between 238 and 250.
            for (const Word* v : values)
                beside = beside || (v->box.left() > l.right() && v->box.left() < l.right() + 12
                                    && v->box.bottom() > l.top() && v->box.top() < l.bottom());
            EXPECT_TRUE(beside) << value.toStdString() << " is not in the cell beside its label";
        }
    }
}

// Checks what the reader returns for each drawing; nothing is plotted here.
TEST(SampleSheets, CarryDimensionsHatchesCentreLinesAndAnShxStyleWithABigFont)
{
    for (const QString& path : sampleFiles()) {
        SCOPED_TRACE(path.toStdString());
        const DxfDrawing drawing = readDxfFile(path);
        ASSERT_TRUE(drawing.geometry);
        QStringList types;
        for (const DxfEntity& e : drawing.modelSpace)
            types << e.type;
        EXPECT_TRUE(types.contains(u"DIMENSION"_s));
        EXPECT_TRUE(types.contains(u"HATCH"_s));
        EXPECT_TRUE(types.contains(u"LWPOLYLINE"_s));
        bool centre = false;
        // The name alone is not enough: a line type called CENTER with fewer than four pattern
        // elements does not count.
        for (const dxf::Linetype& lt : drawing.geometry->linetypes)
            centre = centre || (lt.name == u"CENTER" && lt.elements.size() >= 4);
        EXPECT_TRUE(centre) << "a CENTER line type with its dashes";
        bool jis = false;
        // Name, font and big font must all match on one and the same style.
        for (const dxf::TextStyle& s : drawing.geometry->styles)
            jis = jis || (s.name == u"JIS" && s.font == u"txt.shx" && s.bigFont == u"extfont2.shx");
        EXPECT_TRUE(jis) << "style JIS: txt.shx with the big font extfont2.shx";
    }
}

// A-102's Layout1 shows its plan, red walls and all, through a viewport;
// the layout's own border is drawn on paper.
TEST(SampleSheets, OneLayoutShowsThePlanThroughAViewport)
{
    const DxfDrawing drawing = readDxfFile(QStringLiteral(EXAMPLES_DIR "/drawings/A-102.dxf"));
    ASSERT_TRUE(drawing.geometry);
    int layout = -1;
    // Layouts are passed to plot() by index. The -1 for "not found" also means model space there,
    // so the assertion below keeps a missing layout from being plotted as model space.
    for (std::size_t i = 0; i < drawing.geometry->layouts.size(); ++i)
        if (drawing.geometry->layouts[i].name == u"Layout1")
            layout = int(i);
    ASSERT_GE(layout, 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"layout.pdf"_s);
    QString error;
    ASSERT_TRUE(plot(drawing, layout, pdf, &error)) << error.toStdString();
    // The same 100 goes to boxMm below, which turns positions in this image into millimetres;
    // change both together.
    const QImage image = pdfprobe::raster(pdf, 100);
    EXPECT_GT(pdfprobe::count(image, pdfprobe::red), 200) << "the walls through the viewport";
    const QRectF ink = pdfprobe::boxMm(image, 100, pdfprobe::dark);
    // The box spans all dark pixels, so a missing border and stray dark ink outside it both fail.
    // 20 and 410 are the left and right edges of kBorder.
    EXPECT_NEAR(ink.left(), 20, 1.5) << "the layout's border";
    EXPECT_NEAR(ink.right(), 410, 1.5);
    EXPECT_TRUE(pdfprobe::text(pdf).contains(u"部分詳細図"_s));
}

} // namespace
