#include "programfiles_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

namespace tarnwick {

// The read-only attribute of a folder means nothing to Windows and its
// access list is hard to judge from outside, so a file is made: hidden,
// removed when closed.
bool usableBesideProgram(const QString& folder)
{
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !info.isDir())
        return false;
    const QString probe = QDir(real).filePath(
        QStringLiteral(".tarnwick-probe-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const HANDLE h = ::CreateFileW(QDir::toNativeSeparators(probe).toStdWString().c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(h);
    return true;
}

} // namespace tarnwick
