/*
 * Opens the path without waiting, asks the open descriptor what it is, and only then passes it to
 * the QFile. Until that succeeds this function owns the descriptor and closes it on each failure.
 */
#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadplot {

// The type is checked on the open descriptor: a file swapped after the
// check is not read either.
bool openRegularFile(const QString& path, const QString& shownPath, QFile& file, QString* error)
{
    // O_CLOEXEC keeps the descriptor out of programs the process later starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(shownPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const char* what = S_ISDIR(st.st_mode)                        ? "a folder"
                           : S_ISFIFO(st.st_mode)                     ? "a FIFO"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                      : "something else";
        ::close(fd);
        *error = QStringLiteral("%1 is %2, not a regular file").arg(shownPath, QLatin1String(what));
        return false;
    }
    // AutoCloseHandle makes the QFile close the descriptor once this open has succeeded; when it
    // fails, the descriptor is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = QStringLiteral("cannot read %1: %2").arg(shownPath, file.errorString());
        return false;
    }
    return true;
}

} // namespace cadplot
