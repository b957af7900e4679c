/*
 * Tests names by their metadata: lstat counts a broken link as taken, while stat follows links to
 * their target.
 */
#include "fileprobe.h"

#include <QFile>

#include <sys/stat.h>

namespace cadplot {

bool nameTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool holdsNoRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

} // namespace cadplot
