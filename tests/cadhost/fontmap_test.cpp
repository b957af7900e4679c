// Font map files: only a regular file is read (a FIFO would block open() for
// ever), and what is wrong in one is shown with its bad bytes escaped, never
// sent raw to the terminal. In-process and through cadhost --font-map.

#include "fontresolver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

using cadplot::FontMap;

QString makeFifo(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("fonts.map"));
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("junk.map"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A text a terminal shows as it is: no C0 or C1 control, no DEL, no
// replacement character standing for bytes that were dropped.
bool printable(const QString& text, QString* bad)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || (u >= 0x7f && u < 0xa0) || u == 0xfffd) {
            *bad = QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

TEST(FontMapFile, OnlyARegularFileIsOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* name;
        QString path;
        const char* kind;
    } cases[] = {
        {"a FIFO no one writes to", makeFifo(dir), "a FIFO"},
        {"a folder", dir.path(), "a folder"},
        {"a device", QStringLiteral("/dev/null"), "a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontMap map = FontMap::builtIn();
        QString error;
        EXPECT_FALSE(map.load(c.path, &error));
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.kind))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("not a regular file"))) << error.toStdString();
        EXPECT_EQ(map.lookup(QStringLiteral("txt")), QStringLiteral("Liberation Sans"));
    }
}

TEST(FontMapFile, BadBytesAreShownEscaped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString shown; // what the message holds of the line
    } cases[] = {
        {"bytes that are no UTF-8", QByteArray("txt = Dejavu\xff\xfe Sans\n"),
         QStringLiteral("txt = Dejavu\\xff\\xfe Sans")},
        {"a terminal's escape sequence", QByteArray("\x1b]0;owned\x07\x1b[2J\n"),
         QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J")},
        {"C1 controls and DEL in a NAME = FONT line", QByteArray("txt = A\xc2\x9b" "31m\x7f\n"),
         QStringLiteral("txt = A\\xc2\\x9b31m\\x7f")},
        {"a cut UTF-8 sequence, then Japanese", QByteArray("\xe3\x81 = \xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf\n"),
         QStringLiteral("\\xe3\\x81 = ゴシック")},
        {"NUL bytes", QByteArray("txt\0\0= x\n", 10), QStringLiteral("txt\\x00\\x00= x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.bytes);
        FontMap map = FontMap::builtIn();
        QString error;
        EXPECT_FALSE(map.load(path, &error));
        EXPECT_TRUE(error.contains(c.shown)) << error.toStdString();
        EXPECT_TRUE(error.contains(path + QStringLiteral(":1:"))) << error.toStdString();
        QString bad;
        EXPECT_TRUE(printable(error, &bad)) << bad.toStdString() << " in " << error.toStdString();
    }
}

class CadhostFontMap : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // cadhost with a private HOME; the font map is checked before the bus is
    // reached, so it needs none. Returns the exit code, -1 when it had to be killed.
    int run(const QString& fontMap, QByteArray* err)
    {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(CADHOST_PATH), {QStringLiteral("--font-map"), fontMap});
        // A guard against a hang, not a speed check: the old host never ended.
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            return -1;
        }
        *err = host.readAllStandardError();
        return host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    }

    QTemporaryDir m_dir;
};

TEST_F(CadhostFontMap, AFifoIsRefusedAtOnce)
{
    const QString fifo = makeFifo(m_dir);
    QByteArray err;
    EXPECT_EQ(run(fifo, &err), 2);
    EXPECT_TRUE(err.contains(fifo.toUtf8())) << err.toStdString();
    EXPECT_TRUE(err.contains("a FIFO")) << err.toStdString();
}

TEST_F(CadhostFontMap, JunkIsReportedWithEscapes)
{
    const QByteArray junk("\x1b[31m\x9b\xff\x01\x02\x7f\x1b]2;title\x07junk\n");
    const QString path = writeFile(m_dir, junk);
    QByteArray err;
    EXPECT_EQ(run(path, &err), 2);
    EXPECT_TRUE(err.contains("\\x1b[31m\\x9b\\xff\\x01\\x02\\x7f\\x1b]2;title\\x07junk")) << err.toStdString();
    for (const char c : err)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f)
            << "control byte " << int(static_cast<unsigned char>(c));
    EXPECT_FALSE(err.contains("\x9b"));
    EXPECT_FALSE(err.contains("\xff"));
}

} // namespace
