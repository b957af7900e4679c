#include "fileprobe.h"

#include <QDir>

#include <windows.h>

namespace cadplot {
namespace {

DWORD attributesOf(const QString& path)
{
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
}

} // namespace

bool nameTaken(const QString& path)
{
    if (attributesOf(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Only a name that is surely free counts as free: a file that cannot be
    // looked at is taken.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool holdsNoRegularFile(const QString& path)
{
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

} // namespace cadplot
