// A settings or definition file that cannot be written: the error names the
// file and the previous file stays whole.

#include "config/attdefs.h"
#include "config/safefile.h"
#include "config/settings.h"

#include "smalldisk.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace tarnwick;
using namespace testfiles;

namespace {

struct Writer {
    const char* name;
    QByteArray previous;
    std::function<void(const QString&)> write;
};

std::vector<Writer> writers()
{
    TarnwickSettings s;
    s.LastPrinter = QStringLiteral("new");
    return {
        {"writeSettings", "[Plot]\r\nLastPrinter=old\r\n", [s](const QString& p) { writeSettings(p, s); }},
        {"saveDefinitionLines", "old\tB\tT\t1\r\n",
         [](const QString& p) { saveDefinitionLines(p, {QStringLiteral("new\tB\tT\t2")}); }},
    };
}

void expectWriteFails(const Writer& w, const QString& file)
{
    SCOPED_TRACE(w.name);
    try {
        w.write(file);
        ADD_FAILURE() << "no error";
    } catch (const ConfigFileError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\" に書き込めません").arg(file))) << e.what();
    }
    EXPECT_EQ(readBytes(file), w.previous);
}

class WriteFailure : public TempDirTest {
protected:
    void TearDown() override { safefile::setFaultForTests(nullptr); }
    // The folder's files, hidden ones (a temporary file) included.
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// A folder that takes no new files leaves no room for the temporary file:
// a writable file there is written in place, a read-only one fails whole.
TEST_F(WriteFailure, ReadOnlyFolderAsUnprivilegedUser)
{
    const QString folder = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/config");
    const auto setWritable = [&](const QString& p, bool writable, bool exec) {
        QFile::setPermissions(p, QFileDevice::ReadOwner | (exec ? QFileDevice::ExeOwner : QFileDevice::Permissions())
                                     | (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
    };
    for (const Writer& w : writers()) {
        SCOPED_TRACE(w.name);
        setWritable(folder, true, true);
        writeBytes(file, w.previous);
        setWritable(folder, false, true); // 0500: the folder takes no new files
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            setWritable(folder, true, true);
            GTEST_SKIP() << "a read-only folder does not stop writes here (running as root); "
                            "WriteFailure.NoRoomForTheTemporaryFile covers the failing case";
        }
        w.write(file);
        EXPECT_NE(readBytes(file), w.previous);
        EXPECT_TRUE(readBytes(file).contains("new")) << readBytes(file).constData();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("config")});

        setWritable(folder, true, true);
        writeBytes(file, w.previous);
        setWritable(file, false, false); // 0400 in a 0500 folder: nothing can be written
        setWritable(folder, false, true);
        expectWriteFails(w, file);
        setWritable(folder, true, true);
        setWritable(file, true, false);
    }
    setWritable(folder, true, true);
}

TEST_F(WriteFailure, NoRoomForTheTemporaryFile)
{
    // The temporary file is named after the target plus a suffix; a target name
    // at the 255-byte limit leaves it no valid name, whoever runs the test.
    const QString file = path(QString(255, u'n'));
    for (const Writer& w : writers()) {
        writeBytes(file, w.previous);
        ASSERT_EQ(readBytes(file), w.previous);
        expectWriteFails(w, file);
    }
}

// A full disk or a failing device at each step after the temporary file is
// open: the error names the file, the previous bytes stay, and no temporary
// file is left beside it.
TEST_F(WriteFailure, EachFailingStepLeavesThePreviousFile)
{
    const QString file = path(QStringLiteral("config"));
    for (const Writer& w : writers()) {
        for (const safefile::Stage stage : {safefile::Stage::Write, safefile::Stage::Sync, safefile::Stage::Rename}) {
            SCOPED_TRACE(int(stage));
            writeBytes(file, w.previous);
            safefile::setFaultForTests([stage](safefile::Stage at, const QString&) { return at == stage ? ENOSPC : 0; });
            expectWriteFails(w, file);
            safefile::setFaultForTests(nullptr);
            EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("config")});
        }
    }
}

// A folder that takes no new file (as a shared program folder may): the
// file is written in place, and a failing write there leaves the old bytes.
TEST_F(WriteFailure, InPlaceWriteWhenTheFolderTakesNoNewFile)
{
    const QString file = path(QStringLiteral("config"));
    for (const Writer& w : writers()) {
        writeBytes(file, w.previous);
        int opens = 0;
        // Each write opens a temporary file first, which the folder refuses,
        // then the file itself.
        safefile::setFaultForTests([&opens](safefile::Stage at, const QString&) {
            return at == safefile::Stage::Open && opens++ % 2 == 0 ? EACCES : 0;
        });
        {
            SCOPED_TRACE(w.name);
            w.write(file);
            EXPECT_TRUE(readBytes(file).contains("new")) << readBytes(file).constData();
        }

        writeBytes(file, w.previous);
        opens = 0;
        safefile::setFaultForTests([&opens](safefile::Stage at, const QString&) {
            if (at == safefile::Stage::Open)
                return opens++ % 2 == 0 ? EACCES : 0;
            return at == safefile::Stage::Write ? ENOSPC : 0;
        });
        expectWriteFails(w, file);
        EXPECT_EQ(opens, 2) << "the in-place write was tried";
        safefile::setFaultForTests(nullptr);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("config")});
    }
}

// The real thing, where a tmpfs can be mounted (root): a disk full to the
// last block. The files are small, under the 16 KiB a buffered writer
// keeps to itself until it is closed.
TEST_F(WriteFailure, AFullDiskLeavesThePreviousFile)
{
    const SmallDisk disk(path(QStringLiteral("small")));
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString mnt = disk.path();

    const QString settingsFile = mnt + QStringLiteral("/tarnwickini");
    const QString definitionFile = mnt + QStringLiteral("/tarnwick.tsv");
    const QByteArray settingsBefore = "[Plot]\r\nLastPrinter=old\r\n";
    const QByteArray definitionsBefore = "old\tB\tT\t1\r\n";
    writeBytes(settingsFile, settingsBefore);
    writeBytes(definitionFile, definitionsBefore);
    {
        QFile filler(mnt + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }

    TarnwickSettings s;
    s.LastPrinter = QString(200, u'n');
    const auto expectFails = [](const QString& file, const QByteArray& before, const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const ConfigFileError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\" に書き込めません").arg(file))) << e.what();
        }
        EXPECT_EQ(readBytes(file), before);
    };
    {
        SCOPED_TRACE("writeSettings");
        expectFails(settingsFile, settingsBefore, [&] { writeSettings(settingsFile, s); });
    }
    {
        SCOPED_TRACE("saveDefinitionLines");
        expectFails(definitionFile, definitionsBefore,
                    [&] { saveDefinitionLines(definitionFile, {QStringLiteral("new\tB\tT\t2"), QString(300, u'x')}); });
    }
    {
        // The folder refuses the temporary file: the file is rewritten in
        // place, which needs one more page than it has (still under 16 KiB).
        SCOPED_TRACE("in place");
        int opens = 0;
        safefile::setFaultForTests([&opens](safefile::Stage at, const QString&) {
            return at == safefile::Stage::Open && opens++ % 2 == 0 ? EACCES : 0;
        });
        s.LastPrinter = QString(6000, u'n');
        expectFails(settingsFile, settingsBefore, [&] { writeSettings(settingsFile, s); });
        EXPECT_EQ(opens, 2) << "the in-place write was tried";
    }
    EXPECT_EQ(filesIn(mnt).size(), 3) << filesIn(mnt).join(u' ').toStdString();
}

} // namespace
