#pragma once

// Making the file system's odd objects for tests, on either edition:
// symbolic links, hard links, pipes and devices. Windows has no pipes in
// its file system, and Wine 8 makes no symbolic links: makePipe() and
// makeSymlink() then say so and the cases that need them are left out.

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
#include <QDir>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fsobjects {

// A symbolic link at link to target (Windows: CreateSymbolicLinkW, as an
// unprivileged user where the system allows it).
inline bool makeSymlink(const QString& target, const QString& link)
{
#ifdef _WIN32
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (QFileInfo(target).isDir())
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (!::CreateSymbolicLinkW(from.c_str(), to.c_str(), flags)
        && !::CreateSymbolicLinkW(from.c_str(), to.c_str(), flags & ~SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return false;
    // Wine 8 answers success and makes nothing: the link must be there.
    WIN32_FIND_DATAW data {};
    const HANDLE find = ::FindFirstFileW(from.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
#else
    return QFile::link(target, link);
#endif
}

inline bool makeHardLink(const QString& existing, const QString& name)
{
#ifdef _WIN32
    return ::CreateHardLinkW(QDir::toNativeSeparators(name).toStdWString().c_str(),
                             QDir::toNativeSeparators(existing).toStdWString().c_str(), nullptr);
#else
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) == 0;
#endif
}

// A named pipe (FIFO) at path; false where the file system has none.
inline bool makePipe(const QString& path)
{
#ifdef _WIN32
    Q_UNUSED(path);
    return false;
#else
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#endif
}

// A device the file system names.
inline QString deviceFile()
{
#ifdef _WIN32
    return QStringLiteral("//./NUL");
#else
    return QStringLiteral("/dev/null");
#endif
}

} // namespace fsobjects
