// The parts of a save that ask the system on Linux: access, room, and the
// file steps that keep the previous .bak under a second hard link.

#include "dxfsaveplatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cad {
namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void refuse(const QString& path, const QString& reason)
{
    refuseSave(path, reason);
}

// 0, or why this process may not write there.
int accessError(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, encoded(path).constData(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

} // namespace

// Whatever would fail the drawing's write after its .bak was written is
// looked for before either: a folder that takes no new file, a file or .bak
// that cannot be replaced, too little room for both.
void checkWritable(const QString& path, const QString& target, const QString& backup, qint64 bytes)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (const QString& f : {folder, QFileInfo(backup).absolutePath()})
        if (const int e = accessError(f, W_OK | X_OK))
            refuse(path, QStringLiteral("%1: %2").arg(f, systemError(e)));
    if (const int e = accessError(target, W_OK))
        refuse(path, systemError(e));
    if (const int e = QFileInfo::exists(backup) ? accessError(backup, W_OK) : 0)
        refuse(path, QStringLiteral("%1: %2").arg(backup, systemError(e)));
    struct statvfs fs {};
    if (::statvfs(encoded(folder).constData(), &fs) == 0) {
        const quint64 blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
        constexpr qint64 kSlack = 64 * 1024; // folder entries, partly used blocks
        if (quint64(bytes + kSlack) > quint64(blocks) * fs.f_frsize)
            refuse(path, systemError(ENOSPC));
    }
}

LinkResult linkFile(const QString& existing, const QString& newName)
{
    if (::link(encoded(existing).constData(), encoded(newName).constData()) == 0)
        return LinkResult::Made;
    return errno == EEXIST ? LinkResult::NameTaken : LinkResult::Impossible;
}

bool moveOver(const QString& from, const QString& to)
{
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

void removeFile(const QString& path)
{
    ::unlink(encoded(path).constData());
}

qint64 processNumber()
{
    return qint64(::getpid());
}

} // namespace cad
