// Damaged and foreign input: always a DxfError naming the file (and the line
// where there is one), never a crash or a hang.

#include "dxftestutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// One damaged text and the error it must give. The name appears only in the trace of a failing
// check, and detail needs to be just a part of the reader's wording.
struct BadInput
{
    const char* name;
    QByteArray data;
    int line;           // expected DxfError::line(), 0 for none
    const char* detail; // expected part of the message
};

// Keeps zero bytes in the data: a QByteArray made from a plain char pointer would end at the first
// of them.
QByteArray bytes(const char* data, qsizetype size)
{
    return QByteArray(data, size);
}

// The expected lines count from 1 over the whole text. A bad group code is reported at its own
// line and a bad value at the value's line, one further down. A text that simply stops is reported
// at its last line.
std::vector<BadInput> badInputs()
{
    const QByteArray entitiesStart = "0\nSECTION\n2\nENTITIES\n";
    return {
        {"empty", "", 0, "empty"},
        {"binary, cut short", bytes("AutoCAD Binary DXF\r\n\x1a\x00\x00\x00SECTION", 31), 0, "truncated"},
        {"dwg", bytes("AC1015\x00\x00\x00\x00\x01\x02garbage", 19), 0, "DWG"},
        {"plain text", "Hello, world\nthis is no drawing\n", 1, "not a DXF file"},
        {"utf-16 text", bytes("\xff\xfe" "0\x00\n\x00", 6), 1, "not a DXF file"},
        {"random bytes", bytes("\x00\xff\x13\x37\n\x80\x81\n", 8), 1, "not a DXF file"},
        {"blank lines", "\n\n\n\n", 1, "not a DXF file"},
        {"starts without section", "1\nhello\n0\nEOF\n", 1, "not a DXF file"},
        {"no EOF", entitiesStart + "0\nENDSEC\n", 6, "without EOF"},
        {"section not ended", entitiesStart + "0\nLINE\n8\n0\n", 8, "no ENDSEC"},
        {"section cut after its start", "0\nSECTION\n", 2, "truncated"},
        {"odd line at the end", entitiesStart + "0\nLINE\n8\n", 7, "no value line"},
        {"section inside section", "0\nSECTION\n2\nHEADER\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 5,
         "not ended"},
        {"EOF inside section", entitiesStart + "0\nEOF\n", 5, "not ended"},
        {"section without name", "0\nSECTION\n0\nENDSEC\n0\nEOF\n", 3, "no name"},
        {"word as group code", entitiesStart + "0\nLINE\nlayer\n0\n0\nENDSEC\n0\nEOF\n", 7, "group code"},
        {"group code too big", entitiesStart + "0\nLINE\n5000\n0\n0\nENDSEC\n0\nEOF\n", 7, "group code"},
        {"negative group code", entitiesStart + "0\nLINE\n-1\nx\n0\nENDSEC\n0\nEOF\n", 7, "group code"},
        {"group code overflow", entitiesStart + "0\nLINE\n99999999999999999999\nx\n0\nENDSEC\n0\nEOF\n", 7,
         "group code"},
        {"blank line as group code", entitiesStart + "0\nLINE\n\n0\n0\nENDSEC\n0\nEOF\n", 7, "group code"},
        {"word as integer", entitiesStart + "0\nINSERT\n2\nB\n66\nyes\n0\nENDSEC\n0\nEOF\n", 10, "no integer"},
        {"integer overflow", entitiesStart + "0\nINSERT\n70\n99999999999\n0\nENDSEC\n0\nEOF\n", 8, "no integer"},
        {"word as paper space flag", entitiesStart + "0\nLINE\n67\none\n0\nENDSEC\n0\nEOF\n", 8, "no integer"},
        {"word as limit", "0\nSECTION\n2\nHEADER\n9\n$LIMMIN\n10\nwide\n0\nENDSEC\n0\nEOF\n", 8, "no number"},
        {"nan as limit", "0\nSECTION\n2\nHEADER\n9\n$LIMMIN\n10\nnan\n0\nENDSEC\n0\nEOF\n", 8, "no finite number"},
        {"inf as limit", "0\nSECTION\n2\nHEADER\n9\n$LIMMAX\n10\n0\n20\n-inf\n0\nENDSEC\n0\nEOF\n", 10,
         "no finite number"},
        {"stray pair between sections", entitiesStart + "0\nENDSEC\n1\nfoo\n0\nEOF\n", 7, "SECTION or EOF"},
        {"CR only line ends", "0\rSECTION\r2\rENTITIES\r0\rENDSEC\r0\rEOF\r", 1, "not a DXF file"},
    };
}

TEST(DxfBadInput, EachGivesDxfErrorWithFileAndLine)
{
    // A name outside ASCII shows that the file name gets through to the message undamaged.
    const QString fileName = u"/drawings/壊れた.dxf"_s;
    for (const BadInput& bad : badInputs()) {
        SCOPED_TRACE(bad.name);
        try {
            readDxfData(bad.data, fileName);
            // Marks the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "read without error";
        } catch (const DxfError& error) {
            EXPECT_EQ(error.line(), bad.line) << error.what();
            EXPECT_EQ(error.fileName(), fileName);
            // The message has the file name first, then "line N: " where a line is known, and the
            // detail text somewhere in it.
            EXPECT_TRUE(error.message().startsWith(fileName + u": "_s)) << error.what();
            if (bad.line > 0) {
                EXPECT_TRUE(error.message().contains(u"line %1: "_s.arg(bad.line))) << error.what();
            }
            EXPECT_TRUE(error.detail().contains(QString::fromUtf8(bad.detail))) << error.what();
            // what() must hold the same text as message(), in UTF-8, which is what toStdString
            // produces.
            EXPECT_EQ(std::string(error.what()), error.message().toStdString());
        }
    }
}

TEST(DxfBadInput, UnreadableFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : {dir.filePath(u"missing.dxf"_s), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        try {
            readDxfFile(path);
            ADD_FAILURE() << "read without error";
        } catch (const DxfError& error) {
            EXPECT_TRUE(error.message().startsWith(path + u": cannot open"_s)) << error.what();
            EXPECT_EQ(error.line(), 0);
        }
    }
    EXPECT_THROW(readDxf(nullptr, u"none.dxf"_s), DxfError);
}

// Every cut of a valid drawing before its EOF is an error, never a crash or
// a drawing read as if it were whole.
TEST(DxfBadInput, EveryTruncationIsAnError)
{
    // This drawing is written with its EOF marker as the last place "EOF" occurs, which the search
    // below relies on.
    QFile file(fixturePath("r12_by_hand.dxf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    const qsizetype eof = whole.lastIndexOf("EOF");
    // lastIndexOf gives -1 when nothing is found; the loop would then try a single cut and prove
    // next to nothing.
    ASSERT_GT(eof, 0);
    // The uncut file has to read well first, otherwise the errors below could come from the
    // drawing and not from the cuts.
    ASSERT_NO_THROW(readDxfData(whole, u"whole.dxf"_s));
    int errors = 0;
    // Tries each length from 0 to eof + 1, so the longest cut still holds the E of EOF but no
    // more. That makes eof + 2 cuts, the number checked at the end.
    for (qsizetype size = 0; size < eof + 2; ++size) {
        try {
            readDxfData(whole.left(size), u"cut.dxf"_s);
            ADD_FAILURE() << "a cut at byte " << size << " was read without error";
        } catch (const DxfError& error) {
            ++errors;
            // Stops at the first wrong message, since a fault in the prefix would otherwise be
            // repeated for almost every cut.
            ASSERT_TRUE(error.message().startsWith(u"cut.dxf: "_s)) << error.what();
        }
    }
    EXPECT_EQ(errors, eof + 2);
}

} // namespace
