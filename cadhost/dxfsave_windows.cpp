// The parts of a save that ask the system on Windows: attributes, room
// (GetDiskFreeSpaceExW), and the file steps that keep the previous .bak
// under a second hard link.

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

LinkResult linkFile(const QString& existing, const QString& newName)
{
    if (CreateHardLinkW(native(newName).c_str(), native(existing).c_str(), nullptr))
        return LinkResult::Made;
    return GetLastError() == ERROR_ALREADY_EXISTS ? LinkResult::NameTaken : LinkResult::Impossible;
}

bool moveOver(const QString& from, const QString& to)
{
    return MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void removeFile(const QString& path)
{
    DeleteFileW(native(path).c_str());
}

qint64 processNumber()
{
    return qint64(GetCurrentProcessId());
}

} // namespace cad
