/*
 * Turns a Windows error code into a short phrase for messages. Common codes get the wording Linux
 * uses for the matching errno; for the rest Windows is asked for its own text, and the bare number
 * is the last resort.
 */
#include "winerror.h"

#include <windows.h>

namespace cad {

QString windowsErrorText(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return QStringLiteral("No such file or directory");
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("Permission denied");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("Device or resource busy");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("No space left on device");
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return QStringLiteral("File exists");
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return QStringLiteral("Cannot allocate memory");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("File name too long");
    case ERROR_DIRECTORY:
        return QStringLiteral("Not a directory");
    default:
        break;
    }
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER Windows allocates the text and stores its address in the pointer
    // passed, hence the cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as
    // %1 alone, as no arguments are given.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words = n > 0 && text ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        LocalFree(text);
    // trimmed has already taken any line break off the end, so a closing full stop is now last.
    if (words.endsWith(u'.'))
        words.chop(1);
    return words.isEmpty() ? QStringLiteral("system error %1").arg(error) : words;
}

} // namespace cad
