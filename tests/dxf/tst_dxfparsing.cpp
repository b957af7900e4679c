// Reading small DXF texts that each show one rule of the reader.

#include "dxftestutil.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives the types in reading order, so that a single comparison covers which entities were kept,
// how many and in what order.
QStringList typesOf(const DxfDrawing& drawing)
{
    QStringList types;
    for (const DxfEntity& entity : drawing.modelSpace)
        types << entity.type;
    return types;
}

// An R2000 drawing whose block record 1F is *Paper_Space and 1B *Model_Space.
QByteArray withBlockRecords(const QByteArray& entities)
{
    // The entities go in between as ready-made text, so a test writes only its own pairs. In each
    // record group 5 holds the handle that entities name as owner and group 2 the block's name.
    // The LAYER table comes first with the same group codes, which must not be mistaken for block
    // records.
    return dxfText({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"},
                    {0, "SECTION"}, {2, "TABLES"},
                    {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {0, "LAYER"}, {5, "10"}, {2, "0"}, {0, "ENDTAB"},
                    {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "1"},
                    {0, "BLOCK_RECORD"}, {5, "1B"}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
                    {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"},
                    {0, "BLOCK_RECORD"}, {5, "1F"}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
                    {100, "AcDbBlockTableRecord"}, {2, "*Paper_Space"},
                    {0, "ENDTAB"}, {0, "ENDSEC"},
                    {0, "SECTION"}, {2, "ENTITIES"}})
           + entities + dxfText({{0, "ENDSEC"}, {0, "EOF"}});
}

TEST(DxfParsing, PaperSpaceByOwnerAloneIsLeftOut)
{
    // No group 67 anywhere: only the owner tells paper space from model space.
    const DxfDrawing drawing = readDxfData(
        withBlockRecords(dxfText({{0, "LINE"}, {5, "30"}, {330, "1B"}, {8, "0"},
                                  {0, "CIRCLE"}, {5, "31"}, {330, "1f"}, {8, "0"},
                                  {0, "ARC"}, {5, "32"}, {330, "1B"}, {8, "0"}})),
        u"owner.dxf"_s);
    // CIRCLE is gone although its owner is written 1f and the record 1F: handles are hex numbers,
    // so upper and lower case have to match.
    EXPECT_EQ(typesOf(drawing), (QStringList{u"LINE"_s, u"ARC"_s}));
}

// A group 330 between the 102 lines with { and } names a reactor, not the owner. The two entities
// have the handles swapped: LINE has reactor 1F and owner 1B, CIRCLE the other way round. Taking
// the first 330 found would keep CIRCLE and drop LINE.
TEST(DxfParsing, OwnerInsideReactorGroupIsNotTheOwner)
{
    const DxfDrawing drawing = readDxfData(
        withBlockRecords(dxfText({{0, "LINE"}, {5, "30"}, {102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"},
                                  {330, "1B"}, {8, "0"},
                                  {0, "CIRCLE"}, {5, "31"}, {102, "{ACAD_REACTORS"}, {330, "1B"}, {102, "}"},
                                  {330, "1F"}, {8, "0"}})),
        u"reactors.dxf"_s);
    EXPECT_EQ(typesOf(drawing), (QStringList{u"LINE"_s}));
}

// Attributes follow their INSERT as entities of their own. When the INSERT is dropped, its ATTRIB
// and SEQEND have to go too, or "paper" could end up with the next insert or as a loose entity.
TEST(DxfParsing, PaperSpaceInsertTakesItsAttributesAlong)
{
    const DxfDrawing drawing = readDxfData(
        dxfText({{0, "SECTION"}, {2, "ENTITIES"},
                 {0, "INSERT"}, {5, "A"}, {67, "1"}, {66, "1"}, {2, "TITLE"},
                 {0, "ATTRIB"}, {5, "B"}, {67, "1"}, {2, "ZSHEET"}, {1, "paper"},
                 {0, "SEQEND"}, {5, "C"}, {67, "1"},
                 {0, "INSERT"}, {5, "D"}, {66, "1"}, {2, "TITLE"},
                 {0, "ATTRIB"}, {5, "E"}, {2, "ZSHEET"}, {1, "model"},
                 {0, "SEQEND"}, {5, "F"},
                 {0, "ENDSEC"}, {0, "EOF"}}),
        u"paper.dxf"_s);
    ASSERT_EQ(drawing.modelSpace.size(), 1);
    EXPECT_EQ(drawing.modelSpace[0].handle, u"D");
    // Exactly one attribute: the list starts afresh for the second insert.
    ASSERT_EQ(drawing.modelSpace[0].attribs.size(), 1);
    EXPECT_EQ(drawing.modelSpace[0].attribs[0].text, u"model");
}

TEST(DxfParsing, SequencesEndAtSeqendOrAtTheNextEntity)
{
    const DxfDrawing drawing = readDxfData(
        dxfText({{0, "SECTION"}, {2, "ENTITIES"},
                 {0, "POLYLINE"}, {66, "1"}, {70, "8"},
                 {0, "VERTEX"}, {0, "VERTEX"}, {0, "SEQEND"},
                 // No SEQEND after these attributes: the LINE ends the list.
                 {0, "INSERT"}, {66, "1"}, {2, "TITLE"},
                 {0, "ATTRIB"}, {2, "A"}, {1, "one"},
                 {0, "ATTRIB"}, {2, "B"}, {1, "two"},
                 {0, "LINE"},
                 // Pieces of sequences without a head belong to nothing.
                 {0, "ATTRIB"}, {2, "C"}, {1, "stray"}, {0, "VERTEX"}, {0, "SEQEND"},
                 {0, "ENDSEC"}, {0, "EOF"}}),
        u"sequences.dxf"_s);
    // Vertices, attributes and SEQEND never show up as entities, whether they belong to a head or
    // not.
    EXPECT_EQ(typesOf(drawing), (QStringList{u"POLYLINE"_s, u"INSERT"_s, u"LINE"_s}));
    // Flag 8 in group 70 makes a polyline three-dimensional, which the object name has to show.
    EXPECT_EQ(entityObjectName(drawing.modelSpace[0]), u"AcDb3dPolyline");
    // Both attributes were kept even though no SEQEND closed the list, and the stray C after the
    // LINE did not join them.
    ASSERT_EQ(drawing.modelSpace[1].attribs.size(), 2);
    EXPECT_EQ(drawing.modelSpace[1].attribs[1].text, u"two");
}

// Pairs after a group 1001 or 101 are data of applications or of an embedded object, though they
// may reuse ordinary codes. Here the embedded object repeats 1 and 2, the very codes of the
// attribute's text and tag.
TEST(DxfParsing, ExtendedDataAndEmbeddedObjectsDoNotOverrideFields)
{
    const DxfDrawing drawing = readDxfData(
        dxfText({{0, "SECTION"}, {2, "ENTITIES"},
                 {0, "INSERT"}, {5, "10"}, {8, "TB"}, {66, "1"}, {2, "TITLE"},
                 {1001, "APP"}, {1000, "not a field"}, {1070, "3"},
                 {0, "ATTRIB"}, {5, "11"}, {1, "value"}, {2, "ZTITLE"},
                 {101, "Embedded Object"}, {1, "embedded text"}, {2, "OTHER"},
                 {0, "SEQEND"},
                 {0, "ENDSEC"}, {0, "EOF"}}),
        u"xdata.dxf"_s);
    ASSERT_EQ(drawing.modelSpace.size(), 1);
    EXPECT_EQ(drawing.modelSpace[0].layer, u"TB");
    // The extended data sits between the INSERT and its ATTRIB and must not break the tie between
    // them.
    ASSERT_EQ(drawing.modelSpace[0].attribs.size(), 1);
    EXPECT_EQ(drawing.modelSpace[0].attribs[0].tag, u"ZTITLE");
    EXPECT_EQ(drawing.modelSpace[0].attribs[0].text, u"value");
}

TEST(DxfParsing, MissingAndRepeatedHandlesGetUniqueNames)
{
    const DxfDrawing drawing = readDxfData(
        dxfText({{0, "SECTION"}, {2, "ENTITIES"},
                 {0, "LINE"}, {5, "2A"}, {0, "LINE"}, {5, "2A"}, {0, "LINE"}, {0, "LINE"}, {5, "R12_3"},
                 {0, "ENDSEC"}, {0, "EOF"}}),
        u"handles.dxf"_s);
    QStringList handles;
    for (const DxfEntity& entity : drawing.modelSpace)
        handles << entity.handle;
    // The first 2A keeps its handle and the second, at position 1, gets R12_1. The entity at
    // position 2 has none and becomes R12_2. The last one brings R12_3 itself, in the form of a
    // made-up name, and keeps it.
    EXPECT_EQ(handles, (QStringList{u"2A"_s, u"R12_1"_s, u"R12_2"_s, u"R12_3"_s}));
}

TEST(DxfParsing, NoHeaderGivesDefaults)
{
    const DxfDrawing drawing = readDxfData(
        dxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "TEXT"}, {1, "x"}, {0, "ENDSEC"}, {0, "EOF"}}),
        u"bare.dxf"_s);
    EXPECT_TRUE(drawing.acadVer.isEmpty());
    // With neither a version nor a code page given, the text is taken as CP1252.
    EXPECT_EQ(drawing.textEncodingName, u"CP1252");
    EXPECT_EQ(drawing.limMin[0], 0.0);
    EXPECT_EQ(drawing.limMin[1], 0.0);
    // Limits of 420 by 297 from the origin apply when the header sets none.
    EXPECT_EQ(drawing.limMax[0], 420.0);
    EXPECT_EQ(drawing.limMax[1], 297.0);
    ASSERT_EQ(drawing.modelSpace.size(), 1);
    // An entity without a group 8 lies on layer 0.
    EXPECT_EQ(drawing.modelSpace[0].layer, u"0");
}

TEST(DxfParsing, TolerantLayout)
{
    // CR LF, padded group codes, a byte order mark, comments, and bytes after EOF.
    QByteArray data = "\xEF\xBB\xBF"
                      "999\r\ncomment\r\n"
                      "  0 \r\nSECTION\r\n\t2\r\nHEADER\r\n"
                      "  9\r\n$LIMMAX\r\n 10\r\n  +594.5 \r\n 20\r\n4.2e2\r\n"
                      "  0\r\nENDSEC\r\n"
                      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n"
                      "  0\r\nINSERT\r\n  2\r\nB\r\n 66\r\n     1\r\n 70\r\n     0\r\n"
                      "  0\r\nATTRIB\r\n  2\r\nT\r\n  1\r\n value \r\n"
                      "  0\r\nSEQEND\r\n"
                      "999\r\nanother\r\n"
                      "  0\r\nENDSEC\r\n  0\r\nEOF"; // no line end after EOF
    // Added right behind the EOF value, so the marker gets its line end here and the odd line
    // after it must no longer be read as a pair.
    data += "\r\ngarbage after the end";
    const DxfDrawing drawing = readDxfData(data, u"tolerant.dxf"_s);
    // Numbers may have blanks around them and a plus sign; 4.2e2 in the next check is 420 with an
    // exponent.
    EXPECT_EQ(drawing.limMax[0], 594.5);
    EXPECT_EQ(drawing.limMax[1], 420.0);
    ASSERT_EQ(drawing.modelSpace.size(), 1);
    const DxfEntity& insert = drawing.modelSpace[0];
    EXPECT_TRUE(insert.attributesFollow);
    EXPECT_EQ(insert.columnCount, 1); // 0 columns means one
    ASSERT_EQ(insert.attribs.size(), 1);
    // The blanks that are dropped around numbers and group codes stay in a text value.
    EXPECT_EQ(insert.attribs[0].text, u" value ");
    // Offsets count from the first byte handed in, so the three bytes of the byte order mark are
    // part of them.
    EXPECT_EQ(data.mid(insert.attribs[0].textOffset, insert.attribs[0].textLength), QByteArray(" value "));
}

// The offset is checked against the size of everything before the value: head ends right after the
// line with group code 1, so head.size() is where the value begins.
TEST(DxfParsing, OffsetsAreBytePositionsInShiftJis)
{
    const QByteArray head = dxfText({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},
                                     {9, "$DWGCODEPAGE"}, {3, "ANSI_932"}, {0, "ENDSEC"},
                                     {0, "SECTION"}, {2, "ENTITIES"},
                                     {0, "INSERT"}, {66, "1"}, {2, "TITLE"},
                                     {0, "ATTRIB"}, {2, "ZTITLE"}},
                                    "\r\n")
                            + "1\r\n";
    // Nine bytes for five characters: four of two bytes each and one blank. A length counted in
    // characters would give 5 and fail. The last byte is 0x5C, the backslash, and must stay half
    // of ソ.
    const QByteArray value = "\x94\x7a\x92\x75\x90\x7d\x20\x83\x5c"; // 配置図 ソ
    const QByteArray data = head + value + "\r\n"
                            + dxfText({{2, "X"}, {0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}}, "\r\n");
    const DxfDrawing drawing = readDxfData(data, u"sjis.dxf"_s);
    ASSERT_EQ(drawing.modelSpace.size(), 1);
    ASSERT_EQ(drawing.modelSpace[0].attribs.size(), 1);
    const DxfAttrib& attrib = drawing.modelSpace[0].attribs[0];
    EXPECT_EQ(attrib.tag, u"ZTITLE"); // the first group 2 counts
    EXPECT_EQ(attrib.text, u"配置図 ソ");
    EXPECT_EQ(attrib.textOffset, head.size());
    EXPECT_EQ(attrib.textLength, value.size());
}

// An escape is \U+ with four hex digits, in either case, as 8A2D and 8a08 show. It has to work
// both in the older versions with a code page and in the newer ones stored as UTF-8, for layers as
// well as attribute texts.
TEST(DxfParsing, EscapesDecodeInEveryVersion)
{
    for (const char* version : {"AC1009", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"}) {
        SCOPED_TRACE(version);
        const DxfDrawing drawing = readDxfData(
            dxfText({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {0, "ENDSEC"},
                     {0, "SECTION"}, {2, "ENTITIES"},
                     {0, "INSERT"}, {66, "1"}, {2, "T"}, {8, "\\U+56F3"},
                     {0, "ATTRIB"}, {2, "A"}, {1, "\\U+8A2D\\U+8a08 ok"},
                     {0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}}),
            u"escapes.dxf"_s);
        ASSERT_EQ(drawing.modelSpace.size(), 1);
        EXPECT_EQ(drawing.modelSpace[0].layer, u"図");
        ASSERT_EQ(drawing.modelSpace[0].attribs.size(), 1);
        EXPECT_EQ(drawing.modelSpace[0].attribs[0].text, u"設計 ok");
    }
}

// The buffer is handed over without being opened, so readDxf has to open it itself. QBuffer works
// on the caller's array, which must outlive it.
TEST(DxfParsing, ReadsFromAnUnopenedDevice)
{
    QByteArray data = dxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}});
    QBuffer buffer(&data);
    const DxfDrawing drawing = readDxf(&buffer, u"buffer.dxf"_s);
    EXPECT_EQ(typesOf(drawing), (QStringList{u"LINE"_s}));
}

// The fields of an entity that decide its object name, and the name expected for them.
struct NameCase
{
    const char* type;
    int columns;
    int rows;
    // The value of group 70, which only some types use for their name.
    int flags;
    const char16_t* name;
};

// An INSERT becomes an AcDbMInsertBlock as soon as either count is above 1. For DIMENSION the low
// bits choose the kind: 32 and 33 differ by 1 and give rotated and aligned, while 4 gives radial
// with no 32 added. ACAD_PROXY_ENTITY shows a name built from the type itself: AcDb, the first
// letter as it is, the rest in lower case.
TEST(DxfParsing, EntityObjectNames)
{
    const NameCase cases[] = {
        {"INSERT", 1, 1, 0, u"AcDbBlockReference"},   {"INSERT", 2, 1, 0, u"AcDbMInsertBlock"},
        {"INSERT", 1, 3, 0, u"AcDbMInsertBlock"},     {"LINE", 1, 1, 0, u"AcDbLine"},
        {"CIRCLE", 1, 1, 0, u"AcDbCircle"},           {"ARC", 1, 1, 0, u"AcDbArc"},
        {"TEXT", 1, 1, 0, u"AcDbText"},               {"MTEXT", 1, 1, 0, u"AcDbMText"},
        {"LWPOLYLINE", 1, 1, 0, u"AcDbPolyline"},     {"POLYLINE", 1, 1, 1, u"AcDb2dPolyline"},
        {"POLYLINE", 1, 1, 64, u"AcDbPolyFaceMesh"},  {"POINT", 1, 1, 0, u"AcDbPoint"},
        {"DIMENSION", 1, 1, 32, u"AcDbRotatedDimension"}, {"DIMENSION", 1, 1, 33, u"AcDbAlignedDimension"},
        {"DIMENSION", 1, 1, 4, u"AcDbRadialDimension"}, {"HATCH", 1, 1, 0, u"AcDbHatch"},
        {"SOLID", 1, 1, 0, u"AcDbSolid"},             {"3DFACE", 1, 1, 0, u"AcDbFace"},
        {"ACAD_PROXY_ENTITY", 1, 1, 0, u"AcDbAcad_proxy_entity"},
    };
    for (const NameCase& c : cases) {
        // A fresh entity for each case, so no count or flag is carried over from the one before.
        DxfEntity entity;
        entity.type = QString::fromLatin1(c.type);
        entity.columnCount = c.columns;
        entity.rowCount = c.rows;
        entity.flags = c.flags;
        // Type and flags are printed on failure, because several cases share a type.
        EXPECT_EQ(entityObjectName(entity), QString::fromUtf16(c.name)) << c.type << ' ' << c.flags;
    }
}

} // namespace
