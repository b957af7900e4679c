// One suite of host contract cases, run against the in-process model and
// against cadhost through the D-Bus link: both must answer alike.

#include "backends.h"

#include "dxfreader.h"
#include "host/automation.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace fixture;
using host::HostError;
using host::IAcadApplication;
using host::IAcadAttributeReference;
using host::IAcadBlockReference;
using host::IAcadDocument;
using host::Variant;

namespace {

// A1: a bit of everything; entity 14 claims to be a block reference but
// refuses the interface. B2: the title block's second attribute is no
// attribute reference, REV's attributes start at 1. C3: LIMMAX fails.
HostFixture standardFixture()
{
    // Tests find entities by zero-based position, while the faults name them by handle. In A1
    // handle 13 stands at position 3 and handle 14 at position 4, so inserting or reordering
    // entities here moves the targets of most cases below.
    HostFixture f;
    Drawing a1{QStringLiteral("A1.dxf"), {0, 0}, {841, 594}, {}};
    // The order is checked name by name in ModelSpaceInFileOrderWithEntityNames. The multiple
    // insert counts as one entity although it is 2 by 3, so A1 holds seven entities, and a saved
    // A1.dxf must read back with seven too.
    a1.entities = {line(QStringLiteral("10")),
                   circle(QStringLiteral("11")),
                   insert(QStringLiteral("12"), QStringLiteral("NORTH")),
                   insert(QStringLiteral("13"), QStringLiteral("TITLE"),
                          {{QStringLiteral("ZSHEET"), QStringLiteral("S-01")},
                           {QStringLiteral("ZTITLE"), QStringLiteral("一階平面図")},
                           {QStringLiteral("ZDATE"), QStringLiteral("2024-04-01")}}),
                   insert(QStringLiteral("14"), QStringLiteral("TITLE"),
                          {{QStringLiteral("ZSHEET"), QStringLiteral("hidden")}}),
                   multipleInsert(QStringLiteral("15"), QStringLiteral("GRID"), 2, 3),
                   line(QStringLiteral("16"))};
    Drawing b2{QStringLiteral("B2.dxf"), {0, 0}, {420, 297}, {}};
    // The title block stands first here, at position 0, and REV at position 2.
    // WriteDuringADocumentsLoopIsReadBack relies on position 0 for its title block.
    b2.entities = {insert(QStringLiteral("20"), QStringLiteral("TITLE"),
                          {{QStringLiteral("ZSHEET"), QStringLiteral("S-02")},
                           {QStringLiteral("ZTITLE"), QStringLiteral("Roof")},
                           {QStringLiteral("ZDATE"), QString()}}),
                   line(QStringLiteral("21")),
                   insert(QStringLiteral("22"), QStringLiteral("REV"), {{QStringLiteral("REVNO"), QStringLiteral("3")}})};
    // C3 comes last, which makes it the active drawing after start. The plot and zoom cases
    // therefore look for their results under documents[2]. Its negative lower corner shows that
    // signs survive in LIMMIN.
    Drawing c3{QStringLiteral("C3.dxf"), {-10, -20}, {297, 210}, {line(QStringLiteral("30"))}};
    f.drawings = {a1, b2, c3};
    // The fields after the file name are a handle and then a number, or a variable name. In
    // refuse-attribute=B2.dxf:20:1 the 1 is the second element of handle 20, counted from zero; in
    // attributes-lower-bound=B2.dxf:22:1 it is the index at which the array starts.
    f.faults = {QStringLiteral("refuse-block-reference=A1.dxf:14"), QStringLiteral("refuse-attribute=B2.dxf:20:1"),
                QStringLiteral("attributes-lower-bound=B2.dxf:22:1"), QStringLiteral("fail-variable=C3.dxf:LIMMAX")};
    return f;
}

// GoogleTest builds a new object of this class for each test, so folder and host are not shared
// between tests. m_backend stays null until serve() or the test itself sets it, so nothing may
// reach through it earlier.
class HostContract : public ::testing::TestWithParam<BackendKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A host serving the fixture, and the application object attached to it.
    std::shared_ptr<IAcadApplication> serve(const HostFixture& f = standardFixture())
    {
        m_backend = makeBackend(GetParam());
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded by hand and a null pointer goes back. That is why callers check the result with
        // ASSERT_TRUE(app) before going on.
        if (!m_backend->start(f, m_dir.path())) {
            ADD_FAILURE() << m_backend->error().toStdString();
            return nullptr;
        }
        const host::Attachment a = m_backend->connector().attach();
        // A wrong status is recorded here without stopping. The application pointer is null unless
        // the status is Attached, as AttachOutcomes checks, so the caller's own assertion then
        // ends the test.
        EXPECT_EQ(a.status, host::AttachStatus::Attached);
        return a.app;
    }

    // The index is a zero-based position, looked up anew on each call, unlike the fixed numbers
    // that closeDrawing() and save() take. With three drawings open, 1 is B2; once B2 is closed, 1
    // is C3.
    std::shared_ptr<IAcadDocument> document(const std::shared_ptr<IAcadApplication>& app, int index)
    {
        return app->Documents()->Item(Variant(qint32(index)));
    }

    // The trailing slash is needed: the value is compared as it stands with the DWGPREFIX answer,
    // and file names are appended to it directly.
    QString folder() const { return m_dir.path() + u'/'; }

    // Declared before m_backend on purpose of order: members are destroyed in reverse, so the
    // backend goes first and the folder with its drawings is removed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<HostBackend> m_backend;
};

// Walks the stored items rather than the index range, so the result starts at 0 whatever lower
// bound the array has. The order of the host's list is kept.
std::vector<QString> textsOf(const Variant& array)
{
    std::vector<QString> texts;
    for (const Variant& v : array.array().items)
        texts.push_back(v.toText());
    return texts;
}

TEST_P(HostContract, AttachOutcomes)
{
    struct Case
    {
        const char* what;
        bool running;
        QStringList faults;
        host::AttachStatus expected;
    };
    const Case cases[] = {
        {"no host", false, {}, host::AttachStatus::NotRunning},
        {"host refusing the application interface", true, {QStringLiteral("refuse-application")},
         host::AttachStatus::Refused},
        {"host", true, {}, host::AttachStatus::Attached},
    };
    // One test body runs three hosts in turn. The attachment is local to the loop body, so it is
    // released at the end of a pass, before the next backend replaces the old one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostFixture f;
        f.drawings = {Drawing{QStringLiteral("A1.dxf"), {0, 0}, {420, 297}, {line(QStringLiteral("10"))}}};
        f.running = c.running;
        f.faults = c.faults;
        m_backend = makeBackend(GetParam());
        // start() has to succeed for the "no host" case as well: running = false is a valid
        // fixture, not a failure to start. The absence of a host may show up only in the status
        // that attach() gives.
        ASSERT_TRUE(m_backend->start(f, m_dir.path())) << m_backend->error().toStdString();
        const host::Attachment a = m_backend->connector().attach();
        EXPECT_EQ(a.status, c.expected);
        // Ties the pointer to the status in both directions: a refused or absent host must not
        // hand out an application object, and an attached one must.
        EXPECT_EQ(a.app != nullptr, c.expected == host::AttachStatus::Attached);
        if (a.app) {
            EXPECT_EQ(a.app->Documents()->Count(), 1);
        }
    }
}

TEST_P(HostContract, DocumentsInOrderWithTheirVariables)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto docs = app->Documents();
    ASSERT_EQ(docs->Count(), 3);
    const QString names[] = {QStringLiteral("A1.dxf"), QStringLiteral("B2.dxf"), QStringLiteral("C3.dxf")};
    for (int j = 0; j < 3; ++j) {
        auto doc = docs->Item(Variant(qint32(j)));
        const Variant name = doc->GetVariable(QStringLiteral("DWGNAME"));
        EXPECT_EQ(name.kind(), Variant::Kind::Text);
        EXPECT_EQ(name.toText(), names[j]);
        // The name is written in lower case here and in upper case elsewhere, so variable names
        // have to be matched without regard to case.
        EXPECT_EQ(doc->GetVariable(QStringLiteral("dwgprefix")).toText(), folder());
    }
    const Variant limMax = docs->Item(Variant(qint32(0)))->GetVariable(QStringLiteral("LIMMAX"));
    ASSERT_TRUE(limMax.isArray());
    EXPECT_EQ(limMax, Variant::point(841.0, 594.0));
    // The fixture writes the limits as whole numbers, but the elements must still arrive as
    // doubles and not as integers.
    EXPECT_EQ(limMax.array().at(0).kind(), Variant::Kind::Double);
    EXPECT_EQ(docs->Item(Variant(qint32(2)))->GetVariable(QStringLiteral("LIMMIN")), Variant::point(-10.0, -20.0));
    // CLAYER is answered with an Empty variant and raises nothing. This differs from C3's LIMMAX,
    // where the fault makes the call itself raise.
    EXPECT_EQ(docs->Item(Variant(qint32(1)))->GetVariable(QStringLiteral("CLAYER")).kind(), Variant::Kind::Empty);
    // The automation index rules: a text that is a number will do.
    EXPECT_EQ(docs->Item(Variant(QStringLiteral("1")))->GetVariable(QStringLiteral("DWGNAME")).toText(), names[1]);
    // The last drawing opened is the active one.
    EXPECT_EQ(app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), names[2]);
}

TEST_P(HostContract, ModelSpaceInFileOrderWithEntityNames)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto space = document(app, 0)->ModelSpace();
    // Follows the order of a1.entities in standardFixture. Position 4 still gives its name as a
    // block reference although the interface is refused there, and position 5 is the multiple
    // insert with a class name of its own.
    const std::vector<QString> expected = {
        QStringLiteral("AcDbLine"),           QStringLiteral("AcDbCircle"),
        QStringLiteral("AcDbBlockReference"), QStringLiteral("AcDbBlockReference"),
        QStringLiteral("AcDbBlockReference"), QStringLiteral("AcDbMInsertBlock"),
        QStringLiteral("AcDbLine")};
    // Must stop the test on a mismatch, because the loops below use the host's count to index
    // expected; a larger count would read past its end.
    ASSERT_EQ(space->Count(), qint32(expected.size()));
    for (qint32 k = 0; k < space->Count(); ++k)
        EXPECT_EQ(space->Item(Variant(k))->EntityName(), expected[size_t(k)]) << "entity " << k;
    // Read backwards too: the answer does not depend on the order of reading.
    for (qint32 k = space->Count() - 1; k >= 0; --k)
        EXPECT_EQ(space->Item(Variant(k))->EntityName(), expected[size_t(k)]) << "entity " << k;
    // A multiple insert is no block reference.
    EXPECT_EQ(space->Item(Variant(qint32(5)))->queryInterface(host::InterfaceId::BlockReference), nullptr);
    // The member queryInterface answers null for an interface the entity does not have. The free
    // host::queryInterface template raises HostError instead, which is why the other cases use its
    // result without a null check.
    EXPECT_EQ(space->Item(Variant(qint32(0)))->queryInterface(host::InterfaceId::BlockReference), nullptr);
}

TEST_P(HostContract, BlockReferenceNameAttributesAndLowerBound)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto a1 = document(app, 0)->ModelSpace();
    auto title = host::queryInterface<IAcadBlockReference>(a1->Item(Variant(qint32(3))));
    EXPECT_EQ(title->Name(), QStringLiteral("TITLE"));
    EXPECT_TRUE(title->HasAttributes());
    const Variant attributes = title->GetAttributes();
    const host::VariantArray& array = attributes.array();
    EXPECT_EQ(array.lowerBound, 0);
    ASSERT_EQ(array.items.size(), 3u);
    const QString tags[] = {QStringLiteral("ZSHEET"), QStringLiteral("ZTITLE"), QStringLiteral("ZDATE")};
    const QString texts[] = {QStringLiteral("S-01"), QStringLiteral("一階平面図"), QStringLiteral("2024-04-01")};
    // at() takes the array's own index and the upper bound is included, so three items from 0 run
    // over 0, 1 and 2. The expected lists can share the index e because the lower bound is 0 here.
    for (qint32 e = array.lowerBound; e <= array.upperBound(); ++e) {
        auto att = host::queryInterface<IAcadAttributeReference>(array.at(e).object());
        EXPECT_EQ(att->TagString(), tags[e]);
        EXPECT_EQ(att->TextString(), texts[e]);
    }

    auto north = host::queryInterface<IAcadBlockReference>(a1->Item(Variant(qint32(2))));
    EXPECT_EQ(north->Name(), QStringLiteral("NORTH"));
    EXPECT_FALSE(north->HasAttributes());
    // A block without attributes still answers with an array, an empty one, so a caller can loop
    // over it without asking HasAttributes first.
    EXPECT_TRUE(north->GetAttributes().array().items.empty());

    auto rev = host::queryInterface<IAcadBlockReference>(document(app, 1)->ModelSpace()->Item(Variant(qint32(2))));
    const Variant revAttributes = rev->GetAttributes();
    EXPECT_EQ(revAttributes.array().lowerBound, 1);
    // The upper bound is the index of the last element, not the size: one element starting at 1
    // gives 1 + 1 - 1 = 1. A loop from 0 to size - 1 would miss it and ask for index 0, which
    // raises.
    EXPECT_EQ(revAttributes.array().upperBound(), 1);
    auto revNo = host::queryInterface<IAcadAttributeReference>(revAttributes.array().at(1).object());
    EXPECT_EQ(revNo->TagString(), QStringLiteral("REVNO"));
    EXPECT_EQ(revNo->TextString(), QStringLiteral("3"));
    EXPECT_THROW(revAttributes.array().at(0), HostError);
}

TEST_P(HostContract, AttributeWriteIsReadBack)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto doc = document(app, 0);
    auto earlier = doc->ModelSpace(); // read before the write
    // Taken before the write and asked again after it. References handed out earlier must show the
    // new text too, so a cached copy of the attributes may not outlive a write.
    auto earlierTitle = host::queryInterface<IAcadBlockReference>(earlier->Item(Variant(qint32(3))));

    auto title = host::queryInterface<IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(3))));
    const Variant attributes = title->GetAttributes();
    auto zTitle = host::queryInterface<IAcadAttributeReference>(attributes.array().at(1).object());
    zTitle->setTextString(QStringLiteral("二階平面図"));
    zTitle->Update();

    // This and the reads below come before flushWrites, so the new text has to be visible to the
    // caller even while a write may still be on its way to the host.
    EXPECT_EQ(zTitle->TextString(), QStringLiteral("二階平面図"));
    // Fetches the attribute array again for each question, so the answer comes through a new
    // reference and not from zTitle, which made the write.
    const auto textAt = [](const std::shared_ptr<IAcadBlockReference>& ref, qint32 e) {
        return host::queryInterface<IAcadAttributeReference>(ref->GetAttributes().array().at(e).object())->TextString();
    };
    EXPECT_EQ(textAt(title, 1), QStringLiteral("二階平面図"));
    EXPECT_EQ(textAt(earlierTitle, 1), QStringLiteral("二階平面図"));
    EXPECT_EQ(textAt(host::queryInterface<IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(3)))), 1),
              QStringLiteral("二階平面図"));
    EXPECT_EQ(textAt(title, 0), QStringLiteral("S-01")); // its neighbour is untouched

    host::flushWrites(*app); // the end of a run: every write has reached the host
    // Looks at the host's own model instead of asking the link. The path is A1, the entity with
    // handle 13 at position 3, then ZTITLE as the second attribute.
    const QJsonObject written = m_backend->state()[u"documents"][0][u"entities"][3][u"attributes"][1].toObject();
    EXPECT_EQ(written[u"text"].toString(), QStringLiteral("二階平面図"));
    // One Update() call was made, so the count is exactly 1: the call may be neither dropped nor
    // repeated on its way to the host.
    EXPECT_EQ(written[u"updates"].toInt(), 1);

    // A text the host cannot store as given is refused, not cut short; an
    // attribute value is one line.
    for (const QString& text : {QStringLiteral("AB") + QChar(u'\0') + QStringLiteral("CD"), QStringLiteral("A\nB"),
                                QStringLiteral("A\r\nB"), QStringLiteral("A\rB")})
        EXPECT_THROW(zTitle->setTextString(text), host::HostError);
    // The four refusals raise in the setter itself and leave the last accepted value in place. The
    // link must not show a text that it has just refused.
    EXPECT_EQ(zTitle->TextString(), QStringLiteral("二階平面図"));
}

TEST_P(HostContract, ControlSaveWritesTheValuesToTheFile)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto title = host::queryInterface<IAcadBlockReference>(document(app, 0)->ModelSpace()->Item(Variant(qint32(3))));
    auto zTitle = host::queryInterface<IAcadAttributeReference>(title->GetAttributes().array().at(1).object());
    zTitle->setTextString(QStringLiteral("二階平面図"));
    zTitle->Update();
    // Save is asked of the backend and not through app, so the pending writes have to reach the
    // host first; otherwise the file could be saved with the old text.
    host::flushWrites(*app);
    const QString path = folder() + QStringLiteral("A1.dxf");
    // Has to be read before the save replaces the file. The backup is compared with these bytes in
    // full, so it must be the previous file unchanged.
    const QByteArray before = readDxfFileBytes(path);
    // Drawing numbers start at 1 while document indexes start at 0, so A1 is number 1 here and
    // index 0 above.
    m_backend->save(1);

    const DxfDrawing saved = readDxfFile(path);
    ASSERT_EQ(saved.modelSpace.size(), 7);
    EXPECT_EQ(saved.modelSpace[3].attribs[1].text, QStringLiteral("二階平面図"));
    EXPECT_EQ(saved.modelSpace[3].attribs[0].text, QStringLiteral("S-01"));
    EXPECT_EQ(readDxfFileBytes(folder() + QStringLiteral("A1.bak")), before);
    EXPECT_THROW(m_backend->save(99), HostError);
}

// A write run as the title block write-back makes it: each attribute is
// read, then written and updated; the run ends with a flush.
struct WriteStep
{
    // All three positions count from zero: the drawing, the entity in its model space, and the
    // index in the attribute array. For example {1, 0, 0} is B2, its title block, and there
    // ZSHEET.
    int document;
    int entity;
    int element;
    QString text;
};

struct WriteRun
{
    QString error; // the HostError that ended it, if one did
    QJsonArray documents; // [{name, entities}] as the host holds them after it
};

WriteRun runWrites(BackendKind kind, const QString& dir, const QStringList& faults,
                   const std::function<void(HostBackend&)>& duringRun, const QList<WriteStep>& steps)
{
    WriteRun run;
    auto backend = makeBackend(kind);
    HostFixture f = standardFixture();
    // The extra faults join the standard ones, which stay in force. B2's second title attribute
    // still refuses its interface, so a step {1, 0, 1} would already end the run at the lookup.
    f.faults += faults;
    if (!backend->start(f, dir)) {
        ADD_FAILURE() << backend->error().toStdString();
        return run;
    }
    {
        const host::Attachment a = backend->connector().attach();
        if (!a.app) {
            ADD_FAILURE() << "not attached";
            return run;
        }
        try {
            // All references are collected before the first write. Otherwise a drawing closed in
            // duringRun would fail at its lookup and not, as intended, at the write through a
            // reference already held.
            std::vector<std::shared_ptr<IAcadAttributeReference>> attributes;
            auto docs = a.app->Documents();
            for (const WriteStep& s : steps) {
                auto ref = host::queryInterface<IAcadBlockReference>(
                    docs->Item(Variant(qint32(s.document)))->ModelSpace()->Item(Variant(qint32(s.entity))));
                attributes.push_back(host::queryInterface<IAcadAttributeReference>(
                    ref->GetAttributes().array().at(s.element).object()));
            }
            // Runs between the last lookup and the first write, the one moment at which the host
            // can change under the references held.
            duringRun(*backend);
            for (size_t i = 0; i < attributes.size(); ++i) {
                // The first refusal leaves the loop, so later steps are not attempted. Steps
                // already done are not undone.
                attributes[i]->setTextString(steps[qsizetype(i)].text);
                attributes[i]->Update();
            }
            // Stays inside the try block so that an error that shows up only at the flush is
            // recorded as well. When a write raises, this line is skipped, yet the writes before
            // it must still be found in the host's state.
            host::flushWrites(*a.app);
        } catch (const HostError& e) {
            run.error = e.message();
        }
        // The state is read while the attachment is still held: nothing may
        // wait for its release.
        for (const QJsonValue& d : backend->state()[u"documents"].toArray())
            run.documents.append(QJsonObject{{QStringLiteral("name"), d[u"name"]}, {QStringLiteral("entities"), d[u"entities"]}});
    }
    return run;
}

// A plain test and not a parameterised one, because each case needs both kinds of host side by
// side to compare what they leave behind.
TEST(WriteRunContract, FaultsLeaveTheSameDrawingsInProcessAndOverDBus)
{
    struct Case
    {
        const char* what;
        QStringList faults;
        std::function<void(HostBackend&)> duringRun;
        QList<WriteStep> steps;
        const char* error; // part of the message, nullptr: none
        QStringList a1Title; // A1's title block values afterwards
    };
    const auto nothing = [](HostBackend&) {};
    const QStringList unchanged = {QStringLiteral("S-01"), QStringLiteral("一階平面図"), QStringLiteral("2024-04-01")};
    // The refused attribute shows the pattern: S-01a is written, the second step raises, and the
    // steps after it are not made, so ZDATE keeps 2024-04-01. Closing number 2 removes B2, which
    // leaves A1 at index 0 for the check at the end.
    const Case cases[] = {
        {"no fault", {}, nothing,
         {{0, 3, 0, QStringLiteral("S-01a")}, {1, 0, 0, QStringLiteral("S-02a")}, {0, 3, 2, QStringLiteral("2025")}},
         nullptr, {QStringLiteral("S-01a"), QStringLiteral("一階平面図"), QStringLiteral("2025")}},
        {"an attribute that refuses writes, between others",
         {QStringLiteral("refuse-write=A1.dxf:13:1")}, nothing,
         {{0, 3, 0, QStringLiteral("S-01a")}, {0, 3, 1, QStringLiteral("locked")}, {0, 3, 2, QStringLiteral("2025")},
          {1, 0, 0, QStringLiteral("S-02a")}},
         "書き込めません", {QStringLiteral("S-01a"), QStringLiteral("一階平面図"), QStringLiteral("2024-04-01")}},
        {"a drawing closed at the host during the run", {},
         [](HostBackend& b) { b.closeDrawing(2); },
         {{0, 3, 0, QStringLiteral("S-01a")}, {1, 0, 0, QStringLiteral("S-02a")}, {0, 3, 2, QStringLiteral("2025")}},
         "閉じられています", {QStringLiteral("S-01a"), QStringLiteral("一階平面図"), QStringLiteral("2024-04-01")}},
        {"a line break, refused at its write", {}, nothing,
         {{0, 3, 0, QStringLiteral("S-01a")}, {0, 3, 1, QStringLiteral("two\nlines")}, {0, 3, 2, QStringLiteral("2025")}},
         "改行", {QStringLiteral("S-01a"), QStringLiteral("一階平面図"), QStringLiteral("2024-04-01")}},
        {"the first write refused",
         {QStringLiteral("refuse-write=A1.dxf:13:0")}, nothing,
         {{0, 3, 0, QStringLiteral("locked")}, {0, 3, 2, QStringLiteral("2025")}},
         "書き込めません", unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each run writes its own set of DXF files, so the two hosts need separate folders.
        QTemporaryDir inProcessDir;
        QTemporaryDir dbusDir;
        const WriteRun local = runWrites(BackendKind::InProcess, inProcessDir.path(), c.faults, c.duringRun, c.steps);
        const WriteRun remote = runWrites(BackendKind::DBus, dbusDir.path(), c.faults, c.duringRun, c.steps);
        EXPECT_EQ(remote.documents, local.documents);
        // The messages are compared whole although the folders differ, so a message that carried
        // the full path of a drawing would fail here.
        EXPECT_EQ(remote.error, local.error);
        if (c.error)
            EXPECT_TRUE(local.error.contains(QString::fromUtf8(c.error))) << local.error.toStdString();
        else
            EXPECT_TRUE(local.error.isEmpty()) << local.error.toStdString();
        // Reading the local result is enough, since the comparison above already demands that the
        // remote documents are equal to it.
        QStringList a1Title;
        for (const QJsonValue& a : local.documents[0][u"entities"][3][u"attributes"].toArray())
            a1Title << a[u"text"].toString();
        EXPECT_EQ(a1Title, c.a1Title);
    }
}

TEST_P(HostContract, WriteDuringADocumentsLoopIsReadBack)
{
    auto app = serve();
    ASSERT_TRUE(app);
    const auto titleOf = [](const std::shared_ptr<IAcadDocument>& doc) {
        return host::queryInterface<IAcadBlockReference>(doc->ModelSpace()->Item(Variant(qint32(0))));
    };
    const auto zSheet = [](const std::shared_ptr<IAcadBlockReference>& ref) {
        return host::queryInterface<IAcadAttributeReference>(ref->GetAttributes().array().at(0).object());
    };
    // Obtained before the loop starts, so the later write goes through a reference that is older
    // than the loop's own reads of B2.
    auto b2Sheet = zSheet(titleOf(document(app, 1)));

    // A loop reads all of A1, then writes into B2 before reaching it.
    auto docs = app->Documents();
    auto a1 = docs->Item(Variant(qint32(0)))->ModelSpace();
    for (qint32 k = 0; k < a1->Count(); ++k)
        a1->Item(Variant(k))->EntityName();
    // Neither Update() nor a flush follows. The text alone must be enough for the next read of B2,
    // even if the link fetched that drawing ahead while A1 was being read.
    b2Sheet->setTextString(QStringLiteral("S-02 rev A"));
    EXPECT_EQ(zSheet(titleOf(docs->Item(Variant(qint32(1)))))->TextString(), QStringLiteral("S-02 rev A"));
}

TEST_P(HostContract, RefusalsAndFailuresRaiseAtTheirCall)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto docs = app->Documents();

    // An entity that claims to be a block reference but refuses the interface.
    auto a1 = docs->Item(Variant(qint32(0)))->ModelSpace();
    auto refusing = a1->Item(Variant(qint32(4)));
    EXPECT_EQ(refusing->EntityName(), QStringLiteral("AcDbBlockReference"));
    // The name is still answered for this entity; the error belongs to the request for the
    // interface. The next line shows that the entity after it remains readable.
    EXPECT_THROW(host::queryInterface<IAcadBlockReference>(refusing), HostError);
    EXPECT_EQ(a1->Item(Variant(qint32(5)))->EntityName(), QStringLiteral("AcDbMInsertBlock"));

    // An attribute element that is no attribute reference, between two that are.
    auto title = host::queryInterface<IAcadBlockReference>(docs->Item(Variant(qint32(1)))->ModelSpace()->Item(Variant(qint32(0))));
    const Variant attributes = title->GetAttributes();
    EXPECT_EQ(host::queryInterface<IAcadAttributeReference>(attributes.array().at(0).object())->TagString(),
              QStringLiteral("ZSHEET"));
    // GetAttributes succeeds and the array keeps its three places. Only the element at index 1
    // raises, so a caller can pass over it and still read ZDATE at 2.
    EXPECT_THROW(host::queryInterface<IAcadAttributeReference>(attributes.array().at(1).object()), HostError);
    EXPECT_EQ(host::queryInterface<IAcadAttributeReference>(attributes.array().at(2).object())->TagString(),
              QStringLiteral("ZDATE"));

    // A variable that fails, among others that do not.
    auto c3 = docs->Item(Variant(qint32(2)));
    EXPECT_EQ(c3->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("C3.dxf"));
    EXPECT_THROW(c3->GetVariable(QStringLiteral("LIMMAX")), HostError);
    EXPECT_EQ(c3->GetVariable(QStringLiteral("LIMMIN")), Variant::point(-10.0, -20.0));
    EXPECT_EQ(c3->ModelSpace()->Count(), 1);
}

TEST_P(HostContract, PlotConfigurationsAddItemAndSettings)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto doc = app->ActiveDocument();
    auto configs = doc->PlotConfigurations();
    EXPECT_EQ(configs->Count(), 0);
    auto added = configs->Add(QStringLiteral("TarnwickA3"), Variant(qint32(1)));
    ASSERT_EQ(configs->Count(), 1);
    // A second reference to the configuration that Add returned. What is set through this one must
    // be seen through added, so the two may not hold separate copies.
    auto config = configs->Item(Variant(qint32(0)));
    config->RefreshPlotDeviceInfo();
    config->setConfigName(QStringLiteral("PDF"));
    EXPECT_EQ(added->ConfigName(), QStringLiteral("PDF"));
    config->setCanonicalMediaName(QStringLiteral("A3"));
    config->setStyleSheet(QStringLiteral("monochrome.ctb"));
    config->setPlotType(1);
    config->setCenterPlot(true);
    config->setUseStandardScale(false);
    config->SetCustomScale(1.0, 100.0);
    // A zero on the paper side is refused. The call must store nothing: the denominator is
    // expected to be 100 further down, not the 1 passed here.
    EXPECT_THROW(config->SetCustomScale(0.0, 1.0), HostError);

    const std::vector<QString> tables = textsOf(config->GetPlotStyleTableNames());
    EXPECT_NE(std::find(tables.begin(), tables.end(), QStringLiteral("monochrome.ctb")), tables.end());
    EXPECT_EQ(doc->Plot()->PlotToDevice(Variant(QStringLiteral("PDF"))), Variant(true));

    const QJsonObject state = m_backend->state();
    const QJsonObject c = state[u"documents"][2][u"plotConfigurations"][0].toObject();
    EXPECT_EQ(c[u"name"].toString(), QStringLiteral("TarnwickA3"));
    EXPECT_EQ(c[u"modelType"].toInt(), 1);
    EXPECT_EQ(c[u"configName"].toString(), QStringLiteral("PDF"));
    EXPECT_EQ(c[u"canonicalMediaName"].toString(), QStringLiteral("A3"));
    EXPECT_EQ(c[u"styleSheet"].toString(), QStringLiteral("monochrome.ctb"));
    EXPECT_EQ(c[u"plotType"].toInt(), 1);
    EXPECT_TRUE(c[u"centerPlot"].toBool());
    EXPECT_FALSE(c[u"useStandardScale"].toBool());
    EXPECT_EQ(c[u"scaleDenominator"].toDouble(), 100.0);
    EXPECT_EQ(c[u"deviceRefreshes"].toInt(), 1);
    EXPECT_EQ(state[u"plots"][0][u"configName"].toString(), QStringLiteral("PDF"));
}

// The host's devices, and the papers of whichever device the configuration
// names now: the plot folder's "PDF" writer has papers, a device the host
// does not have has none.
TEST_P(HostContract, PlotDevicesAndThePapersOfTheConfiguredDevice)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto config = app->ActiveDocument()->PlotConfigurations()->Add(QStringLiteral("TEST"), Variant(qint32(0)));

    const std::vector<QString> devices = textsOf(config->GetPlotDeviceNames());
    EXPECT_NE(std::find(devices.begin(), devices.end(), QStringLiteral("PDF")), devices.end());

    config->setConfigName(QStringLiteral("PDF"));
    const std::vector<QString> pdfPapers = textsOf(config->GetCanonicalMediaNames());
    // Stops the test if the list is too short, since the first paper is read by index on the next
    // line.
    ASSERT_GE(pdfPapers.size(), 2u);
    EXPECT_EQ(pdfPapers[0], QStringLiteral("A4"));
    EXPECT_NE(std::find(pdfPapers.begin(), pdfPapers.end(), QStringLiteral("A3")), pdfPapers.end());

    config->setConfigName(QStringLiteral("Nosuch"));
    // An unknown device name is accepted by the setter and gives an empty list instead of an
    // error. Going back to PDF must give the same papers in the same order, so the list may not
    // stick to the device asked about before.
    EXPECT_TRUE(textsOf(config->GetCanonicalMediaNames()).empty());
    config->setConfigName(QStringLiteral("PDF"));
    EXPECT_EQ(textsOf(config->GetCanonicalMediaNames()), pdfPapers);
    EXPECT_EQ(config->ConfigName(), QStringLiteral("PDF")) << "asking changes nothing";
}

TEST_P(HostContract, SendCommandIsLogged)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto b2 = document(app, 1);
    // The texts hold quotes, an empty line, Japanese characters and trailing newlines, and must
    // arrive character for character. The newlines are part of the command and may not be trimmed.
    const QString commands[] = {QStringLiteral("(load \"C:/lisp/plot.lsp\")\n"), QStringLiteral("_QSAVE\n"),
                                QStringLiteral("-PLOT\nY\n\nモノクロ\n")};
    for (const QString& c : commands)
        b2->SendCommand(c);
    const QJsonObject state = m_backend->state();
    const QJsonArray log = state[u"commands"].toArray();
    ASSERT_EQ(log.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i][u"text"].toString(), commands[i]);
        EXPECT_EQ(log[i][u"documentId"], state[u"documents"][1][u"id"]);
    }
}

TEST_P(HostContract, ZoomWindowOnTheActiveDrawing)
{
    auto app = serve();
    ASSERT_TRUE(app);
    app->ZoomWindow(Variant::point(-10, -20), Variant::point(297, 210));
    EXPECT_THROW(app->ZoomWindow(Variant(QStringLiteral("no point")), Variant::point(1, 1)), HostError);
    const QJsonObject state = m_backend->state();
    const QJsonArray zooms = state[u"zooms"].toArray();
    // Of the two calls only the valid one is logged; the corner that was no point is refused
    // before it leaves a trace.
    ASSERT_EQ(zooms.size(), 1);
    EXPECT_EQ(zooms[0][u"documentId"], state[u"documents"][2][u"id"]);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between the macro's arguments.
    EXPECT_EQ(zooms[0][u"lowerLeft"].toArray(), (QJsonArray{-10.0, -20.0}));
    EXPECT_EQ(zooms[0][u"upperRight"].toArray(), (QJsonArray{297.0, 210.0}));
}

TEST_P(HostContract, ActiveDocumentWriteAndReadBack)
{
    auto app = serve();
    ASSERT_TRUE(app);
    app->setActiveDocument(document(app, 0));
    EXPECT_EQ(app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("A1.dxf"));
    EXPECT_EQ(m_backend->state()[u"activeIndex"].toInt(), 0);
    document(app, 1)->Activate();
    EXPECT_EQ(app->ActiveDocument()->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("B2.dxf"));
    EXPECT_THROW(app->setActiveDocument(nullptr), HostError);
    // The null document was refused, so B2, made active by Activate() just before, must still be
    // the active drawing.
    EXPECT_EQ(m_backend->state()[u"activeIndex"].toInt(), 1);
}

TEST_P(HostContract, IndexOutOfRangeRaises)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto docs = app->Documents();
    auto space = document(app, 0)->ModelSpace();
    auto configs = document(app, 0)->PlotConfigurations();
    // The wrong indexes sit right at the edges: three drawings have 0 to 2, so 3 is the first one
    // past the end, and model space is asked for its own count. A text that is no number raises
    // too, while "1" is accepted elsewhere.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Documents.Item(3)", [&] { docs->Item(Variant(qint32(3))); }},
        {"Documents.Item(-1)", [&] { docs->Item(Variant(qint32(-1))); }},
        {"Documents.Item(\"x\")", [&] { docs->Item(Variant(QStringLiteral("x"))); }},
        {"ModelSpace.Item(Count)", [&] { space->Item(Variant(space->Count())); }},
        {"ModelSpace.Item(-1)", [&] { space->Item(Variant(qint32(-1))); }},
        {"PlotConfigurations.Item(0) of none", [&] { configs->Item(Variant(qint32(0))); }},
    };
    for (const auto& [what, call] : calls)
        EXPECT_THROW(call(), HostError) << what;
    EXPECT_EQ(docs->Count(), 3); // the session goes on
    EXPECT_EQ(space->Item(Variant(qint32(6)))->EntityName(), QStringLiteral("AcDbLine"));
}

TEST_P(HostContract, ClosedDrawingRaisesAtTheNextCall)
{
    auto app = serve();
    ASSERT_TRUE(app);
    auto b2 = document(app, 1);
    m_backend->closeDrawing(2);
    EXPECT_THROW(b2->SendCommand(QStringLiteral("_REGEN\n")), HostError);
    EXPECT_THROW(b2->Regen(1), HostError);
    // The list closes up after the closing: C3 moves from index 2 to index 1, while the reference
    // held in b2 goes on meaning the closed drawing and raises.
    EXPECT_EQ(app->Documents()->Count(), 2);
    EXPECT_EQ(document(app, 1)->GetVariable(QStringLiteral("DWGNAME")).toText(), QStringLiteral("C3.dxf"));
}

TEST_P(HostContract, HostGoneRaisesConnectionLostAtTheNextCall)
{
    auto app = serve();
    ASSERT_TRUE(app);
    // Both objects are fetched while the host is alive, so what raises afterwards is the call
    // under test and not the lookup before it.
    auto docs = app->Documents();
    auto doc = docs->Item(Variant(qint32(0)));
    m_backend->killHost();
    // Lost, not timed out: the link learns of it at once.
    const auto expectLost = [](const std::function<void()>& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " did not raise";
        } catch (const HostError& e) {
            // A HostError alone is not enough; the text must say that the connection was lost, so
            // a timeout or a refusal fails the check.
            EXPECT_TRUE(e.message().contains(QStringLiteral("接続が失われました"))) << what << ": "
                                                                                   << e.message().toStdString();
        }
    };
    // The three calls start from a drawing, the collection and the application. The loss has to be
    // reported again on each of them, not just on the first call that notices it.
    expectLost([&] { doc->SendCommand(QStringLiteral("_QSAVE\n")); }, "SendCommand");
    expectLost([&] { docs->Count(); }, "Documents.Count");
    expectLost([&] { app->ActiveDocument(); }, "ActiveDocument");
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostContract, ::testing::Values(BackendKind::InProcess, BackendKind::DBus),
                         [](const ::testing::TestParamInfo<BackendKind>& info) {
                             // The names end up in the test names, such as
                             // Hosts/HostContract.AttachOutcomes/DBus. GoogleTest requires them to
                             // be unique and made of letters, digits and underscores.
                             return info.param == BackendKind::InProcess ? "InProcess" : "DBus";
                         });

} // namespace
