// What every test program finds when ctest starts it (tests/common/private-env):
// a home, XDG folders and a temporary folder of its own, none of them the
// user's, so that nothing a test runs writes into ~/.local or /tmp.

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Asks the user database instead of HOME, because HOME is the very value under test. Empty when
// the user has no entry.
QString usersHome()
{
    const passwd* pw = getpwuid(getuid());
    return pw ? QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir)) : QString();
}

// The added slash keeps /tmp/ab from counting as inside /tmp/a, and a folder does not count as
// inside itself. The comparison is of text only; symbolic links are not resolved.
bool inside(const QString& path, const QString& folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + u'/');
}

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        warnings << text;
}

} // namespace

TEST(PrivateEnvironment, EveryFolderAProgramWritesToLiesInOnePrivateFolder)
{
    const QString home = env("HOME");
    ASSERT_FALSE(home.isEmpty());
    EXPECT_NE(QDir::cleanPath(home), usersHome()) << "a test must not run in the user's home";
    // The parent of HOME is the private folder: with HOME at /x/run/home, everything else must lie
    // below /x/run.
    const QString base = QFileInfo(home).absolutePath();
    for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_DATA_HOME"}) {
        const QString value = env(name);
        EXPECT_TRUE(inside(value, base)) << name << "=" << value.toStdString() << " is not below " << base.toStdString();
        EXPECT_TRUE(QFileInfo(value).isDir()) << name << "=" << value.toStdString();
    }
    EXPECT_TRUE(inside(QDir::tempPath(), base)) << QDir::tempPath().toStdString();
    EXPECT_NE(QDir::cleanPath(env("XDG_STATE_HOME")), usersHome() + QStringLiteral("/.local/state"));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "tests start buses of their own";
}

TEST(PrivateEnvironment, RuntimeFolderIsOursAloneSoQtTakesItWithoutAWord)
{
    struct stat st{};
    ASSERT_EQ(::stat(qgetenv("XDG_RUNTIME_DIR").constData(), &st), 0);
    // The mask drops the file type bits. Only the owner may have access, and all of it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    warnings.clear();
    // The collector is installed just around the one lookup and the previous handler put back
    // before the checks, so only messages from that lookup are counted.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    EXPECT_EQ(QDir::cleanPath(runtime), QDir::cleanPath(env("XDG_RUNTIME_DIR")));
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}
