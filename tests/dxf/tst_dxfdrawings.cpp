// The drawings scripts/make-drawings.py writes, read and compared with what
// ezdxf found in them (expected.json), plus known values of each drawing.

#include "dxftestutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An unreadable file gives empty bytes instead of a failure here. For expected.json this leads to
// an empty object, which SetUp then reports; for a drawing, the comparisons with the raw bytes
// fail.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Parsed at the first call and kept for the rest of the run, so the tests share one copy and must
// not change it.
const QJsonObject& expectedAll()
{
    static const QJsonObject all =
        QJsonDocument::fromJson(fileBytes(fixturePath("expected.json"))).object();
    return all;
}

// Finds the n-th model space entity of a type, or fails the test.
const DxfEntity& nth(const DxfDrawing& drawing, const QString& type, int n)
{
    for (const DxfEntity& entity : drawing.modelSpace) {
        // n goes down only when the type matches, because && skips the right side otherwise. It
        // counts from 0: for n = 2 the first INSERT compares 2, the second 1 and the third 0,
        // which is returned.
        if (entity.type == type && n-- == 0)
            return entity;
    }
    static const DxfEntity none;
    ADD_FAILURE() << "no such entity: " << type.toStdString();
    return none;
}

// Gives the text of the first attribute with exactly this tag. The marker "<missing>" keeps an
// absent attribute apart from one whose text is empty.
QString textOf(const DxfEntity& entity, const QString& tag)
{
    for (const DxfAttrib& attrib : entity.attribs) {
        if (attrib.tag == tag)
            return attrib.text;
    }
    return u"<missing>"_s;
}

// Each test runs once per file name. The name serves both as the file in the fixture folder and as
// the key in expected.json, so a new drawing needs an entry in both and in the list of parameters
// below.
class DrawingFile : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        truth = expectedAll().value(QString::fromUtf8(GetParam())).toObject();
        // A failed ASSERT in SetUp keeps the test body from running, so no test compares a drawing
        // with an empty truth and passes by accident.
        ASSERT_FALSE(truth.isEmpty()) << "expected.json lacks " << GetParam();
        path = fixturePath(GetParam());
        drawing = readDxfFile(path);
    }

    // The part of expected.json that belongs to this one drawing.
    QJsonObject truth;
    // Kept for the test that goes back to the raw bytes of the file.
    QString path;
    DxfDrawing drawing;
};

TEST_P(DrawingFile, HeaderMatchesEzdxf)
{
    EXPECT_EQ(drawing.acadVer, truth[u"acadver"].toString());
    EXPECT_EQ(drawing.codePage, truth[u"codepage"].toString());
    EXPECT_EQ(drawing.textEncodingName, truth[u"encoding"].toString());
    const QJsonArray limMin = truth[u"limmin"].toArray();
    const QJsonArray limMax = truth[u"limmax"].toArray();
    EXPECT_DOUBLE_EQ(drawing.limMin[0], limMin[0].toDouble());
    EXPECT_DOUBLE_EQ(drawing.limMin[1], limMin[1].toDouble());
    EXPECT_DOUBLE_EQ(drawing.limMax[0], limMax[0].toDouble());
    EXPECT_DOUBLE_EQ(drawing.limMax[1], limMax[1].toDouble());
}

// Compares by index, so a wrong order fails as much as a wrong entity does.
TEST_P(DrawingFile, ModelSpaceMatchesEzdxfInFileOrder)
{
    const QJsonArray entities = truth[u"entities"].toArray();
    // Must be an ASSERT: the loop indexes modelSpace by the length of the expected list and would
    // run past the end of a shorter one.
    ASSERT_EQ(drawing.modelSpace.size(), entities.size());
    for (qsizetype i = 0; i < entities.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject want = entities[i].toObject();
        const DxfEntity& got = drawing.modelSpace[i];
        EXPECT_EQ(got.type, want[u"type"].toString());
        // Null stands for an entity without a handle in the expected data. The name the reader
        // makes up for it is checked in other tests.
        if (!want[u"handle"].isNull()) {
            EXPECT_EQ(got.handle, want[u"handle"].toString());
        }
        EXPECT_EQ(got.layer, want[u"layer"].toString());
        EXPECT_EQ(got.blockName, want[u"block"].toString());
        EXPECT_EQ(got.columnCount, want[u"cols"].toInt());
        EXPECT_EQ(got.rowCount, want[u"rows"].toInt());
        EXPECT_EQ(got.attributesFollow, want[u"attribs_follow"].toBool());
        const QJsonArray attribs = want[u"attribs"].toArray();
        // Ends the test before the inner loop could index attributes that were not read.
        ASSERT_EQ(got.attribs.size(), attribs.size());
        for (qsizetype a = 0; a < attribs.size(); ++a) {
            EXPECT_EQ(got.attribs[a].tag, attribs[a][u"tag"].toString());
            EXPECT_EQ(got.attribs[a].text, attribs[a][u"text"].toString());
        }
    }
}

// Callers can find an entity by its handle only if none is empty and none occurs twice, also where
// the file itself gives none.
TEST_P(DrawingFile, EntityNamesAreUnique)
{
    QSet<QString> handles;
    for (const DxfEntity& entity : drawing.modelSpace) {
        EXPECT_FALSE(entity.handle.isEmpty());
        EXPECT_FALSE(handles.contains(entity.handle)) << entity.handle.toStdString();
        handles.insert(entity.handle);
    }
}

// Checks that textOffset and textLength mark out exactly the bytes of the value line, so that
// replacing this range would change the text and nothing around it. The expected bytes are stored
// as hex, as they need not be valid UTF-8.
TEST_P(DrawingFile, AttributeOffsetsCoverTheRawValueLine)
{
    const QByteArray data = fileBytes(path);
    const QJsonArray entities = truth[u"entities"].toArray();
    ASSERT_EQ(drawing.modelSpace.size(), entities.size());
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const QJsonArray attribs = entities[i][u"attribs"].toArray();
        ASSERT_EQ(drawing.modelSpace[i].attribs.size(), attribs.size());
        for (qsizetype a = 0; a < attribs.size(); ++a) {
            SCOPED_TRACE(attribs[a][u"tag"].toString().toStdString());
            const DxfAttrib& got = drawing.modelSpace[i].attribs[a];
            // A null here means the attribute has no value line in the file; the reader marks that
            // with offset -1.
            if (attribs[a][u"raw"].isNull()) {
                EXPECT_EQ(got.textOffset, -1);
                continue;
            }
            const QByteArray raw = QByteArray::fromHex(attribs[a][u"raw"].toString().toLatin1());
            ASSERT_GT(got.textOffset, 0);
            EXPECT_EQ(data.mid(got.textOffset, got.textLength), raw);
            // The line before the value must be its group code, 1. It is trimmed because group
            // codes may be padded with blanks.
            EXPECT_EQ(lineBefore(data, got.textOffset).trimmed(), QByteArray("1"));
            // Up to two bytes after the value. With CR LF both belong to the line end; with LF
            // alone the second is already part of the next line, so only the first is looked at.
            // This shows that the length leaves out the CR.
            const QByteArray after = data.mid(got.textOffset + got.textLength, 2);
            EXPECT_TRUE(after == "\r\n" || after.startsWith('\n')) << after.toHex().constData();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, DrawingFile,
                         ::testing::Values("titleblocks_r2010.dxf", "cp932_r2000.dxf", "ezdxf_r12.dxf",
                                           "empty_r2018.dxf", "r12_by_hand.dxf"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name is cut at the first dot: ezdxf_r12.dxf becomes ezdxf_r12. Two
                             // files that differ only after the dot would clash.
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(DrawingContent, TitleBlocksInUtf8Drawing)
{
    const DxfDrawing drawing = readDxfFile(fixturePath("titleblocks_r2010.dxf"));
    EXPECT_EQ(drawing.acadVer, u"AC1024");
    EXPECT_EQ(drawing.textEncodingName, u"UTF-8");
    // The lower corner is not the origin, so a reader that kept its default of 0 would be noticed.
    // The limits span 420 by 297.
    EXPECT_EQ(drawing.limMin[0], 100.0);
    EXPECT_EQ(drawing.limMin[1], 100.0);
    EXPECT_EQ(drawing.limMax[0], 520.0);
    EXPECT_EQ(drawing.limMax[1], 397.0);

    const DxfEntity& title = nth(drawing, u"INSERT"_s, 0);
    EXPECT_EQ(entityObjectName(title), u"AcDbBlockReference");
    EXPECT_EQ(title.blockName, u"TITLE");
    EXPECT_TRUE(title.attributesFollow);
    EXPECT_EQ(textOf(title, u"ZSHEET"_s), u"10");
    EXPECT_EQ(textOf(title, u"ZTITLE"_s), u"1階平面図");
    EXPECT_EQ(textOf(title, u"ZDRAWN"_s), u"山田 太郎");

    const DxfEntity& north = nth(drawing, u"INSERT"_s, 1);
    EXPECT_EQ(north.blockName, u"NORTH");
    EXPECT_FALSE(north.attributesFollow);
    EXPECT_TRUE(north.attribs.isEmpty());

    const DxfEntity& grid = nth(drawing, u"INSERT"_s, 2);
    // Same entity type as the two before; the row and column counts above 1 alone change the
    // object name.
    EXPECT_EQ(entityObjectName(grid), u"AcDbMInsertBlock");
    EXPECT_EQ(grid.rowCount, 2);
    EXPECT_EQ(grid.columnCount, 3);

    // Repeated tags stay, in file order.
    const DxfEntity& repeated = nth(drawing, u"INSERT"_s, 3);
    EXPECT_EQ(repeated.layer, u"図枠");
    // Collected by hand, since textOf stops at the first match and would hide the second ZSHEET.
    QStringList sheets;
    for (const DxfAttrib& attrib : repeated.attribs) {
        if (attrib.tag == u"ZSHEET")
            sheets << attrib.text;
    }
    EXPECT_EQ(sheets, (QStringList{u"1"_s, u"1-bis"_s}));

    const DxfEntity& blanks = nth(drawing, u"INSERT"_s, 4);
    // Blanks around a value belong to it and must survive the reading.
    EXPECT_EQ(textOf(blanks, u"ZSHEET"_s), u"  A-1  ");
    EXPECT_EQ(textOf(blanks, u"ZTITLE"_s), u"立面図 (東)"); // written as \U+ escapes

    // Nothing from paper space.
    for (const DxfEntity& entity : drawing.modelSpace) {
        // Entities without a ZSHEET give "<missing>" here, so they pass as well; only an insert
        // taken over from paper space would fail.
        EXPECT_NE(textOf(entity, u"ZSHEET"_s), u"P1");
    }
    EXPECT_EQ(drawing.modelSpace.size(), 13);
}

TEST(DrawingContent, ShiftJisDrawing)
{
    const DxfDrawing drawing = readDxfFile(fixturePath("cp932_r2000.dxf"));
    EXPECT_EQ(drawing.codePage, u"ANSI_932");
    EXPECT_EQ(drawing.textEncodingName, u"CP932");
    const DxfEntity& title = nth(drawing, u"INSERT"_s, 0);
    // 0x5C is also the backslash. The second bytes of ソ and 表 have this value, so the text has to
    // be decoded by character and not searched for escapes byte by byte.
    EXPECT_EQ(textOf(title, u"ZTITLE"_s), u"配置図 ソフト表"); // trail bytes 0x5C
    EXPECT_EQ(textOf(title, u"ZDRAWN"_s), u"佐藤 花子");
    EXPECT_EQ(textOf(title, u"ZSCALE"_s), u"１：２００");
    // CP932 has no euro sign, so it can get into such a file only as an escape.
    EXPECT_EQ(textOf(nth(drawing, u"INSERT"_s, 1), u"ZTITLE"_s), u"価格 €5"); // € as an escape
    // Layer names go through the same decoding as attribute texts.
    EXPECT_EQ(nth(drawing, u"TEXT"_s, 0).layer, u"寸法");
}

TEST(DrawingContent, R12WithoutHandles)
{
    const DxfDrawing drawing = readDxfFile(fixturePath("r12_by_hand.dxf"));
    ASSERT_EQ(drawing.modelSpace.size(), 4);
    QStringList types;
    QStringList handles;
    for (const DxfEntity& entity : drawing.modelSpace) {
        types << entity.type;
        handles << entity.handle;
    }
    // The block's LINE, the polyline's vertices and paper space stay out.
    EXPECT_EQ(types, (QStringList{u"LINE"_s, u"INSERT"_s, u"POLYLINE"_s, u"CIRCLE"_s}));
    // The made-up names carry the position in model space, counted from 0. Entities left out don't
    // use up a number.
    EXPECT_EQ(handles, (QStringList{u"R12_0"_s, u"R12_1"_s, u"R12_2"_s, u"R12_3"_s}));
    EXPECT_EQ(drawing.limMin[0], -10.5);
    EXPECT_EQ(drawing.limMax[1], 841.0);

    const DxfEntity& title = drawing.modelSpace[1];
    ASSERT_EQ(title.attribs.size(), 4);
    EXPECT_EQ(title.attribs[0].text, u"Café crème");
    EXPECT_EQ(title.attribs[1].text, u"図面 No.7");
    EXPECT_EQ(title.attribs[2].text, u"");
    EXPECT_GT(title.attribs[2].textOffset, 0); // empty, but there is a line to write into
    EXPECT_EQ(title.attribs[2].textLength, 0);
    EXPECT_EQ(title.attribs[3].tag, u"ZNOTE");
    // Unlike the empty ZTITLE-style value above it, this attribute has no value line at all, so
    // there is no place in the file to point to.
    EXPECT_EQ(title.attribs[3].textOffset, -1);
}

TEST(DrawingContent, EmptyModelSpace)
{
    const DxfDrawing drawing = readDxfFile(fixturePath("empty_r2018.dxf"));
    EXPECT_EQ(drawing.acadVer, u"AC1032");
    EXPECT_TRUE(drawing.modelSpace.isEmpty());
}

// The committed demo drawings must stay readable and carry title blocks.
TEST(ExampleDrawings, EachHasOneTitleBlockWithSheetAndPage)
{
    QStringList files;
    for (const char* folder : {"/drawings", "/other"}) {
        const QDir dir(QStringLiteral(TARNWICK_EXAMPLES) + QString::fromUtf8(folder));
        for (const QString& name : dir.entryList({u"*.dxf"_s}, QDir::Files))
            files << dir.filePath(name);
    }
    // Without this an empty or wrong folder would give an empty list, and the loop would pass
    // without having read a drawing.
    ASSERT_GE(files.size(), 7);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const DxfDrawing drawing = readDxfFile(file);
        int titles = 0;
        for (const DxfEntity& entity : drawing.modelSpace) {
            // Other inserts and plain entities are no title blocks and are not counted.
            if (entity.blockName != u"TITLE")
                continue;
            ++titles;
            // An empty sheet is accepted here, only a missing one is not. ZTITLE below is held to
            // having some text.
            EXPECT_NE(textOf(entity, u"ZSHEET"_s), u"<missing>");
            EXPECT_NE(textOf(entity, u"ZITEM9"_s), u"<missing>");
            EXPECT_FALSE(textOf(entity, u"ZTITLE"_s).isEmpty());
        }
        // Checked per file, so a drawing with none fails as well as one with two.
        EXPECT_EQ(titles, 1);
    }
}

} // namespace
