// The names, paths and Variant rules both ends of the D-Bus link share.

#include "interfaces.h"
#include "pagetypes.h"
#include "protocol.h"
#include "variantcodec.h"
#include "wiresize.h"

#include <QDBusArgument>

#include <QString>
#include <gtest/gtest.h>

namespace {

using cadproto::ObjectPath;
using Kind = ObjectPath::Kind;

// Parses a path into its parts, then writes those parts back and compares with the input, so the
// parser and toString() cannot drift apart unnoticed.
TEST(Protocol, ObjectPathsRoundTrip)
{
    struct Case
    {
        const char* path;
        Kind kind;
        // 0 where the path names no document. Entity and element use -1 for absent instead,
        // because 0 is a real index there, as in "/Documents/12/Entities/0".
        quint64 document;
        qint32 entity;
        // Which collection this indexes depends on the kind: "Entities/345/Attributes/2" gives
        // entity 345 and element 2, while "PlotConfigurations/1" gives entity -1 and element 1.
        qint32 element;
    };
    const Case cases[] = {
        {"/Application", Kind::Application, 0, -1, -1},
        {"/Control", Kind::Control, 0, -1, -1},
        {"/Documents", Kind::Documents, 0, -1, -1},
        {"/Documents/12", Kind::Document, 12, -1, -1},
        {"/Documents/12/ModelSpace", Kind::ModelSpace, 12, -1, -1},
        {"/Documents/12/Entities", Kind::Entities, 12, -1, -1},
        {"/Documents/12/Entities/0", Kind::Entity, 12, 0, -1},
        {"/Documents/12/Entities/345/Attributes", Kind::Attributes, 12, 345, -1},
        {"/Documents/12/Entities/345/Attributes/2", Kind::Attribute, 12, 345, 2},
        {"/Documents/3/PlotConfigurations", Kind::PlotConfigurations, 3, -1, -1},
        {"/Documents/3/PlotConfigurations/1", Kind::PlotConfiguration, 3, -1, 1},
        {"/Documents/3/Plot", Kind::Plot, 3, -1, -1},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        const auto parsed = cadproto::parseObjectPath(path);
        // Has to stop the test here, since the lines below dereference the result.
        ASSERT_TRUE(parsed) << c.path;
        EXPECT_EQ(parsed->kind, c.kind) << c.path;
        EXPECT_EQ(parsed->document, c.document) << c.path;
        EXPECT_EQ(parsed->entity, c.entity) << c.path;
        EXPECT_EQ(parsed->element, c.element) << c.path;
        EXPECT_EQ(parsed->toString(), path);
    }
}

TEST(Protocol, PathsThatNameNothingAreRejected)
{
    // A number has one accepted spelling: "01" or "+1" would be written back as "1" and break the
    // round trip. 99999999999 does not fit the qint32 of an entity, whose largest value is
    // 2147483647, and must be refused rather than wrapped.
    for (const char* path : {"", "/", "Application", "/Application/1", "/Documents/", "/Documents/x",
                             "/Documents/01", "/Documents/+1", "/Documents/1/Entities/-1", "/Documents/1/Layers",
                             "/Documents/1/Entities/1/Attributes/a", "/Documents/1/Entities/99999999999",
                             "/Documents/1/PlotConfigurations/1/2"})
        EXPECT_FALSE(cadproto::parseObjectPath(QString::fromLatin1(path))) << path;
}

TEST(Protocol, InterfaceNamesAgreeWithTheInterfaceTable)
{
    EXPECT_TRUE(cadhost::interfaceNameMismatch().isEmpty()) << cadhost::interfaceNameMismatch().toStdString();
    // The XML of an entry must declare the name held in that same entry, which catches a name
    // paired with another interface's XML.
    for (const cadproto::Interface& i : cadproto::kInterfaces)
        EXPECT_TRUE(QString::fromUtf8(i.xml).contains(QStringLiteral("<interface name=\"%1\">")
                                                          .arg(QLatin1String(i.name))))
            << i.name;
}

// Every value the host answers is counted, and counted from above: at
// least the bytes of its texts and data, however it nests.
TEST(Protocol, AnswerSizesAreCountedFromAboveForEveryValueTheHostSends)
{
    using host::Variant;
    using host::VariantArray;
    const QString text(1000, QChar(0x00E9)); // 2 bytes each in UTF-8
    // The last character is a surrogate pair, two UTF-16 units that make 4 bytes together: 500 * 3
    // + 4 = 1504. Counting its units apart at 3 bytes would give 1506.
    const QString wide = QString(500, QChar(0x3042)) + QString::fromUtf16(u"\U0001F600"); // 3 each, then 4
    EXPECT_EQ(cadproto::utf8Size(text), 2000);
    EXPECT_EQ(cadproto::utf8Size(wide), 1504);
    EXPECT_EQ(cadproto::utf8Size(wide), wide.toUtf8().size());

    VariantArray mixed;
    mixed.items = {Variant(qint32(1)), Variant(text), Variant::point(1, 2)};
    VariantArray bounded = mixed;
    // Same items as mixed, but the bound itself must now be counted too: the floor rises from 2020
    // to 2024.
    bounded.lowerBound = 1;
    VariantArray texts;
    texts.items = {Variant(text), Variant(text)};
    struct Case
    {
        const char* what;
        Variant value;
        // A floor made of payload bytes, not the exact size, so the encoding may add overhead of
        // its own without failing the test.
        qint64 atLeast;
    };
    const Case cases[] = {
        {"empty", Variant(), 1},
        {"text", Variant(text), 2000},
        {"point", Variant::point(1, 2), 16},
        {"texts", Variant(texts), 4000},
        {"mixed", Variant(mixed), 2000 + 4 + 16},
        {"lower bound 1", Variant(bounded), 2000 + 4 + 16 + 4},
    };
    // The encoder wants a way to name objects; no case here holds one, so the empty path has no
    // effect.
    const auto noObjects = [](const host::ObjectRef&, qsizetype) -> QString { return QString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 n = cadproto::wireSize(QVariant::fromValue(cadproto::encodeVariant(c.value, noObjects)));
        EXPECT_GE(n, c.atLeast);
    }

    cadproto::registerTypes();
    const QList<cadproto::CommandEntry> log = {{1, text}, {2, wide}};
    EXPECT_GE(cadproto::wireSize(QVariantList{QVariant::fromValue(log), QByteArray(5000, 'x')}), 2000 + 1504 + 5000);
    // Three texts of 2000 bytes, one of them in the block and two in its nested entry, give the
    // 6000 below.
    const QList<cadproto::BlockEntry> blocks = {{0, text, true, 0, {{true, text, text}}}};
    EXPECT_GE(cadproto::wireSize(QVariant::fromValue(blocks)), 6000);

    // What Qt marshalled ahead has no size it tells: unknown, never "small".
    QDBusArgument marshalled;
    marshalled << text;
    EXPECT_EQ(cadproto::wireSize(QVariant::fromValue(marshalled)), -1);
    // One unknown element makes the whole list unknown; a sum of the remaining parts would pass
    // for a real size.
    EXPECT_EQ(cadproto::wireSize(QVariantList{QString(), QVariant::fromValue(marshalled)}), -1);
}

// The quick bound a reply is first held against never counts less than the
// exact count, and is as unknown where that is.
TEST(Protocol, TheQuickAnswerBoundIsNeverBelowTheExactCount)
{
    cadproto::registerTypes();
    const QString text(1000, QChar(0x00E9));
    const QString wide = QString(500, QChar(0x3042)) + QString::fromUtf16(u"\U0001F600");
    const QList<cadproto::CommandEntry> log = {{1, text}, {2, wide}, {3, QStringLiteral("LINE")}};
    const QList<cadproto::BlockEntry> blocks = {{0, wide, true, 0, {{true, text, wide}}}};
    const QVariantList cases[] = {
        {QString()},
        {text, wide},
        {QVariant::fromValue(log), QByteArray(5000, 'x')},
        {QVariant::fromValue(blocks), QStringList{text, wide}},
    };
    for (const QVariantList& values : cases) {
        const qint64 exact = cadproto::wireSize(values);
        // Without this, an exact count of -1 would let the comparison below hold for nearly any
        // bound. It also requires a lone empty text to count for something.
        ASSERT_GT(exact, 0);
        EXPECT_GE(cadproto::wireSizeBound(values), exact);
    }
    // Three bytes for each UTF-16 unit: the bound of a text of 3-byte
    // characters is its exact count.
    const QString kana(500, QChar(0x3042));
    // Both sides count 500 * 3 = 1500 bytes of text, so equality also demands that they add the
    // same overhead. For text above, the two differ: 3000 bounded against 2000 exact.
    EXPECT_EQ(cadproto::wireSizeBound({kana}), cadproto::wireSize(QVariantList{kana}));

    QDBusArgument marshalled;
    marshalled << text;
    EXPECT_EQ(cadproto::wireSizeBound({QString(), QVariant::fromValue(marshalled)}), -1);
}

} // namespace
