// The names, paths and Variant rules both ends of the D-Bus link share.

#include "interfaces.h"
#include "protocol.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

using cadproto::ObjectPath;
using Kind = ObjectPath::Kind;

// Each path is parsed, compared field by field and printed again. The printed text must equal the
// input, so a change to the parser or to toString() alone shows up here.
TEST(Protocol, ObjectPathsRoundTrip)
{
    struct Case
    {
        const char* path;
        Kind kind;
        quint64 document;
        qint32 entity;
        qint32 element;
    };
    // Parts that a path lacks read as document 0 and as -1 for entity and element, because 0 is a
    // real index: /Documents/12/Entities/0 gives entity 0. A plot configuration's index goes into
    // element while entity stays -1, so /Documents/3/PlotConfigurations/1 gives 3, -1, 1.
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
        // Ends the test at a path that does not parse, since the lines below dereference the
        // result.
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
    // Near misses of valid paths. "01" and "+1" would give one document a second spelling that
    // toString() could not return, and 99999999999 does not fit the qint32 index.
    for (const char* path : {"", "/", "Application", "/Application/1", "/Documents/", "/Documents/x",
                             "/Documents/01", "/Documents/+1", "/Documents/1/Entities/-1", "/Documents/1/Layers",
                             "/Documents/1/Entities/1/Attributes/a", "/Documents/1/Entities/99999999999",
                             "/Documents/1/PlotConfigurations/1/2"})
        EXPECT_FALSE(cadproto::parseObjectPath(QString::fromLatin1(path))) << path;
}

TEST(Protocol, InterfaceNamesAgreeWithTheInterfaceTable)
{
    EXPECT_TRUE(cadhost::interfaceNameMismatch().isEmpty()) << cadhost::interfaceNameMismatch().toStdString();
    // Each table entry's XML must declare the very name listed beside it.
    for (const cadproto::Interface& i : cadproto::kInterfaces)
        EXPECT_TRUE(QString::fromUtf8(i.xml).contains(QStringLiteral("<interface name=\"%1\">")
                                                          .arg(QLatin1String(i.name))))
            << i.name;
}

} // namespace
