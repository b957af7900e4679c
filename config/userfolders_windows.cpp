#include "userfolders.h"

#include <QDir>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace userfolders {
namespace {

// The known folder as Qt spells paths, or the home folder when the system
// names none (a profile without it).
QString knownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    ::CoTaskMemFree(path);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir::cleanPath(folder) + QStringLiteral("/tarnwick/");
}

} // namespace

QString configFolder()
{
    return knownFolder(FOLDERID_RoamingAppData);
}

QString stateFolder()
{
    return knownFolder(FOLDERID_LocalAppData);
}

} // namespace userfolders
