// A settings or definition file that cannot be written: the error names the
// file and the previous file stays whole.

#include "config/attdefs.h"
#include "config/settings.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>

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

class WriteFailure : public TempDirTest {};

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

} // namespace
