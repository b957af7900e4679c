#pragma once

// The fixture and helpers of the checked writer's tests.

#include "../common/filebytes.h"
#include "../common/qtprinters.h"
#include "config/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace safefiletesting {

// A file with the bytes and permission bits (Windows keeps the owner's
// write bit, as the read-only attribute).
inline void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    const int owner = (mode >> 6) & 7;
    const auto permissions = QFileDevice::Permissions::fromInt((owner << 12) | (owner << 8) | (mode & 077));
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class SafeFile : public ::testing::Test
{
protected:
    void TearDown() override { safefile::setFaultForTests(nullptr); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QTemporaryDir dir;
};

} // namespace safefiletesting
