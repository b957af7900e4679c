/*
 * Checks which names the settings and definition files get from the program's path, and which
 * folder they are used in. The naming test only compares strings from a table. The folder tests
 * use a fixture that points HOME and XDG_CONFIG_HOME into a temporary folder before the test body
 * runs, then compare two calls: programFilesFolder, which only answers, and preparedProgramPath,
 * which may also create the user's folder and copy files there. A writable program folder is used
 * as it is; otherwise the per-user folder takes over, under XDG_CONFIG_HOME or HOME on POSIX and
 * under APPDATA on Windows.
 */
#include "config/programfiles.h"

#include "testfiles.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

using namespace tarnwick;
using namespace testfiles;

namespace {

// A program path and the results expected for it. The folder keeps its trailing separator, so a
// file name can be appended directly, and is empty when the path is a bare file name.
struct ProgramPathCase {
    const char16_t* program;
    const char16_t* folder;
    const char16_t* settings;
    const char16_t* definitions;
};

// Windows and POSIX spellings stand in one table without a platform check, so both kinds of
// separator must work in either edition. For example, tarn.v2.bin loses only .bin, which makes its
// definition file tarn.v2.tsv.
const ProgramPathCase kCases[] = {
    // A dot in a folder name does not start an extension.
    {u"/opt/tarn.wick/tarnwick", u"/opt/tarn.wick/", u"/opt/tarn.wick/tarnwickini", u"/opt/tarn.wick/tarnwick.tsv"},
    {u"C:\\Tools\\Tarnwick.exe", u"C:\\Tools\\", u"C:\\Tools\\Tarnwickini", u"C:\\Tools\\Tarnwick.tsv"},
    {u"/opt/app/Tarnwick.exe", u"/opt/app/", u"/opt/app/Tarnwickini", u"/opt/app/Tarnwick.tsv"},
    // Only the last extension goes.
    {u"/opt/app/tarn.v2.bin", u"/opt/app/", u"/opt/app/tarn.v2ini", u"/opt/app/tarn.v2.tsv"},
    // A colon separates too.
    {u"C:Tarnwick.exe", u"C:", u"C:Tarnwickini", u"C:Tarnwick.tsv"},
    {u"D:\\a.b\\Tarnwick", u"D:\\a.b\\", u"D:\\a.b\\Tarnwickini", u"D:\\a.b\\Tarnwick.tsv"},
    {u"Tarnwick.exe", u"", u"Tarnwickini", u"Tarnwick.tsv"},
    {u"/opt/図面/ツール.exe", u"/opt/図面/", u"/opt/図面/ツールini", u"/opt/図面/ツール.tsv"},
};

TEST(ProgramFiles, NamesFollowTheProgramFile)
{
    for (const ProgramPathCase& c : kCases) {
        const QString program = QString::fromUtf16(c.program);
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(programFolder(program), QString::fromUtf16(c.folder));
        EXPECT_EQ(settingsFilePath(program), QString::fromUtf16(c.settings));
        EXPECT_EQ(definitionFilePath(program), QString::fromUtf16(c.definitions));
    }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A value of nullopt unsets the variable, while an empty string sets it to empty. The name is
    // kept as a pointer, so it must outlive this object; the callers pass literals.
    ScopedEnv(const char* name, const std::optional<QString>& value) : m_name(name)
    {
        // Asking whether the variable is set keeps "was unset" apart from "was empty"; m_old stays
        // nullopt only for the former, and the destructor then unsets the variable again.
        if (qEnvironmentVariableIsSet(name))
            m_old = qEnvironmentVariable(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, m_old->toLocal8Bit());
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QString> m_old;
};

// A home folder and an XDG_CONFIG_HOME in the temporary folder, and a program
// folder "prog" holding a settings and a definition file.
class ProgramFilesFolder : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // mkdir makes a single level, which is enough here. The program file itself is never
        // created; only the two files beside it are.
        ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("prog"))));
        writeBytes(settingsFilePath(program()), settingsBytes);
        writeBytes(definitionFilePath(program()), definitionBytes);
    }
    QString program() const { return path(QStringLiteral("prog/tarnwick")); }
    // Neither xdg nor config exists at the start, so preparing the user's folder has to create the
    // missing parents too.
    QString xdg() const { return path(QStringLiteral("xdg/config")); }

    const QByteArray settingsBytes = QByteArrayLiteral("[Plot]\r\nLastPrinter=P\r\n");
    const QByteArray definitionBytes = QByteArrayLiteral("Title\tTITLE\tZTITLE\t100\r\n");
    // These initializers run while the fixture is constructed, before SetUp, and their destructors
    // restore the environment after each test.
    ScopedEnv home{"HOME", path(QStringLiteral("home"))};
    ScopedEnv xdgHome{"XDG_CONFIG_HOME", xdg()};
};

TEST_F(ProgramFilesFolder, WritableProgramFolderIsUsedAndNothingIsCopied)
{
    EXPECT_EQ(programFilesFolder(program()), path(QStringLiteral("prog/")));
    EXPECT_EQ(preparedProgramPath(program()), program());
    EXPECT_FALSE(QFileInfo::exists(xdg()));
}

#ifndef _WIN32
// XDG folders and /usr are the POSIX edition's.
constexpr QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// /usr/bin is never used, whoever runs the test (root may write there).
TEST_F(ProgramFilesFolder, UserFolderFollowsXdgConfigHome)
{
    // No settings or definition file has this base name in /usr/bin, so the prepared folder must
    // come out empty.
    const QString installed = QStringLiteral("/usr/bin/tarnwick-not-installed");
    const QString homeDefault = path(QStringLiteral("home/.config/tarnwick/"));
    const struct {
        const char* what;
        std::optional<QString> xdgConfigHome;
        QString folder;
    } cases[] = {
        {"set", xdg() + QStringLiteral("/"), xdg() + QStringLiteral("/tarnwick/")},
        {"unset", std::nullopt, homeDefault},
        {"empty", QString(), homeDefault},
        {"relative", QStringLiteral("rel/config"), homeDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Overrides the fixture's value for one pass of the loop and restores it at the end of the
        // pass.
        const ScopedEnv env("XDG_CONFIG_HOME", c.xdgConfigHome);
        EXPECT_EQ(programFilesFolder(installed), c.folder);
        // This check must come before preparedProgramPath, which creates the folder. Several cases
        // share homeDefault, so each pass also removes the folder at its end; otherwise the next
        // one would fail here.
        EXPECT_FALSE(QFileInfo::exists(c.folder)) << "looking made the folder";
        EXPECT_EQ(preparedProgramPath(installed), c.folder + QStringLiteral("tarnwick-not-installed"));
        const QFileInfo made(c.folder);
        EXPECT_TRUE(made.isDir());
        // Masking leaves only the group and other bits: 0700 passes, 0750 does not.
        EXPECT_EQ(made.permissions() & kGroupOrOther, QFileDevice::Permissions()) << "the folder is the user's own";
        EXPECT_TRUE(QDir(c.folder).isEmpty()) << "nothing lies beside the program to copy";
        QDir(c.folder).removeRecursively();
    }
}

#else
// The Windows edition: %APPDATA%\tarnwick\ (Wine sets APPDATA as Windows
// does), and a probe that leaves nothing behind.
TEST_F(ProgramFilesFolder, UserFolderIsTheRoamingApplicationData)
{
    const QString appData = qEnvironmentVariable("APPDATA");
    ASSERT_FALSE(appData.isEmpty());
    const QString folder = QDir::fromNativeSeparators(appData) + QStringLiteral("/tarnwick/");
    // A folder that is not there takes no file either.
    const QString program = QStringLiteral("C:/no-such-folder-of-tarnwick/Tarnwick.exe");
    EXPECT_EQ(programFilesFolder(program).compare(folder, Qt::CaseInsensitive), 0) << programFilesFolder(program).toStdString();
    // APPDATA is not redirected by the fixture, so this may be a folder really in use. Its
    // presence is noted before the call that creates it, and it is removed only if this test made
    // it.
    const bool existed = QFileInfo::exists(folder);
    EXPECT_EQ(preparedProgramPath(program).compare(folder + QStringLiteral("Tarnwick.exe"), Qt::CaseInsensitive), 0);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    if (!existed)
        QDir(folder).removeRecursively();
}

TEST_F(ProgramFilesFolder, TheWritableProbeLeavesNothingBehind)
{
    const QDir prog(path(QStringLiteral("prog")));
    // Hidden and system entries are listed as well, so a leftover probe file with such an
    // attribute would still show.
    const QStringList before = prog.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(programFilesFolder(program()), path(QStringLiteral("prog/")));
    EXPECT_EQ(prog.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before);
}
#endif

TEST_F(ProgramFilesFolder, ReadOnlyProgramFolderCopiesOnFirstRunAsUnprivilegedUser)
{
    const QString prog = path(QStringLiteral("prog"));
    QFile::setPermissions(settingsFilePath(program()), QFileDevice::ReadOwner);
    // The execute bit lets the files inside still be opened for copying; only creating entries is
    // barred.
    QFile::setPermissions(prog, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(prog + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "a read-only folder does not stop writes here (running as root)";
    }

    const QString folder = xdg() + QStringLiteral("/tarnwick/");
    const QString inFolder = folder + QStringLiteral("tarnwick");
    EXPECT_EQ(programFilesFolder(program()), folder);
    // Stops the test on a mismatch, since the checks below read from this folder.
    ASSERT_EQ(preparedProgramPath(program()), inFolder);
    EXPECT_EQ(readBytes(settingsFilePath(inFolder)), settingsBytes);
    EXPECT_EQ(readBytes(definitionFilePath(inFolder)), definitionBytes);
    EXPECT_TRUE(QFileInfo(settingsFilePath(inFolder)).isWritable()) << "a read-only original gives a writable copy";

    // Later runs keep the user's files and copy only what is missing.
    writeBytes(settingsFilePath(inFolder), QByteArrayLiteral("[Plot]\r\nLastPrinter=mine\r\n"));
    // Leaves one file present and one missing, so a single further run shows both the keeping and
    // the copying.
    ASSERT_TRUE(QFile::remove(definitionFilePath(inFolder)));
    ASSERT_EQ(preparedProgramPath(program()), inFolder);
    EXPECT_EQ(readBytes(settingsFilePath(inFolder)), QByteArrayLiteral("[Plot]\r\nLastPrinter=mine\r\n"));
    EXPECT_EQ(readBytes(definitionFilePath(inFolder)), definitionBytes);

    // Without write permission on the folder an ordinary user could not delete the files in it
    // when the temporary folder is cleared.
    QFile::setPermissions(prog, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace
