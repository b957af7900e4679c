// The sheet folder on Windows: a folder made with CreateDirectoryW under a
// name no other run takes, and a console control handler that empties and
// removes it before the program ends on Ctrl+C, Ctrl+Break, the console's
// closing, logoff or shutdown.

#include "sheetfolder.h"

#include "sheetfolderplatform.h"

#include "config/win32error.h"

#include <QDir>
#include <QRandomGenerator>

#include <atomic>
#include <windows.h>

namespace {

// The folder the handler removes (the latest run's). The handler runs on a
// thread of its own; the flag keeps it from running twice.
wchar_t g_folder[MAX_PATH + 1];
std::atomic<bool> g_armed{false};

void emptyAndRemove(const wchar_t* folder)
{
    std::wstring pattern = folder;
    pattern += L"\\*";
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            const std::wstring file = std::wstring(folder) + L"\\" + name;
            ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(file.c_str());
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder);
}

BOOL WINAPI onStop(DWORD)
{
    if (g_armed.exchange(false)) {
        // Twice: the host may have put a sheet there meanwhile.
        emptyAndRemove(g_folder);
        emptyAndRemove(g_folder);
    }
    // Not handled: the next handler (the system's) ends the program as it would have.
    return FALSE;
}

} // namespace

bool sheetfolder::processMayLive(qulonglong pid)
{
    if (pid > 0xffffffffu)
        return true;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        // Access refused means another user's process that lives.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

bool sheetfolder::ownPlainFolder(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
           && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

SheetFolder::SheetFolder()
{
    removeStale();
    const QString base = QDir(QDir::tempPath()).filePath(sheetfolder::kPrefix + QString::number(::GetCurrentProcessId()) + u'-');
    DWORD error = ERROR_ALREADY_EXISTS;
    QString made;
    for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
        made = base + QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        error = ::CreateDirectoryW(QDir::toNativeSeparators(made).toStdWString().c_str(), nullptr) ? 0 : ::GetLastError();
    }
    const std::wstring native = QDir::toNativeSeparators(made).toStdWString();
    if (error == 0 && native.size() >= std::size(g_folder)) {
        ::RemoveDirectoryW(native.c_str());
        error = ERROR_FILENAME_EXCED_RANGE;
    }
    if (error != 0) {
        m_error = win32error::reasonOf(error);
        return;
    }
    m_path = made;
    native.copy(g_folder, native.size());
    g_folder[native.size()] = 0;
    g_armed = true;
    ::SetConsoleCtrlHandler(onStop, TRUE);
}

SheetFolder::~SheetFolder()
{
    if (m_path.isEmpty())
        return;
    // Should the handler be at work on it now, both removing it does no harm.
    g_armed = false;
    ::SetConsoleCtrlHandler(onStop, FALSE);
    QDir(m_path).removeRecursively();
}
