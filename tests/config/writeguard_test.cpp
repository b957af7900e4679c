// What a write may replace: new files and regular files that hold no
// drawing, nothing that is, names, starts as or leads to a drawing.

#include "../common/qtprinters.h"
#include "config/safefile.h"
#include "config/writeguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

const QByteArray kDxf = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n";

struct Target
{
    const char* name;
    // Makes the target in dir, next to the open drawing dir/A-101.dxf; returns the path to check.
    std::function<QString(const QString& dir)> make;
    QString refusal; // empty: the write may go ahead; %1: the folder
};

QString made(const QString& dir, const char* name, const QByteArray& bytes)
{
    put(dir + u'/' + QLatin1String(name), bytes);
    return dir + u'/' + QLatin1String(name);
}

QString linked(const QString& dir, const char* to, const char* name)
{
    QFile::link(dir + u'/' + QLatin1String(to), dir + u'/' + QLatin1String(name));
    return dir + u'/' + QLatin1String(name);
}

TEST(WriteGuard, RefusesEveryFileThatIsOrLeadsToADrawing)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const Target cases[] = {
        {"a new file", [](const QString& d) { return d + QStringLiteral("/set.pdf"); }, {}},
        {"an old plot", [](const QString& d) { return made(d, "old.pdf", "%PDF-1.4\n"); }, {}},
        {"a text that mentions SECTION", [](const QString& d) { return made(d, "notes.txt", "0 SECTION\nhello\n"); }, {}},
        {"a table", [](const QString& d) { return made(d, "t.tsv", "999\tx\n0\tSECTION\n"); }, {}},
        {"an empty file", [](const QString& d) { return made(d, "empty.pdf", ""); }, {}},
        {"the open drawing", [](const QString& d) { return d + QStringLiteral("/A-101.dxf"); },
         QStringLiteral("the name is a drawing's")},
        {"a new .DWG", [](const QString& d) { return d + QStringLiteral("/x.DWG"); }, QStringLiteral("the name is a drawing's")},
        {"a new .dwt", [](const QString& d) { return d + QStringLiteral("/x.dwt"); }, QStringLiteral("the name is a drawing's")},
        {"a new .Dxb", [](const QString& d) { return d + QStringLiteral("/x.Dxb"); }, QStringLiteral("the name is a drawing's")},
        {"a new .bAk", [](const QString& d) { return d + QStringLiteral("/x.bAk"); }, QStringLiteral("the name is a drawing's")},
        {"a DXF as .pdf", [](const QString& d) { return made(d, "a.pdf", kDxf); }, QStringLiteral("the file holds a drawing")},
        {"a DXF after a byte order mark and comments, CRLF",
         [bom](const QString& d) { return made(d, "b.pdf", bom + "999\r\nmade by hand\r\n999\r\n\r\n  0\r\nSECTION\r\n"); },
         QStringLiteral("the file holds a drawing")},
        {"a DXF with spaces and tabs around its groups",
         [](const QString& d) { return made(d, "c.png", "\n \t0 \t\n\tSECTION  \n"); },
         QStringLiteral("the file holds a drawing")},
        {"a DXF after 64 KiB of comments",
         [](const QString& d) {
             QByteArray bytes;
             while (bytes.size() < 70000)
                 bytes += "999\nsome words of a long comment that goes on\n";
             return made(d, "long.tsv", bytes + kDxf);
         },
         QStringLiteral("the file holds a drawing")},
        {"a binary DXF",
         [](const QString& d) { return made(d, "bin.pdf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\0\0"); },
         QStringLiteral("the file holds a drawing")},
        {"a DWG", [](const QString& d) { return made(d, "old.png", QByteArray("AC1032\0\0\0\0", 10)); },
         QStringLiteral("the file holds a drawing")},
        {"a link to the drawing", [](const QString& d) { return linked(d, "A-101.dxf", "set.pdf"); },
         QStringLiteral("a link to the drawing file %1/A-101.dxf")},
        {"a preview's name linked to the drawing", [](const QString& d) { return linked(d, "A-101.dxf", "1-A-101.png"); },
         QStringLiteral("a link to the drawing file %1/A-101.dxf")},
        {"a hard link of the open drawing",
         [](const QString& d) {
             ::link(QFile::encodeName(d + QStringLiteral("/A-101.dxf")).constData(),
                    QFile::encodeName(d + QStringLiteral("/same.pdf")).constData());
             return d + QStringLiteral("/same.pdf");
         },
         QStringLiteral("it is the drawing %1/A-101.dxf")},
        {"a link to a hard link of the open drawing", [](const QString& d) { return linked(d, "same.pdf", "to-same.pdf"); },
         QStringLiteral("a link to the drawing %1/A-101.dxf")},
        {"a link to a DXF without its name", [](const QString& d) { return linked(d, "a.pdf", "to-a.pdf"); },
         QStringLiteral("a link to %1/a.pdf, which holds a drawing")},
        {"a pipe",
         [](const QString& d) {
             ::mkfifo(QFile::encodeName(d + QStringLiteral("/pipe.pdf")).constData(), 0600);
             return d + QStringLiteral("/pipe.pdf");
         },
         QStringLiteral("a pipe")},
        {"a link to a pipe", [](const QString& d) { return linked(d, "pipe.pdf", "to-pipe.pdf"); },
         QStringLiteral("a link to a pipe")},
        {"a device", [](const QString&) { return QStringLiteral("/dev/null"); }, QStringLiteral("a device")},
        {"a folder", [](const QString& d) { return d; }, QStringLiteral("a folder")},
        {"a link to nothing", [](const QString& d) { return linked(d, "gone.pdf", "dangling.pdf"); },
         QStringLiteral("a link to nothing")},
        {"a file in a missing folder", [](const QString& d) { return d + QStringLiteral("/none/x.pdf"); },
         QStringLiteral("no folder %1/none")},
        {"no name", [](const QString&) { return QString(); }, QStringLiteral("no file name")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawing = dir.filePath(QStringLiteral("A-101.dxf"));
    put(drawing, kDxf);
    const writeguard::Options open{{drawing}, {}};
    for (const Target& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make(dir.path());
        QString reason;
        const std::optional<QString> target = writeguard::check(path, open, &reason);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(target) << reason.toStdString();
            EXPECT_EQ(*target, path);
        } else {
            EXPECT_FALSE(target);
            EXPECT_EQ(reason, QString(c.refusal).replace(QStringLiteral("%1"), dir.path()));
        }
    }
    // Raised as a write error that names the file.
    try {
        EXPECT_EQ(writeguard::require(dir.filePath(QStringLiteral("set-2.pdf")), open), dir.filePath(QStringLiteral("set-2.pdf")));
        writeguard::require(drawing, open);
        ADD_FAILURE() << "the drawing was not refused";
    } catch (const safefile::WriteError& e) {
        EXPECT_EQ(e.path(), drawing);
        EXPECT_EQ(e.message(), drawing + QStringLiteral(": refused: the name is a drawing's"));
    }
}

TEST(WriteGuard, ALinkIsCheckedAsTheFileItLeadsTo)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.pdf"));
    put(old, "%PDF-1.4\n");
    const QString link = dir.filePath(QStringLiteral("latest.pdf"));
    ASSERT_TRUE(QFile::link(old, link));
    QString reason;
    EXPECT_EQ(writeguard::check(link, {}, &reason), std::optional<QString>(old)) << reason.toStdString();
    // A relative name is taken from the current folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(writeguard::check(QStringLiteral("new.pdf"), {}, &reason),
              std::optional<QString>(dir.filePath(QStringLiteral("new.pdf"))));
    EXPECT_FALSE(writeguard::check(QStringLiteral("new.dxf"), {}, &reason));
    QDir::setCurrent(before);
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
    const writeguard::Options save{{drawing, other}, {drawing, backup}};
    QString reason;
    EXPECT_EQ(writeguard::check(drawing, save, &reason), std::optional<QString>(drawing)) << reason.toStdString();
    EXPECT_EQ(writeguard::check(backup, save, &reason), std::optional<QString>(backup)) << reason.toStdString();
    EXPECT_FALSE(writeguard::check(other, save, &reason));
    // A .bak that is a link to another drawing would replace that drawing.
    ASSERT_TRUE(QFile::remove(backup));
    ASSERT_TRUE(QFile::link(other, backup));
    EXPECT_FALSE(writeguard::check(backup, save, &reason));
    EXPECT_EQ(reason, QStringLiteral("a link to the drawing file %1").arg(other));
}

TEST(WriteGuard, StartsOfFilesThatAreNoDrawing)
{
    EXPECT_FALSE(writeguard::startsAsDrawing("%PDF-1.7\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("\x89PNG\r\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("999\nonly a comment\n", true));
    EXPECT_TRUE(writeguard::startsAsDrawing("999\nonly a comment\n", false)); // more may follow
    EXPECT_FALSE(writeguard::startsAsDrawing("0\nSECTIONS\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("1\nSECTION\n", true));
    EXPECT_FALSE(writeguard::startsAsDrawing("AC\n", true));
    EXPECT_TRUE(writeguard::startsAsDrawing("0\nsection\n", true));
}

} // namespace
