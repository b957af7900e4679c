// Saving drawings back to DXF. Values written in the model reach the file
// encoded as it requires; ezdxf (an independent reader) reads every value
// back, and a line by line comparison shows nothing else changed.

#include "dxfload.h"
#include "dxfreader.h"
#include "dxfsave.h"
#include "dxftext.h"
#include "dxfwriter.h"

#include "cadhost/model/builder.h"
#include "config/safefile.h"
#include "host/hosterror.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file. The refusal test relies
// on this for a drawing that has no file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// [[[tag, text], ...] per model space INSERT], as ezdxf reads the file.
QJsonArray ezdxfAttributes(const QString& path)
{
    QProcess python;
    // Runs the reading script in a separate Python process and parses the JSON it prints.
    python.start(QStringLiteral(TARNWICK_DXF_PYTHON), {QStringLiteral(READ_ATTRIBS_SCRIPT), path});
    // A process that does not start also makes waitForFinished return false, so a missing
    // interpreter ends up here as well as a script that fails or takes over a minute.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "ezdxf could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The raw value line of an attribute, as expected.json has it (from ezdxf).
QByteArray rawValue(const QString& file, int insert, const QString& tag)
{
    // Parsed on the first call and kept for the rest of the run.
    static const QJsonObject all = QJsonDocument::fromJson(
        fileBytes(QStringLiteral(TARNWICK_DXF_DRAWINGS "/expected.json"))).object();
    int seen = 0;
    for (const QJsonValue& e : all[file][u"entities"].toArray()) {
        // The counter moves only for INSERT entities, because the type test comes first. With
        // LINE, INSERT, INSERT, insert 1 is the third entity.
        if (e[u"type"] != u"INSERT"_s || seen++ != insert)
            continue;
        for (const QJsonValue& a : e[u"attribs"].toArray())
            if (a[u"tag"].toString() == tag)
                return QByteArray::fromHex(a[u"raw"].toString().toLatin1());
    }
    ADD_FAILURE() << "expected.json lacks " << tag.toStdString();
    return {};
}

// Splits at LF and drops one CR from each line, so values compare alike whichever line ends the
// file has. The line ends themselves therefore need a check of their own, which saveAndCheck does
// by counting CR LF.
QList<QByteArray> linesOf(const QByteArray& data)
{
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// One attribute value to change: apply() puts it in the model, and withWrites() puts it in what
// ezdxf is expected to read.
struct Write
{
    int insert; // the n-th INSERT of model space
    QString tag;
    QString text;
};

// A test drawing with the values to write into it in a single save.
struct SaveCase
{
    const char* file;
    QList<Write> writes;
};

// Writes into the model as TextString does.
void apply(cad::Document& doc, const Write& w)
{
    // Counts INSERTs the same way as rawValue(), so one index means the same entity in the model,
    // in expected.json and in ezdxf's output. Only the text is set; nothing here tells the model
    // that a value changed.
    int seen = 0;
    for (cad::Entity& e : doc.modelSpace) {
        if (!e.isInsert() || seen++ != w.insert)
            continue;
        for (cad::Attribute& a : e.attributes)
            if (a.tag == w.tag) {
                a.text = w.text;
                return;
            }
    }
    ADD_FAILURE() << "no attribute " << w.tag.toStdString();
}

// What ezdxf should read after the writes: what it read before, changed.
QJsonArray withWrites(QJsonArray inserts, const QList<Write>& writes)
{
    // Qt's JSON arrays are values, so the inner array is taken out, changed and put back; changing
    // the copy alone would leave inserts as it was.
    for (const Write& w : writes) {
        QJsonArray attribs = inserts[w.insert].toArray();
        for (qsizetype i = 0; i < attribs.size(); ++i)
            if (attribs[i][0].toString() == w.tag)
                attribs[i] = QJsonArray{w.tag, w.text};
        inserts[w.insert] = attribs;
    }
    return inserts;
}

// Gives each test its own temporary folder and an empty model, so tests can neither see nor spoil
// each other's files or the source drawings.
class SaveFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // A copy of a test drawing, opened in the model.
    std::shared_ptr<cad::Document> open(const char* file)
    {
        // QFile::copy does not overwrite, so an earlier copy is removed first. This lets a loop
        // open the same drawing again in its original state.
        const QString path = m_dir.filePath(QString::fromLatin1(file));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(TARNWICK_DXF_DRAWINGS "/") + QLatin1String(file), path));
        return cad::openDxfDrawing(m_model, path);
    }
    int indexOf(const std::shared_ptr<cad::Document>& doc) const { return m_model.indexOf(doc->id); }

    // Saves, then checks the file with ezdxf and line by line against before.
    void saveAndCheck(const std::shared_ptr<cad::Document>& doc, const QList<Write>& writes,
                      const QList<QByteArray>& oldRawValues)
    {
        // Both the bytes and ezdxf's reading are taken before the save, since the file on disk is
        // replaced by it.
        const QByteArray before = fileBytes(doc->path);
        const QJsonArray readBefore = ezdxfAttributes(doc->path);
        for (const Write& w : writes)
            apply(*doc, w);
        // The writes above touched only the model; this is the step that changes the file.
        ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));

        const QByteArray after = fileBytes(doc->path);
        EXPECT_EQ(fileBytes(cad::backupPathOf(doc->path)), before) << "the .bak is the file as it was";
        EXPECT_EQ(ezdxfAttributes(doc->path), withWrites(readBefore, writes));
        // Only the value lines of the changed attributes differ.
        const QList<QByteArray> oldLines = linesOf(before);
        const QList<QByteArray> newLines = linesOf(after);
        // Lines are compared by index, which means something only while no line is added or
        // removed.
        ASSERT_EQ(oldLines.size(), newLines.size());
        // The old lines are collected, not the new ones, to be matched with the raw values that
        // were meant to change. A write that left its line the same would be missing here, so test
        // values must differ from what the file holds.
        QList<QByteArray> differing;
        for (qsizetype i = 0; i < oldLines.size(); ++i)
            if (oldLines[i] != newLines[i])
                differing << oldLines[i];
        QList<QByteArray> expected = oldRawValues;
        // Writes are listed in any order while differing lines come in file order, so both lists
        // are sorted before they are compared.
        std::sort(differing.begin(), differing.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(differing, expected);
        EXPECT_EQ(before.count("\r\n"), after.count("\r\n")) << "line ends stay";
        // A temporary file of the save would show up here under another ending.
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
        for (const QString& name : left)
            EXPECT_TRUE(name.endsWith(u".dxf") || name.endsWith(u".bak")) << "left behind: " << name.toStdString();
    }

    // Declared before the model so that the folder is removed only after the model is destroyed.
    QTemporaryDir m_dir;
    cad::HostModel m_model;
};

TEST_F(SaveFixture, ChangedValuesAreWrittenInTheFilesEncodingAndNothingElse)
{
    const QString backslash = u"C:\\U+0041\\x"_s; // reads as an escape unless written as one
    const SaveCase cases[] = {
        {"ezdxf_r12.dxf", // R12, CP1252
         {{0, u"ZTITLE"_s, u"Fassade € Nord"_s}, {0, u"ZDRAWN"_s, u"図面 Zoë"_s}, {0, u"ZSHEET"_s, backslash},
          {0, u"ZITEM9"_s, QString()}}},
        {"cp932_r2000.dxf", // R2000, CP932: a trail byte 0x5C, characters it lacks
         {{0, u"ZTITLE"_s, u"配置図 改訂 ソ表"_s}, {0, u"ZDRAWN"_s, u"Ωβ ①"_s}, {1, u"ZTITLE"_s, u"価格 €6 ½"_s},
          {1, u"ZSHEET"_s, u"11"_s}}},
        {"titles_r2018.dxf", // R2018, UTF-8
         {{0, u"ZTITLE"_s, u"断面図 B-B 😀"_s}, {0, u"ZDATE"_s, QString()}, {0, u"ZSHEET"_s, backslash}}},
        {"r12_by_hand.dxf", // CR LF, padded group codes, escapes
         {{0, u"ZTITLE"_s, u"Café"_s}, {0, u"ZSHEET"_s, u"図面 No.8 ﾃ"_s}}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto doc = open(c.file);
        // The old values come from expected.json, not from the model, so the comparison does not
        // depend on the decoder used to open the drawing.
        QList<QByteArray> oldRaw;
        for (const Write& w : c.writes)
            oldRaw << rawValue(QLatin1String(c.file), w.insert, w.tag);
        saveAndCheck(doc, c.writes, oldRaw);
    }
}

// Nothing is reloaded between the saves. The longer title shifts all bytes after it, so the second
// save succeeds only if the positions known from reading the file were brought up to date by the
// first. The old line expected the second time is therefore the encoded text of the first write.
TEST_F(SaveFixture, ASecondSaveFindsTheValuesWhereTheFirstPutThem)
{
    auto doc = open("cp932_r2000.dxf");
    const QString longer = u"配置図 (長い名前に変わりました)"_s;
    saveAndCheck(doc, {{0, u"ZTITLE"_s, longer}}, {rawValue(u"cp932_r2000.dxf"_s, 0, u"ZTITLE"_s)});
    // One value written by the first save, one that it moved.
    saveAndCheck(doc, {{0, u"ZTITLE"_s, u"短"_s}, {1, u"ZTITLE"_s, u"価格 ¥5"_s}},
                 {dxfEncodeText(longer, u"CP932"_s, doc->path), rawValue(u"cp932_r2000.dxf"_s, 1, u"ZTITLE"_s)});
}

// Opens or makes every document first and then tries each save in turn. Each must throw, and where
// a file can be checked it must keep its bytes and gain no .bak.
TEST_F(SaveFixture, RefusedSavesLeaveTheFileAsItWas)
{
    auto byHand = open("r12_by_hand.dxf");
    auto changed = open("ezdxf_r12.dxf");
    // The expected bytes are put together before the file is touched, so they do not come from
    // reading back the result.
    const QByteArray foreign = fileBytes(changed->path) + "999\nchanged by someone else\n";
    {
        // The block closes the file, so the appended lines are on disk before the save looks at
        // it.
        QFile file(changed->path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("999\nchanged by someone else\n");
    }
    // Added to the model directly under a path where no file was ever made.
    auto generated = m_model.addDocument(m_dir.filePath(u"made-up.dxf"_s));
    const QByteArray byHandBytes = fileBytes(byHand->path);
    // Reading a FIFO where the file was would wait for a writer forever
    // (Windows: a folder put in its place).
    auto fifo = open("cp932_r2000.dxf");
    ASSERT_TRUE(QFile::remove(fifo->path));
#ifdef _WIN32
    ASSERT_TRUE(QDir().mkdir(fifo->path));
#else
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo->path).constData(), 0600), 0);
#endif

    // An empty file skips the checks on disk: the FIFO must not be opened for reading, and a
    // missing drawing has no path. The empty unchanged of the drawing without a file matches
    // because fileBytes() returns nothing for it.
    struct Refusal
    {
        const char* what;
        std::function<void()> prepare;
        int index;
        QString file;
        QByteArray unchanged;
    };
    // The indices are worked out here, after all documents were added. Four are open, so index 7
    // names none.
    const Refusal cases[] = {
        {"an attribute without a value line", [&] { apply(*byHand, {0, u"ZNOTE"_s, u"new"_s}); },
         indexOf(byHand), byHand->path, byHandBytes},
        {"a file changed since it was read", [&] { apply(*changed, {0, u"ZTITLE"_s, u"new"_s}); },
         indexOf(changed), changed->path, foreign},
        {"a drawing without a file", [] {}, indexOf(generated), generated->path, QByteArray()},
        {"a file replaced by a FIFO", [&] { apply(*fifo, {0, u"ZTITLE"_s, u"new"_s}); }, indexOf(fifo), QString(),
         QByteArray()},
        {"no such drawing", [] {}, 7, QString(), QByteArray()},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Run just before its own save, so each model change is made only when its case is
        // reached.
        c.prepare();
        EXPECT_THROW(cad::saveDrawing(m_model, c.index), host::HostError);
        if (!c.file.isEmpty()) {
            EXPECT_EQ(fileBytes(c.file), c.unchanged);
            EXPECT_FALSE(QFile::exists(cad::backupPathOf(c.file)));
        }
    }
}

TEST(DxfEncodeText, AsTheFileRequires)
{
    struct Case
    {
        QString text;
        const char* encoding;
        QByteArray bytes;
    };
    // Characters the encoding has become its bytes; others become \U+ with four hex digits for
    // each UTF-16 unit, so 😀 takes two (D83D, DE00). In CP932 the second byte of ソ is 5C, the code
    // of a backslash, and must stay as it is. A typed backslash is escaped as \U+005C only where
    // four hex digits after \U+ would make it read as an escape; \U+12 is too short and is kept.
    const Case cases[] = {
        {u"Café €"_s, "CP1252", "Caf\xE9 \x80"},
        {u"図 A"_s, "CP1252", "\\U+56F3 A"},
        {u"ソ表"_s, "CP932", "\x83\x5C\x95\x5C"},
        {u"€"_s, "CP932", "\\U+20AC"},
        {u"😀"_s, "CP932", "\\U+D83D\\U+DE00"},
        {u"😀"_s, "UTF-8", "\xF0\x9F\x98\x80"},
        {u"a\\U+0041 \\U+00e9"_s, "UTF-8", "a\\U+005CU+0041 \\U+005CU+00e9"},
        {u"a\\b \\U+12 \\"_s, "CP1252", "a\\b \\U+12 \\"},
        {QString(), "CP932", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + c.encoding);
        EXPECT_EQ(dxfEncodeText(c.text, QLatin1String(c.encoding), u"f.dxf"_s), c.bytes);
    }
    // DXF keeps a value on one line, so a line break inside it would shift every group after it.
    // Such text is refused, as is a NUL.
    for (const QString& broken : {u"a\nb"_s, u"a\rb"_s, u"a"_s + QChar(u'\0')})
        EXPECT_THROW(dxfEncodeText(broken, u"UTF-8"_s, u"f.dxf"_s), DxfError);
}

// Takes the same texts through encodings that lack different characters, so each is written partly
// as bytes and partly as escapes. Lookalikes such as ～ and 〜 must come back as the characters they
// were, not folded into one.
TEST(DxfEncodeText, ReadsBackAsWritten)
{
    const QString texts[] = {u"Ωβ ① ～ 〜 ﾃｽﾄ ¥ \\U+0041 😀"_s, u"Zoë € \\"_s};
    for (const char* encoding : {"CP932", "CP1252", "CP1251", "UTF-8"})
        for (const QString& text : texts) {
            // A new decoder for each text keeps one round from affecting the next.
            DxfTextDecoder decoder{QLatin1String(encoding)};
            const QByteArray bytes = dxfEncodeText(text, QLatin1String(encoding), u"f.dxf"_s);
            EXPECT_EQ(decoder.decode(std::string_view(bytes.constData(), size_t(bytes.size()))), text) << encoding;
        }
}

} // namespace

namespace {

#ifndef _WIN32 // POSIX permission bits: Linux only
// Permission bits with setuid, setgid and sticky, or 0 if the file cannot be read by stat. Links
// are followed.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

#endif

// Hidden and system entries are listed too, so that a leftover temporary file with a leading dot
// is seen. Sorting by name lets two listings be compared directly.
QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

#ifndef _WIN32 // POSIX permission bits: Linux only
TEST_F(SaveFixture, TheBakTakesTheDrawingsPermissionBits)
{
    // The old .bak is always 0644, so the modes cover a drawing that is stricter than its old
    // .bak, one equal to it and one that is wider.
    for (const mode_t mode : {0600, 0640, 0644, 0660}) {
        SCOPED_TRACE(mode);
        auto doc = open("ezdxf_r12.dxf");
        ASSERT_EQ(::chmod(QFile::encodeName(doc->path).constData(), mode), 0);
        // A .bak left by someone else may be open to all; the new one is not.
        const QString backup = cad::backupPathOf(doc->path);
        QFile::remove(backup);
        QFile old(backup);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        // Set explicitly because the mode of a newly created file depends on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0644), 0);
        apply(*doc, {0, u"ZTITLE"_s, u"mode"_s});
        ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));
        EXPECT_EQ(modeOf(backup), mode);
        EXPECT_EQ(modeOf(doc->path), mode);
        // The next round copies and opens the same path again, so this document is closed first.
        m_model.closeDocument(indexOf(doc));
    }
}
#endif

// A save that fails once its .bak is written puts the .bak that was there
// back (or removes the new one), so both files are as they were.
TEST_F(SaveFixture, AWriteThatFailsLeavesTheDrawingAndItsBakAsTheyWere)
{
    using safefile::Stage;
    // Names one point of the save that is made to fail, and whether a .bak existed beforehand.
    struct Case
    {
        const char* what;
        Stage stage;
        bool atBak; // the .bak's write fails, else the drawing's
        bool bakBefore;
    };
    const Case cases[] = {
        {"the drawing's rename", Stage::Rename, false, true},
        {"the drawing's rename, no .bak before", Stage::Rename, false, false},
        {"the drawing's sync", Stage::Sync, false, true},
        {"the drawing's write", Stage::Write, false, true},
        {"the drawing's temporary file", Stage::Open, false, true},
        {"the .bak's write", Stage::Write, true, true},
        {"the .bak's rename, no .bak before", Stage::Rename, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = open("cp932_r2000.dxf");
        const QString backup = cad::backupPathOf(doc->path);
        // The successful save at the end of each round leaves a .bak, so the next round starts by
        // removing it.
        QFile::remove(backup);
        if (c.bakBefore) {
            QFile bak(backup);
            ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
            bak.write("the previous backup\n");
        }
        const QByteArray before = fileBytes(doc->path);
        // Taken after the old .bak is set up, so the listing after the failure must match it name
        // for name.
        const QStringList filesBefore = filesIn(m_dir.path());
        apply(*doc, {0, u"ZTITLE"_s, u"失敗する保存"_s});
        // The hook returns an errno value to make a stage fail, or 0 to let it go on. It fires
        // only when the stage matches and the path is the .bak exactly if atBak is set; with atBak
        // false, the same stage of the .bak passes and the drawing's fails.
        safefile::setFaultForTests([&](Stage stage, const QString& path) {
            return stage == c.stage && (path == backup) == c.atBak ? ENOSPC : 0;
        });
        // Caught by hand rather than with EXPECT_THROW because the message matters too: the
        // system's reason must reach the user.
        try {
            cad::saveDrawing(m_model, indexOf(doc));
            ADD_FAILURE() << "saved";
        } catch (const host::HostError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << e.message().toStdString();
        }
        // Cleared before the save below, which has to succeed. The hook also refers to locals of
        // this round and must not outlive them.
        safefile::setFaultForTests(nullptr);
        EXPECT_EQ(fileBytes(doc->path), before);
        EXPECT_EQ(QFile::exists(backup), c.bakBefore);
        if (c.bakBefore) {
            EXPECT_EQ(fileBytes(backup), "the previous backup\n");
        }
        EXPECT_EQ(filesIn(m_dir.path()), filesBefore) << "nothing left behind";
        // The value still waits to be saved.
        ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));
        // The .bak now holds the drawing as it was before the failed attempt, so that attempt
        // neither lost the pending value nor altered what the next save starts from.
        EXPECT_EQ(fileBytes(backup), before);
        m_model.closeDocument(indexOf(doc));
    }
}

TEST_F(SaveFixture, ACancelledSaveChangesNoFile)
{
    using safefile::Stage;
    // Picks the moment at which the cancel flag is raised.
    struct Case
    {
        const char* what;
        bool atStart; // cancelled before the save starts
        bool atBak;   // else once the .bak is written, or once the new drawing is
    };
    for (const Case& c : {Case{"before it starts", true, false}, Case{"once the .bak is written", false, true},
                          Case{"once the new drawing is written whole", false, false}}) {
        SCOPED_TRACE(c.what);
        auto doc = open("titles_r2018.dxf");
        const QString backup = cad::backupPathOf(doc->path);
        QFile::remove(backup);
        {
            QFile bak(backup);
            ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
            bak.write("the previous backup\n");
        }
        const QByteArray before = fileBytes(doc->path);
        const QStringList filesBefore = filesIn(m_dir.path());
        apply(*doc, {0, u"ZTITLE"_s, u"中止"_s});
        // Already true in the first case, so there the save is cancelled before it begins.
        std::atomic<bool> cancel{c.atStart};
        // Injects no failure, as it returns 0 throughout; it only raises the flag when the chosen
        // file reaches its rename. The save has to notice the flag by itself afterwards and undo
        // what it has done so far.
        safefile::setFaultForTests([&](Stage stage, const QString& path) {
            if (stage == Stage::Rename && (path == backup) == c.atBak)
                cancel = true; // the host quits as the file is renamed into place
            return 0;
        });
        // The save is run in its separate steps because the cancel flag is handed to writeSave. As
        // that throws, there is no result to pass to settleSave.
        const cad::PreparedSave save = cad::prepareSave(m_model, indexOf(doc));
        EXPECT_THROW(cad::writeSave(save, &cancel), host::HostError);
        safefile::setFaultForTests(nullptr);
        EXPECT_EQ(fileBytes(doc->path), before);
        // In the later cases the new .bak had already reached its rename, so finding the old text
        // here means it was put back.
        EXPECT_EQ(fileBytes(backup), "the previous backup\n");
        EXPECT_EQ(filesIn(m_dir.path()), filesBefore);
        m_model.closeDocument(indexOf(doc));
    }
}

// The .bak path is a link to another open drawing. Writing through it would overwrite that
// drawing, and renaming over it would destroy the link, so the save is refused and both drawings
// and the link are checked.
TEST_F(SaveFixture, ABakThatLeadsToAnotherDrawingIsNotReplaced)
{
    auto other = open("r12_by_hand.dxf");
    auto doc = open("titles_r2018.dxf");
    const QByteArray otherBytes = fileBytes(other->path);
    const QByteArray docBytes = fileBytes(doc->path);
    const QString backup = cad::backupPathOf(doc->path);
    ASSERT_TRUE(QFile::link(other->path, backup));
    apply(*doc, {0, u"ZTITLE"_s, u"新しい題"_s});
    try {
        cad::saveDrawing(m_model, indexOf(doc));
        ADD_FAILURE() << "saved over the link";
    } catch (const host::HostError& e) {
        // The message names the drawing, the .bak path and the link's target, in that order.
        EXPECT_EQ(e.message(), u"%1 に保存できません: %2: 図面 %3 へのリンクです"_s.arg(doc->path, backup, other->path));
    }
    EXPECT_EQ(fileBytes(other->path), otherBytes);
    EXPECT_EQ(fileBytes(doc->path), docBytes);
    EXPECT_TRUE(QFileInfo(backup).isSymLink());
}

TEST_F(SaveFixture, ADrawingOpenedThroughALinkIsSavedWhereTheLinkPoints)
{
    // The real file gets a folder of its own, so whatever the save leaves beside the target can be
    // told from what it leaves beside the link.
    const QString real = m_dir.filePath(u"real"_s);
    ASSERT_TRUE(QDir().mkpath(real));
    const QString target = real + u"/titles_r2018.dxf"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARNWICK_DXF_DRAWINGS "/titles_r2018.dxf"), target));
    const QString link = m_dir.filePath(u"linked.dxf"_s);
    ASSERT_TRUE(QFile::link(target, link));
    // Opened directly, since the fixture's open() would make a plain copy instead of going through
    // the link.
    auto doc = cad::openDxfDrawing(m_model, link);
    const QByteArray before = fileBytes(target);
    apply(*doc, {0, u"ZTITLE"_s, u"リンク先"_s});
    ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));
    // A rename onto the path that was opened would have replaced the link with an ordinary file
    // and left the target old.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(fileBytes(cad::backupPathOf(link)), before);
    EXPECT_EQ(ezdxfAttributes(target)[0].toArray().contains(QJsonArray{u"ZTITLE"_s, u"リンク先"_s}), true);
    // Neither the .bak nor a temporary file may stay in the target's folder.
    EXPECT_EQ(filesIn(real), QStringList{u"titles_r2018.dxf"_s});
}

#ifndef _WIN32 // POSIX owners: Linux only
TEST_F(SaveFixture, TheSavedDrawingKeepsItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    auto doc = open("ezdxf_r12.dxf");
    // Any owner other than root will do: a file newly made by this process would belong to root,
    // so the ids survive only if the save carries them over.
    ASSERT_EQ(::chown(QFile::encodeName(doc->path).constData(), 65534, 65534), 0);
    apply(*doc, {0, u"ZTITLE"_s, u"owner"_s});
    ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(doc->path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}
#endif

// A save writes the values as they were when it started; one written while
// it runs is left for the next save, not lost and not taken as saved.
TEST_F(SaveFixture, AValueWrittenWhileASaveRunsWaitsForTheNextSave)
{
    auto doc = open("cp932_r2000.dxf");
    apply(*doc, {0, u"ZTITLE"_s, u"保存の時の値"_s});
    apply(*doc, {1, u"ZTITLE"_s, u"二つ目"_s});
    // The values to write are fixed here; later changes to the model do not reach this save.
    const cad::PreparedSave save = cad::prepareSave(m_model, indexOf(doc));
    apply(*doc, {0, u"ZTITLE"_s, u"保存の後の値 (より長い)"_s}); // while the file is written
    const cad::WrittenSave written = cad::writeSave(save);
    // Brings the model in line with what was written. The first title has changed again since
    // prepareSave, so it must still count as unsaved afterwards, while the second is done.
    cad::settleSave(m_model, save, written);

    const QJsonArray saved = ezdxfAttributes(doc->path);
    // A missing title gives an empty string, which fails the comparisons below.
    const auto titleOf = [](const QJsonArray& inserts, int insert) {
        for (const QJsonValue& a : inserts[insert].toArray())
            if (a[0].toString() == u"ZTITLE")
                return a[1].toString();
        return QString();
    };
    EXPECT_EQ(titleOf(saved, 0), u"保存の時の値"_s);
    EXPECT_EQ(titleOf(saved, 1), u"二つ目"_s);

    // The drawing is not read again, so this save depends on what settleSave recorded. It must
    // write the newer, longer title and leave the second one, which comes later and is moved by
    // it, intact.
    ASSERT_NO_THROW(cad::saveDrawing(m_model, indexOf(doc)));
    const QJsonArray again = ezdxfAttributes(doc->path);
    EXPECT_EQ(titleOf(again, 0), u"保存の後の値 (より長い)"_s);
    EXPECT_EQ(titleOf(again, 1), u"二つ目"_s);
}

} // namespace
