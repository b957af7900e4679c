// What a write may replace: new files and regular files that hold no
// drawing, nothing that is, names, starts as or leads to a drawing.

#include "../common/qtprinters.h"
#include "config/safefile.h"
#include "config/writeguard.h"
#include "fsobjects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The file closes on return, so its bytes are on disk before a check reads them. A failed ASSERT
// leaves only this helper and the calling test goes on, but it is still marked as failed.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The smallest whole drawing used here. Its start is what gives it away: group code 0, here with
// leading spaces, and then SECTION.
const QByteArray kDxf = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";

// One row of the table below. The target is made when its row runs, not when the table is built,
// because the folder does not exist until then.
struct Target
{
    // More than a label: the loop searches it for "pipe", "a link" and "linked" to decide whether
    // the row can run on this system. A new row that needs a pipe or a symbolic link must have one
    // of these words in its name, and other rows must avoid them.
    const char* name;
    // Makes the target in dir, next to the open drawing dir/A-101.dxf; returns the path to check.
    std::function<QString(const QString& dir)> make;
    // nullopt: the write may go ahead; %1 in the subject: the folder
    std::optional<writeguard::Refusal> refusal;
};

using R = writeguard::Refusal;

QString made(const QString& dir, const char* name, const QByteArray& bytes)
{
    put(dir + u'/' + QLatin1String(name), bytes);
    return dir + u'/' + QLatin1String(name);
}

// The file led to comes first and the link's own name second. The file need not exist, which is
// how the dangling link is made. A failure to make the link is not reported here, because the loop
// skips rows that need links where none can be made.
QString linked(const QString& dir, const char* to, const char* name)
{
    fsobjects::makeSymlink(dir + u'/' + QLatin1String(to), dir + u'/' + QLatin1String(name));
    return dir + u'/' + QLatin1String(name);
}

// The rows share one folder and run in order, and some build on earlier ones: the link to a hard
// link needs same.pdf, the link to a DXF without its name needs a.pdf, and the link to a pipe
// needs pipe.pdf. Moving such a row ahead of the one it uses would leave it a link to nothing.
// Where several reasons apply, the rows also fix which is reported: a symbolic link to the open
// drawing is refused as DrawingFile, not as OpenDrawing.
TEST(WriteGuard, RefusesEveryFileThatIsOrLeadsToADrawing)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    // A refusal holds the reason, then its subject such as a path or suffix, then whether the path
    // was a symbolic link. Drawing names are matched without regard to case, but the suffix is
    // reported as it was written. The allowed rows show what is not enough: the word SECTION must
    // stand on its own line right after the group code 0, so "0 SECTION" or a table with tabs
    // passes.
    const Target cases[] = {
        {"a new file", [](const QString& d) { return d + QStringLiteral("/set.pdf"); }, {}},
        {"an old plot", [](const QString& d) { return made(d, "old.pdf", "%PDF-1.4\n"); }, {}},
        {"a text that mentions SECTION", [](const QString& d) { return made(d, "notes.txt", "0 SECTION\nhello\n"); }, {}},
        {"a table", [](const QString& d) { return made(d, "t.tsv", "999\tx\n0\tSECTION\n"); }, {}},
        {"an empty file", [](const QString& d) { return made(d, "empty.pdf", ""); }, {}},
        {"the open drawing", [](const QString& d) { return d + QStringLiteral("/A-101.dxf"); },
         R{R::DrawingName, QStringLiteral(".dxf")}},
        {"a new .DWG", [](const QString& d) { return d + QStringLiteral("/x.DWG"); }, R{R::DrawingName, QStringLiteral(".DWG")}},
        {"a new .dwt", [](const QString& d) { return d + QStringLiteral("/x.dwt"); }, R{R::DrawingName, QStringLiteral(".dwt")}},
        {"a new .Dxb", [](const QString& d) { return d + QStringLiteral("/x.Dxb"); }, R{R::DrawingName, QStringLiteral(".Dxb")}},
        {"a new .bAk", [](const QString& d) { return d + QStringLiteral("/x.bAk"); }, R{R::DrawingName, QStringLiteral(".bAk")}},
        {"a DXF as .pdf", [](const QString& d) { return made(d, "a.pdf", kDxf); }, R{R::HoldsDrawing}},
        {"a DXF after a byte order mark and comments, CRLF",
         [bom](const QString& d) { return made(d, "b.pdf", bom + "999\r\nmade by hand\r\n999\r\n\r\n  0\r\nSECTION\r\n"); },
         R{R::HoldsDrawing}},
        {"a DXF with spaces and tabs around its groups",
         [](const QString& d) { return made(d, "c.png", "\n \t0 \t\n\tSECTION  \n"); },
         R{R::HoldsDrawing}},
        {"a DXF after 64 KiB of comments",
         [](const QString& d) {
             QByteArray bytes;
             // Each pass adds 46 bytes, so the loop ends at 70012, past the 65536 bytes of 64 KiB.
             // A check that read just the first 64 KiB would meet nothing but comments and miss
             // the SECTION that follows.
             while (bytes.size() < 70000)
                 bytes += "999\nsome words of a long comment that goes on\n";
             return made(d, "long.tsv", bytes + kDxf);
         },
         R{R::HoldsDrawing}},
        {"a binary DXF",
         [](const QString& d) { return made(d, "bin.pdf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\0\0"); },
         R{R::HoldsDrawing}},
        {"a DWG", [](const QString& d) { return made(d, "old.png", QByteArray("AC1032\0\0\0\0", 10)); },
         R{R::HoldsDrawing}},
        {"a link to the drawing", [](const QString& d) { return linked(d, "A-101.dxf", "set.pdf"); },
         R{R::DrawingFile, QStringLiteral("%1/A-101.dxf"), true}},
        {"a preview's name linked to the drawing", [](const QString& d) { return linked(d, "A-101.dxf", "1-A-101.png"); },
         R{R::DrawingFile, QStringLiteral("%1/A-101.dxf"), true}},
        {"a hard link of the open drawing",
         [](const QString& d) {
             // A hard link has no target to follow and its name ends in .pdf, so only comparing it
             // with the open drawings as a file can tell. Its bytes are a DXF too, yet OpenDrawing
             // is expected rather than HoldsDrawing, so that comparison comes before the look at
             // the contents.
             fsobjects::makeHardLink(d + QStringLiteral("/A-101.dxf"), d + QStringLiteral("/same.pdf"));
             return d + QStringLiteral("/same.pdf");
         },
         R{R::OpenDrawing, QStringLiteral("%1/A-101.dxf")}},
        {"a link to a hard link of the open drawing", [](const QString& d) { return linked(d, "same.pdf", "to-same.pdf"); },
         R{R::OpenDrawing, QStringLiteral("%1/A-101.dxf"), true}},
        {"a link to a DXF without its name", [](const QString& d) { return linked(d, "a.pdf", "to-a.pdf"); },
         R{R::HoldsDrawing, QStringLiteral("%1/a.pdf"), true}},
        {"a pipe",
         [](const QString& d) {
             // The kind of file has to be found without reading it: opening a pipe that has no
             // writer blocks, and the test would hang here.
             fsobjects::makePipe(d + QStringLiteral("/pipe.pdf"));
             return d + QStringLiteral("/pipe.pdf");
         },
         R{R::Pipe}},
        {"a link to a pipe", [](const QString& d) { return linked(d, "pipe.pdf", "to-pipe.pdf"); },
         R{R::Pipe, {}, true}},
        {"a device", [](const QString&) { return fsobjects::deviceFile(); }, R{R::Device}},
        {"a folder", [](const QString& d) { return d; }, R{R::Folder}},
        {"a link to nothing", [](const QString& d) { return linked(d, "gone.pdf", "dangling.pdf"); },
         R{R::LinkToNothing}},
        {"a file in a missing folder", [](const QString& d) { return d + QStringLiteral("/none/x.pdf"); },
         R{R::NoFolder, QStringLiteral("%1/none")}},
        {"no name", [](const QString&) { return QString(); }, R{R::NoName}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("A-101.dxf"));
    // The open drawing must be there before the loop, since the links and the hard link are made
    // to it.
    put(drawing, kDxf);
    // The first list holds the drawings that are open, the second the files this write may replace
    // although they are drawings. Here the second is empty, so nothing is exempt.
    const writeguard::Options open{{drawing}, {}};
    // Windows has no pipes among its files, and under Wine no symbolic
    // links: the cases that need them are left out there.
    const bool pipes = fsobjects::makePipe(dir.filePath(QStringLiteral("probe-pipe")));
    // The probe tries to make a link once in the folder that the rows use, so the answer holds for
    // them too.
    const bool links = fsobjects::makeSymlink(drawing, dir.filePath(QStringLiteral("probe-link")));
    for (const Target& c : cases) {
        SCOPED_TRACE(c.name);
        // "a hard link of the open drawing" holds neither "a link" nor "linked", so it still runs
        // where symbolic links cannot be made.
        const auto needs = [&c](const char* what) { return QByteArray(c.name).contains(what); };
        if ((!pipes && needs("pipe")) || (!links && (needs("a link") || needs("linked"))))
            continue;
        const QString path = c.make(dir.path());
        R refusal;
        const std::optional<QString> target = writeguard::check(path, open, &refusal);
        // For a write that may go ahead, check() returns the path to write to. None of the allowed
        // rows is a link, so it must equal the path given.
        if (!c.refusal) {
            ASSERT_TRUE(target) << writeguard::englishText(refusal).toStdString();
            EXPECT_EQ(*target, path);
        } else {
            EXPECT_FALSE(target);
            R expected = *c.refusal;
            // The table could not know the folder's name, so %1 is filled in here, on a copy
            // because the rows are const.
            expected.subject.replace(QStringLiteral("%1"), dir.path());
            EXPECT_EQ(refusal, expected) << writeguard::englishText(refusal).toStdString();
        }
    }
    // Raised as a write error that names the file.
    try {
        // require() gives the path back when the write may go ahead and throws when it may not.
        // Were this first call to throw by mistake, the handler would catch it and fail on the
        // path, which is not the drawing's.
        EXPECT_EQ(writeguard::require(dir.filePath(QStringLiteral("set-2.pdf")), open), dir.filePath(QStringLiteral("set-2.pdf")));
        writeguard::require(drawing, open);
        ADD_FAILURE() << "the drawing was not refused";
    } catch (const safefile::WriteError& e) {
        EXPECT_EQ(e.path(), drawing);
        // The message is the path, a colon and the Japanese reason.
        EXPECT_EQ(e.message(), drawing + QStringLiteral(": 図面の名前です (.dxf)"));
    }
}

// check() returns the path that a write would really reach: a relative name made absolute, and a
// link replaced by its target.
TEST(WriteGuard, ALinkIsCheckedAsTheFileItLeadsTo)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.pdf"));
    put(old, "%PDF-1.4\n");
    R reason;
    // A relative name is taken from the current folder.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is set back before the test can
    // return early at the skip below. It must also not stay inside the temporary folder, which is
    // removed at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(writeguard::check(QStringLiteral("new.pdf"), {}, &reason),
              std::optional<QString>(dir.filePath(QStringLiteral("new.pdf"))));
    // A relative name is held to the same rules, so the .dxf suffix is enough to refuse it though
    // no such file exists.
    EXPECT_FALSE(writeguard::check(QStringLiteral("new.dxf"), {}, &reason));
    QDir::setCurrent(before);
    const QString link = dir.filePath(QStringLiteral("latest.pdf"));
    if (!fsobjects::makeSymlink(old, link))
        GTEST_SKIP() << "no symbolic links here (Wine makes none)";
    // The result is old.pdf, not latest.pdf. A caller that replaces the returned path changes the
    // file and leaves the link in place.
    EXPECT_EQ(writeguard::check(link, {}, &reason), std::optional<QString>(old)) << reason.subject.toStdString();
}

TEST(WriteGuard, ASaveReplacesItsOwnDrawingAndBackupAndNothingElse)
{
    QTemporaryDir dir;
    const QString drawing = dir.filePath(QStringLiteral("A-101.dxf"));
    const QString backup = dir.filePath(QStringLiteral("A-101.bak"));
    const QString other = dir.filePath(QStringLiteral("A-102.dxf"));
    put(drawing, kDxf);
    put(backup, kDxf);
    put(other, kDxf);
    // Both drawings are open, but only the first and its backup may be replaced. The other one
    // shows that being open gives no right to be written.
    const writeguard::Options save{{drawing, other}, {drawing, backup}};
    R reason;
    // Without the second list this path would be refused by its name alone.
    EXPECT_EQ(writeguard::check(drawing, save, &reason), std::optional<QString>(drawing)) << reason.subject.toStdString();
    EXPECT_EQ(writeguard::check(backup, save, &reason), std::optional<QString>(backup)) << reason.subject.toStdString();
    EXPECT_FALSE(writeguard::check(other, save, &reason));
    // A .bak that is a link to another drawing would replace that drawing.
    ASSERT_TRUE(QFile::remove(backup));
    if (!fsobjects::makeSymlink(other, backup))
        GTEST_SKIP() << "no symbolic links here (Wine makes none)";
    // The backup's own path is still on the list, but it now leads to the other drawing. The
    // exemption therefore has to follow the link and not stop at the name given.
    EXPECT_FALSE(writeguard::check(backup, save, &reason));
    EXPECT_EQ(reason, (R{R::DrawingFile, other, true}));
}

// Each refusal in both programs' words: tarnwick's Japanese, the host's English.
TEST(WriteGuard, EveryRefusalHasItsJapaneseAndEnglishWords)
{
    // Pins the exact words, including where the languages differ: the Japanese for a drawing's
    // name shows the suffix and the English does not. The link flag changes the wording, and for
    // HoldsDrawing it also brings in the subject: the plain form names no path, while the link
    // form names the file it leads to.
    const struct {
        R refusal;
        const char16_t* japanese;
        const char* english;
    } cases[] = {
        {R{R::NoName}, u"ファイル名がありません", "no file name"},
        {R{R::DrawingName, QStringLiteral(".dxf")}, u"図面の名前です (.dxf)", "the name is a drawing's"},
        {R{R::NoFolder, QStringLiteral("/p/none")}, u"フォルダー /p/none がありません", "no folder /p/none"},
        {R{R::LinkToNothing}, u"行き先のないリンクです", "a link to nothing"},
        {R{R::Folder}, u"フォルダーです", "a folder"},
        {R{R::Folder, {}, true}, u"フォルダーへのリンクです", "a link to a folder"},
        {R{R::Pipe}, u"パイプです", "a pipe"},
        {R{R::Pipe, {}, true}, u"パイプへのリンクです", "a link to a pipe"},
        {R{R::Device}, u"デバイスです", "a device"},
        {R{R::Socket, {}, true}, u"ソケットへのリンクです", "a link to a socket"},
        {R{R::NotRegularFile}, u"普通のファイルではありません", "not a regular file"},
        {R{R::DrawingFile, QStringLiteral("/p/A.dxf"), true}, u"図面 /p/A.dxf へのリンクです",
         "a link to the drawing file /p/A.dxf"},
        {R{R::OpenDrawing, QStringLiteral("/p/A.dxf")}, u"開いている図面 /p/A.dxf です", "it is the drawing /p/A.dxf"},
        {R{R::OpenDrawing, QStringLiteral("/p/A.dxf"), true}, u"開いている図面 /p/A.dxf へのリンクです",
         "a link to the drawing /p/A.dxf"},
        {R{R::HoldsDrawing}, u"図面が入っています", "the file holds a drawing"},
        {R{R::HoldsDrawing, QStringLiteral("/p/a.pdf"), true}, u"図面が入っている /p/a.pdf へのリンクです",
         "a link to /p/a.pdf, which holds a drawing"},
        {R{R::Unreadable, QStringLiteral("Permission denied")}, u"読めないため中身を確かめられません: Permission denied",
         "cannot be read to see what it holds: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(writeguard::japaneseText(c.refusal), QString::fromUtf16(c.japanese));
        EXPECT_EQ(writeguard::englishText(c.refusal), QLatin1String(c.english));
    }
}

// The second argument says whether the bytes are the whole file. It matters when they end before
// anything is decided: after nothing but a comment, a whole file is no drawing, but for a first
// part the answer stays true so that the caller reads on.
TEST(WriteGuard, StartsOfFilesThatAreNoDrawing)
{
    EXPECT_FALSE(writeguard::startsAsDrawing("%PDF-1.7\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("\x89PNG\r\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("999\nonly a comment\n", true));
    EXPECT_TRUE(writeguard::startsAsDrawing("999\nonly a comment\n", false)); // more may follow
    // The value must be the whole word SECTION and not merely begin with it, and the next line
    // shows that the group code before it must be 0.
    EXPECT_FALSE(writeguard::startsAsDrawing("0\nSECTIONS\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("1\nSECTION\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("AC\n", true));
    // Case does not matter in the word SECTION, so a lower-case one still counts as a drawing.
    EXPECT_TRUE(writeguard::startsAsDrawing("0\nsection\n", true));
}

} // namespace
