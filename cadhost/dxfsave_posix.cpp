// The parts of a save that ask the system on Linux: access, room, and the
// previous .bak kept under a second hard link.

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

PreviousBackup::PreviousBackup(QString backup) : m_backup(std::move(backup))
{
    m_existed = QFileInfo::exists(m_backup);
    if (!m_existed)
        return;
    const QFileInfo info(m_backup);
    for (int n = 0; n < 100 && m_kept.isEmpty(); ++n) {
        const QString kept = info.dir().filePath(
            QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(::getpid()).arg(n));
        if (::link(encoded(m_backup).constData(), encoded(kept).constData()) == 0)
            m_kept = kept;
        else if (errno != EEXIST)
            break; // no hard links here: the old .bak cannot be kept
    }
}

PreviousBackup::~PreviousBackup()
{
    if (!m_kept.isEmpty())
        ::unlink(encoded(m_kept).constData());
}

void PreviousBackup::restore()
{
    // When the .bak was never replaced, both names are links of one file
    // and rename() does nothing: the destructor removes the second name.
    if (!m_kept.isEmpty())
        ::rename(encoded(m_kept).constData(), encoded(m_backup).constData());
    else if (!m_existed)
        ::unlink(encoded(m_backup).constData());
}

} // namespace cad
