/*
 * Makes writing to a path fail, or a folder run out of space, for as long as an object lives. The
 * constructors record whether the change took hold, and the destructors undo only what did.
 */
#include "fileconditions.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool setImmutable(const QString& path, bool on)
{
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

ReadOnlyPath::ReadOnlyPath(QString path) : m_path(std::move(path))
{
    const QByteArray name = QFile::encodeName(m_path);
    if (::geteuid() == 0) {
        m_immutable = m_ok = setImmutable(m_path, true);
        return;
    }
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return;
    m_mode = st.st_mode & 07777;
    // Only the write bits go, for example 0644 becomes 0444; the full old mode is kept for the
    // destructor.
    m_ok = ::chmod(name.constData(), m_mode & ~0222u) == 0;
}

ReadOnlyPath::~ReadOnlyPath()
{
    if (!m_ok)
        return;
    if (m_immutable)
        setImmutable(m_path, false);
    else
        ::chmod(QFile::encodeName(m_path).constData(), m_mode);
}

SmallDisk::SmallDisk(QString folder, qint64 bytes) : m_folder(std::move(folder))
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    m_ok = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts even while a file on the disk is still open.
    if (m_ok)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}
