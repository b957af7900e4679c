// The write guard's POSIX core: lstat and stat, and a non-blocking open to
// read a file's head.

#include "writeguard_platform.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace writeguard::platform {
namespace {

// A regular file gives NotRegularFile too, so the result means something only for other kinds.
Refusal::Why kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return Refusal::Folder;
    if (S_ISFIFO(mode))
        return Refusal::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Refusal::Device;
    if (S_ISSOCK(mode))
        return Refusal::Socket;
    return Refusal::NotRegularFile;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Look lookAt(const QString& path, bool follow)
{
    Look look;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0) {
        // Saved at once, because later calls may change errno.
        look.error = errno;
        look.reason = systemReason(look.error);
        return look;
    }
    look.isLink = S_ISLNK(st.st_mode);
    look.regular = S_ISREG(st.st_mode);
    look.folder = S_ISDIR(st.st_mode);
    look.kind = kindOf(st.st_mode);
    // An inode number is unique only within its device, so both are kept.
    look.id = {quint64(st.st_dev), quint64(st.st_ino)};
    return look;
}

// Opened without blocking, so that a file that became a pipe since it was
// looked at cannot hang the check.
bool headOf(const QString& path, qsizetype limit, QByteArray* head, bool* complete, int* error, QString* reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        *reason = systemReason(*error);
        return false;
    }
    struct stat st {};
    // Asks the open descriptor and not the path, so the answer holds for the very file about to be
    // read. A failed fstat and a file of another kind both end as EINVAL.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        *error = EINVAL;
    if (ok) {
        head->resize(limit);
        qsizetype got = 0;
        // read may return less than asked, so it repeats until the limit, the end of the file (0)
        // or an error.
        while (got < limit) {
            const ssize_t n = ::read(fd, head->data() + got, size_t(limit - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                *error = errno;
                break;
            }
            got += n;
        }
        // Cuts off the unfilled tail. With a limit of 65536, a file of 65536 bytes fills the
        // buffer and its size shows it complete; one of 65537 is not.
        head->resize(got);
        *complete = got < limit || st.st_size <= limit;
    }
    ::close(fd);
    if (!ok)
        *reason = systemReason(*error);
    return ok;
}

QString nameAsOpened(const QString& path)
{
    return path;
}

bool samePlace(const QString& a, const QString& b)
{
    // An exact comparison: "Plan.bak" and "plan.bak" are two places.
    return a == b;
}

} // namespace writeguard::platform
