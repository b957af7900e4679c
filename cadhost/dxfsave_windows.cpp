// The parts of a save that ask the system on Windows: attributes, room
// (GetDiskFreeSpaceExW), and the previous .bak kept under a second hard link.

#include "dxfsaveplatform.h"

#include "hosterrortext.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace cad {
namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// 0, or why a file (folder: a folder) cannot be written.
DWORD writeError(const QString& path, bool folder)
{
    const DWORD attributes = GetFileAttributesW(native(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    if (folder != ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
        return folder ? DWORD(ERROR_DIRECTORY) : DWORD(ERROR_ACCESS_DENIED);
    // A read-only folder still takes new files on Windows; a read-only file
    // cannot be replaced.
    if (!folder && (attributes & FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    return 0;
}

} // namespace

// Whatever would fail the drawing's write after its .bak was written is
// looked for before either: a folder that is not there, a file or .bak that
// cannot be replaced, too little room for both.
void checkWritable(const QString& path, const QString& target, const QString& backup, qint64 bytes)
{
    const QString folder = QFileInfo(target).absolutePath();
    for (const QString& f : {folder, QFileInfo(backup).absolutePath()})
        if (const DWORD e = writeError(f, true))
            refuseSave(path, QStringLiteral("%1: %2").arg(f, windowsErrorText(e)));
    if (const DWORD e = writeError(target, false))
        refuseSave(path, windowsErrorText(e));
    if (const DWORD e = QFileInfo::exists(backup) ? writeError(backup, false) : 0)
        refuseSave(path, QStringLiteral("%1: %2").arg(backup, windowsErrorText(e)));
    // What this user may still write there (quotas included).
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(native(QDir::toNativeSeparators(folder) + u'\\').c_str(), &available, nullptr, nullptr)) {
        constexpr qint64 kSlack = 64 * 1024; // folder entries, partly used clusters
        if (quint64(bytes + kSlack) > available.QuadPart)
            refuseSave(path, windowsErrorText(ERROR_DISK_FULL));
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
            QStringLiteral(".%1.%2-%3").arg(info.fileName()).arg(GetCurrentProcessId()).arg(n));
        if (CreateHardLinkW(native(kept).c_str(), native(m_backup).c_str(), nullptr))
            m_kept = kept;
        else if (GetLastError() != ERROR_ALREADY_EXISTS)
            break; // no hard links here: the old .bak cannot be kept
    }
}

PreviousBackup::~PreviousBackup()
{
    if (!m_kept.isEmpty())
        DeleteFileW(native(m_kept).c_str());
}

void PreviousBackup::restore()
{
    // When the .bak was never replaced, both names are links of one file
    // and the move may leave the second name as it is (Wine renames as
    // POSIX does): the destructor removes it. Should the move fail, the
    // second name is all there is of the old .bak: it stays.
    if (!m_kept.isEmpty()) {
        if (!MoveFileExW(native(m_kept).c_str(), native(m_backup).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            m_kept.clear();
    } else if (!m_existed) {
        DeleteFileW(native(m_backup).c_str());
    }
}

} // namespace cad
