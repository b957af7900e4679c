// The private bus of a test keeps its socket in a folder of its own, which
// goes with the bus: a test run leaves no dbus-* socket in /tmp, also when
// the daemon was killed.

#include "privatebus.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString socketPath(const QString& address)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^unix:path=([^,;]+)")).match(address);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TEST(PrivateBusSocket, LiesInTheTestsTemporaryFolderAndGoesWithTheBus)
{
    QString socket;
    {
        PrivateBus bus;
        ASSERT_TRUE(bus.isRunning()) << bus.error().toStdString();
        socket = socketPath(bus.address());
        ASSERT_FALSE(socket.isEmpty()) << "not a socket path: " << bus.address().toStdString();
        EXPECT_TRUE(QDir::cleanPath(socket).startsWith(QDir::cleanPath(QDir::tempPath()) + u'/'))
            << socket.toStdString() << " is outside " << QDir::tempPath().toStdString();
        EXPECT_TRUE(QFileInfo(socket).exists());
        bus.stop(); // SIGKILL: the daemon cannot remove its socket itself
    }
    EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(socket).absolutePath())) << "the bus's folder is still there";
}
