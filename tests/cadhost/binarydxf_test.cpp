// Binary DXF: read into the same model and geometry as the ASCII file ezdxf
// saved from the same document, plotted alike, saved as binary with only
// the changed values different (ezdxf compares every tag), and damaged
// files refused with the byte where reading stopped.

#include "hostplotter.h"
#include "pdfprobe.h"
#include "plotanswers.h"

#include "cadhost/dxfload.h"
#include "cadhost/dxfsave.h"
#include "cadhost/model/commandhost.h"
#include "dxfgeometry.h"
#include "dxfreader.h"
#include "dxftext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// BINARY_FIXTURES has to expand to a string literal, since QStringLiteral builds its text at
// compile time.
const QString kFixtures = QStringLiteral(BINARY_FIXTURES);

// Gives an empty array when the file cannot be opened, the same as for an empty file. Tests that
// need content check the sentinel or a minimum size before they go on.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the tag script with a mode and its file paths, and returns the JSON array it prints. The
// mode is "attribs" for one file or "diff" for two. Failures are recorded with ADD_FAILURE because
// gtest's ASSERT macros cannot be used in a function that returns a value, so callers go on with
// an empty array.
QJsonArray ezdxf(const QStringList& args)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(BINARY_TAGS_SCRIPT)} + args);
    // waitForFinished gives false after 60 seconds and also when python could not be started, so
    // the exit code is looked at only once the process has ended.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The drawing model of both reads, field by field.
void expectSameModel(const DxfDrawing& ascii, const DxfDrawing& binary)
{
    EXPECT_EQ(binary.acadVer, ascii.acadVer);
    EXPECT_EQ(binary.codePage, ascii.codePage);
    EXPECT_EQ(binary.textEncodingName, ascii.textEncodingName);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(binary.limMin[i], ascii.limMin[i]);
        EXPECT_EQ(binary.limMax[i], ascii.limMax[i]);
    }
    // The loop indexes both lists by the ASCII count, so unequal sizes must end the comparison
    // here. The same holds for the attributes of an entity further down.
    ASSERT_EQ(binary.modelSpace.size(), ascii.modelSpace.size());
    for (qsizetype i = 0; i < ascii.modelSpace.size(); ++i) {
        const DxfEntity& a = ascii.modelSpace[i];
        const DxfEntity& b = binary.modelSpace[i];
        SCOPED_TRACE(a.handle.toStdString());
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.handle, a.handle);
        EXPECT_EQ(b.layer, a.layer);
        EXPECT_EQ(b.blockName, a.blockName);
        EXPECT_EQ(b.columnCount, a.columnCount);
        EXPECT_EQ(b.rowCount, a.rowCount);
        EXPECT_EQ(b.attributesFollow, a.attributesFollow);
        EXPECT_EQ(b.flags, a.flags);
        ASSERT_EQ(b.attribs.size(), a.attribs.size());
        for (qsizetype k = 0; k < a.attribs.size(); ++k) {
            EXPECT_EQ(b.attribs[k].tag, a.attribs[k].tag);
            EXPECT_EQ(b.attribs[k].text, a.attribs[k].text);
            // Offsets are positions in two different files, so their values are not compared. What
            // must agree is whether a value has a place in its file; a negative offset means it
            // has none.
            EXPECT_EQ(b.attribs[k].textOffset < 0, a.attribs[k].textOffset < 0);
        }
    }
}

// The model and the geometry of both reads.
void expectSameDrawing(const DxfDrawing& ascii, const DxfDrawing& binary)
{
    // A failed ASSERT in expectSameModel returns from that function alone, so the geometry is
    // still compared after a model mismatch.
    expectSameModel(ascii, binary);
    ASSERT_TRUE(ascii.geometry && binary.geometry);
    const dxf::Geometry& ga = *ascii.geometry;
    const dxf::Geometry& gb = *binary.geometry;
    ASSERT_EQ(gb.layers.size(), ga.layers.size());
    for (size_t i = 0; i < ga.layers.size(); ++i)
        EXPECT_EQ(gb.layers[i].name, ga.layers[i].name);
    EXPECT_EQ(gb.linetypes.size(), ga.linetypes.size());
    EXPECT_EQ(gb.styles.size(), ga.styles.size());
    EXPECT_EQ(gb.blocks.size(), ga.blocks.size());
    EXPECT_EQ(gb.items.size(), ga.items.size());
    EXPECT_EQ(gb.modelCount, ga.modelCount);
    EXPECT_EQ(gb.texts, ga.texts);
    EXPECT_EQ(gb.unknownTypes, ga.unknownTypes);
    // ezdxf writes the shortest text that reads back as the same double.
    ASSERT_EQ(gb.numbers.size(), ga.numbers.size());
    // Numbers are compared exactly, without a tolerance. Mismatches are counted so that a bad read
    // gives one failure rather than one for every coordinate.
    qsizetype differing = 0;
    for (qsizetype i = 0; i < ga.numbers.size(); ++i)
        differing += gb.numbers[i] != ga.numbers[i];
    EXPECT_EQ(differing, 0);
}

// The parameter is a base name: "A-101" stands for A-101.dxf and its binary twin A-101_bin.dxf.
class BinaryDxf : public ::testing::TestWithParam<const char*>
{
};

TEST_P(BinaryDxf, ReadsAsTheAsciiTwin)
{
    const QString name = QLatin1String(GetParam());
    const QByteArray binaryBytes = fileBytes(kFixtures + u'/' + name + u"_bin.dxf"_s);
    // The sentinel is 22 bytes: 18 of text, CR, LF, 0x1A and a NUL. The length is given because
    // QByteArray would otherwise stop at the NUL and compare only 21.
    ASSERT_TRUE(binaryBytes.startsWith(QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22)));
    const DxfDrawing ascii = readDxfFile(kFixtures + u'/' + name + u".dxf"_s);
    // Read from the bytes in hand rather than by path, so that the offsets in the result can be
    // checked against binaryBytes below.
    const DxfDrawing binary = readDxfData(binaryBytes, name);
    expectSameDrawing(ascii, binary);

    // Every value's range holds its string, ended by its NUL.
    DxfTextDecoder decoder(binary.textEncodingName);
    for (const DxfEntity& e : binary.modelSpace)
        for (const DxfAttrib& a : e.attribs) {
            if (a.textOffset < 0)
                continue;
            // Offsets count from the start of the file, sentinel included, and the length leaves
            // out the closing NUL. A value of 5 bytes at offset 100 has its NUL at 105, which must
            // lie inside the file for at() to be valid.
            ASSERT_LT(a.textOffset + a.textLength, binaryBytes.size());
            EXPECT_EQ(binaryBytes.at(a.textOffset + a.textLength), '\0');
            const QByteArray raw = binaryBytes.mid(a.textOffset, a.textLength);
            EXPECT_EQ(decoder.decode(std::string_view(raw.constData(), size_t(raw.size()))), a.text);
        }

    // Opening reads the model alone, and the same, in either format.
    const QByteArray asciiBytes = fileBytes(kFixtures + u'/' + name + u".dxf"_s);
    for (const QByteArray* bytes : {&binaryBytes, &asciiBytes}) {
        const DxfDrawing full = readDxfData(*bytes, name);
        const DxfDrawing model = readDxfModel(*bytes, name);
        EXPECT_FALSE(model.geometry);
        expectSameModel(full, model);
        // Both sizes bound the loops because a size mismatch found in expectSameModel does not end
        // this test.
        for (qsizetype i = 0; i < model.modelSpace.size() && i < full.modelSpace.size(); ++i)
            for (qsizetype k = 0; k < model.modelSpace[i].attribs.size() && k < full.modelSpace[i].attribs.size(); ++k) {
                // Both reads took the same bytes, so here the offsets must be equal, not merely
                // agree on whether they are set.
                EXPECT_EQ(model.modelSpace[i].attribs[k].textOffset, full.modelSpace[i].attribs[k].textOffset);
                EXPECT_EQ(model.modelSpace[i].attribs[k].textLength, full.modelSpace[i].attribs[k].textLength);
            }
    }
}

// R12 (one-byte group codes, CP1252), R2000 in CP932, R2010, R2018, a
// drawing written by hand, one with no entities, the examples.
INSTANTIATE_TEST_SUITE_P(Drawings, BinaryDxf,
                         ::testing::Values("ezdxf_r12", "r12_by_hand", "cp932_r2000", "titleblocks_r2010",
                                           "titles_r2018", "empty_r2018", "plot_frame", "A-101", "M-201"));

// The width of the group codes comes from $ACADVER: a comment first (999,
// which takes the escape in R12) does not hide it.
TEST(BinaryDxfCodes, ACommentFirstDoesNotHideTheCodeWidth)
{
    const QByteArray sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    const struct
    {
        const char* name;
        // Code 999 is 0x03E7, stored low byte first as E7 03. With one-byte codes the escape FF
        // comes before it, so the group takes 3 + 15 + 1 = 19 bytes; with two-byte codes it takes
        // 18.
        QByteArray comment;
    } cases[] = {
        {"/ezdxf_r12_bin.dxf", QByteArray("\xff\xe7\x03written by hand\0", 19)},
        {"/titles_r2018_bin.dxf", QByteArray("\xe7\x03written by hand\0", 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray plain = fileBytes(kFixtures + QLatin1String(c.name));
        ASSERT_TRUE(plain.startsWith(sentinel));
        // The comment goes between the sentinel and the first group, so the reader meets it before
        // it can have seen $ACADVER.
        const QByteArray commented = sentinel + c.comment + plain.mid(sentinel.size());
        const DxfDrawing expected = readDxfData(plain, u"plain.dxf"_s);
        DxfDrawing read;
        ASSERT_NO_THROW(read = readDxfData(commented, u"commented.dxf"_s));
        expectSameDrawing(expected, read);
        // Two empty drawings would also compare equal, so the read must have found entities.
        ASSERT_FALSE(read.modelSpace.isEmpty());
    }
}

// One change for saveAndCheck to make. INSERTs are counted from 0, and other entity types are not
// counted.
struct Write
{
    int insert; // the n-th INSERT of model space
    QString tag;
    QString text;
};

class BinarySave : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Opens a copy of the fixture in the temporary folder, because the save tests rewrite the file
    // and leave a backup. An earlier copy is removed first, since QFile::copy does not overwrite.
    std::shared_ptr<cad::Document> open(const QString& name)
    {
        const QString path = m_dir.filePath(name + u"_bin.dxf"_s);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kFixtures + u'/' + name + u"_bin.dxf"_s, path));
        return cad::openDxfDrawing(m_model, path);
    }

    // Returns a pointer into the document's own attribute list, so writing through it changes what
    // the next save writes. It is null, with a failure recorded, when that INSERT has no such tag.
    cad::Attribute* find(cad::Document& doc, const Write& w)
    {
        int seen = 0;
        for (cad::Entity& e : doc.modelSpace) {
            // The order of the two tests matters: seen goes up only for INSERTs. For insert 1 the
            // first INSERT compares 0 and is skipped, and the second compares 1 and is searched.
            if (!e.isInsert() || seen++ != w.insert)
                continue;
            for (cad::Attribute& a : e.attributes)
                if (a.tag == w.tag)
                    return &a;
        }
        ADD_FAILURE() << "no attribute " << w.tag.toStdString();
        return nullptr;
    }

    // Saves the writes; ezdxf then reads them, and finds every other tag as it was.
    void saveAndCheck(const std::shared_ptr<cad::Document>& doc, const QList<Write>& writes)
    {
        // The bytes and the copy are both taken before the save: the bytes to compare with the
        // backup, the copy because the diff script needs a file to read.
        const QByteArray before = fileBytes(doc->path);
        const QString old = m_dir.filePath(u"before.dxf"_s);
        QFile::remove(old);
        ASSERT_TRUE(QFile::copy(doc->path, old));
        // The expected answer starts as what ezdxf reads before the save: one array for each
        // INSERT, holding pairs of tag and text. The writes are then applied to it as well as to
        // the model.
        QJsonArray expected = ezdxf({u"attribs"_s, doc->path});
        QStringList oldTexts;
        for (const Write& w : writes) {
            cad::Attribute* a = find(*doc, w);
            ASSERT_TRUE(a);
            oldTexts << a->text;
            a->text = w.text;
            // toArray gives a copy, so the changed array has to be put back into expected after
            // the loop.
            QJsonArray attribs = expected[w.insert].toArray();
            for (qsizetype i = 0; i < attribs.size(); ++i)
                if (attribs[i][0].toString() == w.tag)
                    attribs[i] = QJsonArray{w.tag, w.text};
            expected[w.insert] = attribs;
        }
        ASSERT_NO_THROW(cad::saveDrawing(m_model, m_model.indexOf(doc->id)));

        EXPECT_EQ(fileBytes(cad::backupPathOf(doc->path)), before) << "the .bak is the file as it was";
        EXPECT_TRUE(fileBytes(doc->path).startsWith(QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22)));
        const QJsonArray read = ezdxf({u"attribs"_s, doc->path});
        EXPECT_EQ(read, expected) << QJsonDocument(read).toJson(QJsonDocument::Compact).toStdString() << "\n"
                                  << QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString();
        // Only the group 1 tags of the values written differ.
        const QJsonArray differing = ezdxf({u"diff"_s, old, doc->path});
        // Each write must really change its text. Writing a value that is already there would give
        // no difference, and the count would fall short.
        ASSERT_EQ(differing.size(), writes.size()) << QJsonDocument(differing).toJson().toStdString();
        for (const QJsonValue& d : differing)
            EXPECT_EQ(d[1].toInt(), 1) << QJsonDocument(differing).toJson().toStdString();
    }

    // Declared before the model so that it is destroyed after it; the folder and its files go away
    // only once the model is gone.
    QTemporaryDir m_dir;
    cad::HostModel m_model;
};

TEST_F(BinarySave, ChangedValuesAreWrittenAndNothingElse)
{
    struct Case
    {
        const char* name;
        QList<Write> writes;
    };
    // The texts grow, shrink and become empty, so the bytes behind them move both ways. Some
    // characters lie outside the file's code page, such as 図 in CP1252. In CP932 the second byte
    // of ソ and 表 is 0x5C, a backslash, and the emoji takes two UTF-16 units.
    const Case cases[] = {
        {"ezdxf_r12", // one-byte group codes, CP1252
         {{0, u"ZTITLE"_s, u"Fassade € Nord, ein viel längerer Titel"_s}, {0, u"ZDRAWN"_s, u"図面 Zoë"_s},
          {0, u"ZITEM9"_s, QString()}}},
        {"cp932_r2000", {{0, u"ZTITLE"_s, u"配置図 改訂 ソ表"_s}, {1, u"ZSHEET"_s, u"11"_s}}},
        {"titleblocks_r2010", {{0, u"ZTITLE"_s, u"短"_s}}},
        {"titles_r2018", {{0, u"ZTITLE"_s, u"断面図 B-B 😀"_s}, {0, u"ZDATE"_s, QString()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveAndCheck(open(QLatin1String(c.name)), c.writes);
    }
}

// The document is not opened again between the saves, so the second one depends on the offsets the
// first left in the model. The first save changes the length of a title, and the second also
// writes to another INSERT.
TEST_F(BinarySave, ASecondSaveFindsTheValuesWhereTheFirstPutThem)
{
    auto doc = open(u"cp932_r2000"_s);
    saveAndCheck(doc, {{0, u"ZTITLE"_s, u"配置図 (長い名前に変わりました)"_s}});
    saveAndCheck(doc, {{0, u"ZTITLE"_s, u"短"_s}, {1, u"ZTITLE"_s, u"価格 ¥5"_s}});
    // And the file reads as the model holds it.
    const DxfDrawing reread = readDxfFile(doc->path);
    ASSERT_EQ(reread.modelSpace.size(), doc->modelSpace.size());
    for (qsizetype i = 0; i < reread.modelSpace.size(); ++i)
        for (qsizetype k = 0; k < reread.modelSpace[i].attribs.size(); ++k) {
            EXPECT_EQ(reread.modelSpace[i].attribs[k].text, doc->modelSpace[i].attributes[k].text);
            // The offset the save left in the model must be the one a fresh read finds, or a later
            // save would write in the wrong place.
            EXPECT_EQ(reread.modelSpace[i].attribs[k].textOffset, doc->modelSpace[i].attributes[k].fileOffset);
        }
}

TEST(BinaryPlot, ABinaryDrawingPlotsAsItsAsciiTwin)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plots = dir.filePath(u"plots"_s);
    ASSERT_TRUE(QDir().mkpath(plots));
    auto model = std::make_shared<cad::HostModel>();
    model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, plots});
    auto doc = cad::openDxfDrawing(*model, kFixtures + u"/plot_frame_bin.dxf"_s);
    cad::runCommandText(*model, doc, plotAnswerText(u"PDF"_s, u"A3"_s, u"1:2"_s, u"acad.ctb"_s));
    const QString pdf = plots + u"/plot_frame_bin-1.pdf"_s;
    // The last log line explains a missing plot. It is looked at only when the log has lines,
    // since last() needs a list that is not empty.
    ASSERT_TRUE(QFile::exists(pdf)) << (model->commandLog.isEmpty() ? "" : model->commandLog.last().text.toStdString());
    // At 100 dpi a pixel is 0.254 mm wide, so the tolerance of 1 mm below allows about four
    // pixels.
    constexpr int kDpi = 100;
    const QImage image = pdfprobe::raster(pdf, kDpi);
    const QRectF frame = pdfprobe::boxMm(image, kDpi, pdfprobe::red);
    // At 1:2 a frame of 420 x 297 units becomes 210 x 148.5 mm. Centred on a landscape A3 sheet it
    // leaves (420 - 210) / 2 = 105 mm at each side and (297 - 148.5) / 2 = 74.25 mm above and
    // below.
    EXPECT_NEAR(frame.left(), 105, 1.0);
    EXPECT_NEAR(frame.right(), 315, 1.0);
    EXPECT_NEAR(frame.top(), 74.25, 1.0);
    EXPECT_NEAR(frame.bottom(), 222.75, 1.0);
    const QString text = pdfprobe::text(pdf);
    EXPECT_TRUE(text.contains(u"図面タイトル テスト"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"表題欄の値"_s)) << text.toStdString();
}

// Damaged binary files: refused with the byte where reading stopped.
TEST(BinaryDxfBadInput, DamagedFilesAreRefusedNamingTheByte)
{
    const QByteArray good = fileBytes(kFixtures + u"/titles_r2018_bin.dxf"_s);
    // Also stops the test when the fixture could not be read, since the offsets below need real
    // content.
    ASSERT_GT(good.size(), 1000);
    const qsizetype sentinel = 22;
    // The first $LIMMIN's double.
    const qsizetype limmin = good.indexOf(QByteArray("$LIMMIN\0", 8));
    ASSERT_GT(limmin, 0);
    const qsizetype limminValue = limmin + 8 + 2; // after its NUL and the two-byte code 10
    struct Case
    {
        const char* what;
        QByteArray data;
        const char* says;
    };
    QByteArray badCode = good; // the code of the group after "0 SECTION"
    // The first group is a two-byte code 0 and "SECTION" with its NUL, so the next code starts at
    // 22 + 2 + 7 + 1 = 32. The check below makes sure that a 2 stands there before it is
    // overwritten.
    const qsizetype secondCode = sentinel + 2 + qsizetype(std::strlen("SECTION")) + 1;
    ASSERT_EQ(good.at(secondCode), 2);
    // Two FF bytes read as an unsigned code give 65535. Writing here detaches badCode from good,
    // which stays whole for the other cases.
    badCode[secondCode] = char(0xff);
    badCode[secondCode + 1] = char(0xff);
    QByteArray infinite = good;
    const double inf = std::numeric_limits<double>::infinity();
    // Copied as bytes because the value can start at any offset, where a double pointer might be
    // misaligned.
    std::memcpy(infinite.data() + limminValue, &inf, sizeof inf);
    // The cuts fall at chosen places. Three bytes past limminValue leave 3 of a double's 8; five
    // past the sentinel leave a code and "SEC" with no NUL; eight past limminValue end on a whole
    // group, so there only the open section shows that something is lacking.
    const Case cases[] = {
        {"only the sentinel", good.left(sentinel), "the file is empty"},
        {"a damaged sentinel", QByteArray("AutoCAD Binary DXF\r\n\x1a\x01", 22) + good.mid(sentinel), "sentinel"},
        {"cut inside a double", good.left(limminValue + 3), "cut short"},
        {"cut inside a string", good.left(sentinel + 5), "string of group 0 has no end"},
        {"cut between groups", good.left(limminValue + 8), "ends inside section"},
        {"a group code past 1071", badCode, "expected a group code, found 65535"},
        {"an infinite limit", infinite, "$LIMMIN is no finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Caught by hand rather than with EXPECT_THROW because the message is checked too: it must
        // name the file and the reason.
        try {
            readDxfData(c.data, u"bad.dxf"_s);
            ADD_FAILURE() << "read";
        } catch (const DxfError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(u"bad.dxf: "_s)) << e.message().toStdString();
        }
        // Reading the model alone must refuse the same files, although it builds no geometry.
        EXPECT_THROW(readDxfModel(c.data, u"bad.dxf"_s), DxfError);
    }
    // The byte where a value could not be read.
    try {
        // Nothing fails here if no error is thrown; the loop above already demands one for the
        // same bytes.
        readDxfData(infinite, u"bad.dxf"_s);
    } catch (const DxfError& e) {
        EXPECT_TRUE(e.message().contains(u"byte %1:"_s.arg(limminValue))) << e.message().toStdString();
    }
}

// Every proper prefix of a binary file is refused: one cut between two
// groups must not read as a whole drawing.
TEST(BinaryDxfBadInput, EveryTruncationIsRefused)
{
    // One file with one-byte group codes and one with two-byte codes, as a cut falls differently
    // in each.
    for (const char* name : {"/ezdxf_r12_bin.dxf", "/titles_r2018_bin.dxf"}) {
        SCOPED_TRACE(name);
        const QByteArray whole = fileBytes(kFixtures + QLatin1String(name));
        ASSERT_GT(whole.size(), 1000);
        // The whole file has to be accepted first, or the refusal of its prefixes would prove
        // nothing.
        ASSERT_NO_THROW(readDxfModel(whole, u"whole.dxf"_s));
        qsizetype accepted = 0;
        // Runs from no bytes at all up to the file without its last byte. Only DxfError counts as
        // a refusal; another exception would escape the catch and fail the test.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            try {
                readDxfModel(whole.left(n), u"cut.dxf"_s);
                ++accepted;
            } catch (const DxfError&) {
            }
        }
        EXPECT_EQ(accepted, 0);
    }
}

} // namespace
