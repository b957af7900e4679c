// The POSIX core of the checked writer: mkostemp, pwrite, fsync, rename.

#include "safefile.h"
#include "safefile_fault.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& path, int error)
{
    throw WriteError(path, reasonOf(error), error);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A file descriptor closed on every way out.
class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        reset();
        m_fd = other.m_fd;
        other.m_fd = -1;
        return *this;
    }
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // close() can report a failed delayed write (NFS): it is checked.
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc < 0 ? errno : 0;
    }

private:
    int m_fd;
};

// What an open file is; only a regular file is written to.
struct stat regularFileOf(const Fd& fd, const QString& path)
{
    if (fd.get() < 0)
        fail(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) < 0)
        fail(path, errno);
    if (!S_ISREG(st.st_mode))
        throw WriteError(path, QStringLiteral("not a regular file"), kNotRegularFile);
    return st;
}

// Writes all of bytes from offset, retrying short writes; 0 or an errno.
int writeAll(int fd, const QByteArray& bytes, off_t offset, const QString& path)
{
    if (const int e = injected(Stage::Write, path))
        return e;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min<qint64>(left, 1 << 30)), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
        offset += n;
    }
    return 0;
}

int syncFd(int fd, const QString& path)
{
    if (const int e = injected(Stage::Sync, path))
        return e;
    return ::fsync(fd) < 0 ? errno : 0;
}

mode_t defaultMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder's entry is synced too, so that the rename survives a crash.
void syncFolder(const QString& folder)
{
    Fd dir(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get()); // best effort: some file systems refuse it on folders
}

// Rewrites an existing file in place. Room for the new length is reserved
// before the first byte changes, so a full disk fails before any harm; when
// the new bytes are shorter, the file is cut only after they are synced.
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = encoded(path);
    if (const int e = injected(Stage::Open, path))
        fail(path, e);
    Fd fd(::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    const struct stat st = regularFileOf(fd, path);
    if (bytes.size() > st.st_size) {
        const int e = ::posix_fallocate(fd.get(), 0, off_t(bytes.size()));
        if (e != 0) {
            // Some file systems cannot reserve; then nothing is risked.
            [[maybe_unused]] const int rc = ::ftruncate(fd.get(), st.st_size);
            fail(path, e);
        }
    }
    if (const int e = writeAll(fd.get(), bytes, 0, path)) {
        // Space reserved was not written to: the file gets its length back.
        // (The reserve makes a full disk fail before this point; what else
        // can fail mid-write, an I/O error, no in-place write can undo.)
        [[maybe_unused]] const int rc = ::ftruncate(fd.get(), st.st_size);
        fail(path, e);
    }
    if (bytes.size() < st.st_size && ::ftruncate(fd.get(), off_t(bytes.size())) < 0)
        fail(path, errno);
    if (const int e = syncFd(fd.get(), path))
        fail(path, e);
    if (const int e = fd.close())
        fail(path, e);
}

} // namespace

std::optional<mode_t> permissionsOf(const QString& path)
{
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) < 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

void writeFile(const QString& givenPath, const QByteArray& bytes, const WriteOptions& options)
{
    // A link is followed: the file it names is replaced, the link stays.
    const QFileInfo given(givenPath);
    const QString path = given.isSymLink() && given.exists() ? given.canonicalFilePath() : givenPath;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    struct stat existing {};
    const bool exists = ::stat(encoded(path).constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw WriteError(path, QStringLiteral("not a regular file"), kNotRegularFile);
    const mode_t mode = options.mode ? *options.mode : exists ? (existing.st_mode & 07777) : defaultMode();

    // The temporary file lies beside the target so that the rename is atomic.
    QByteArray templ = encoded(QDir(folder).filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    int fdValue = -1;
    if (const int e = injected(Stage::Open, path)) {
        errno = e;
    } else {
        fdValue = ::mkostemp(templ.data(), O_CLOEXEC);
    }
    if (fdValue < 0) {
        const int e = errno;
        const bool noNewFile = e == EACCES || e == EPERM || e == EROFS;
        if (options.inPlaceFallback && exists && noNewFile && ::access(encoded(path).constData(), W_OK) == 0) {
            rewriteInPlace(path, bytes);
            return;
        }
        fail(path, e);
    }
    Fd fd(fdValue);
    struct Remove
    {
        QByteArray name;
        bool armed = true;
        ~Remove()
        {
            if (armed)
                ::unlink(name.constData());
        }
    } remove{templ};

    if (::fchmod(fd.get(), mode) < 0)
        fail(path, errno);
    // The replaced file's owner keeps it (possible only as root; else it is ours anyway).
    if (exists && ::geteuid() == 0) {
        [[maybe_unused]] const int rc = ::fchown(fd.get(), existing.st_uid, existing.st_gid);
    }
    if (const int e = writeAll(fd.get(), bytes, 0, path))
        fail(path, e);
    if (const int e = syncFd(fd.get(), path))
        fail(path, e);
    if (const int e = fd.close())
        fail(path, e);
    if (const int e = injected(Stage::Rename, path))
        fail(path, e);
    if (options.beforeReplace)
        options.beforeReplace();
    if (::rename(templ.constData(), encoded(path).constData()) < 0)
        fail(path, errno);
    remove.armed = false;
    syncFolder(folder);
}

void appendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = encoded(path);
    if (const int e = injected(Stage::Open, path))
        fail(path, e);
    // Non-blocking: a FIFO put in place of the log must not hang the writer.
    bool created = false;
    Fd fd(::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0 && errno == ENOENT) {
        fd = Fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, defaultMode()));
        created = fd.get() >= 0;
    }
    const off_t oldSize = regularFileOf(fd, path).st_size;
    int e = writeAll(fd.get(), bytes, oldSize, path);
    if (!e)
        e = syncFd(fd.get(), path);
    if (e) {
        // No half line stays behind, nor a file this append created.
        [[maybe_unused]] const int rc = ::ftruncate(fd.get(), oldSize);
        if (created)
            ::unlink(name.constData());
        fail(path, e);
    }
    if (const int c = fd.close())
        fail(path, c);
}

} // namespace safefile
