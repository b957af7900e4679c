// The Windows core of the checked writer: a temporary file beside the
// target (CreateFileW, CREATE_NEW), every WriteFile checked,
// FlushFileBuffers, then MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH. Win32 errors become the errno values the POSIX
// twin reports, with the system's words.

#include "safefile.h"
#include "safefile_fault.h"
#include "win32error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <windows.h>

namespace safefile {
namespace {

// An injected fault (an errno value), worded as the C library words it.
[[noreturn]] void fail(const QString& path, int error)
{
    throw WriteError(path, QString::fromLocal8Bit(std::strerror(error)), error);
}

[[noreturn]] void failWin(const QString& path, DWORD error)
{
    throw WriteError(path, win32error::reasonOf(error), win32error::errnoOf(error));
}

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// A handle closed on every way out.
class Handle
{
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle& operator=(Handle&& other) noexcept
    {
        reset();
        m_h = other.m_h;
        other.m_h = INVALID_HANDLE_VALUE;
        return *this;
    }
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }
    void reset()
    {
        if (valid())
            ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }
    // 0 or the Win32 error of a close that failed.
    DWORD close()
    {
        const BOOL ok = ::CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
        return ok ? 0 : ::GetLastError();
    }

private:
    HANDLE m_h;
};

// Only a file on a disk is written to: no folder, device or pipe.
void requireRegularFile(const Handle& h, const QString& path)
{
    if (!h.valid())
        failWin(path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        throw WriteError(path, QStringLiteral("not a regular file"), kNotRegularFile);
    if (!::GetFileInformationByHandle(h.get(), &info))
        failWin(path, ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw WriteError(path, QStringLiteral("not a regular file"), kNotRegularFile);
}

LONGLONG sizeOf(const Handle& h, const QString& path)
{
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size))
        failWin(path, ::GetLastError());
    return size.QuadPart;
}

// Writes all of bytes from offset; 0, or the errno of an injected fault,
// or -(Win32 error).
long long writeAll(HANDLE h, const QByteArray& bytes, LONGLONG offset, const QString& path)
{
    if (const int e = injected(Stage::Write, path))
        return e;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        OVERLAPPED at {};
        at.Offset = DWORD(offset & 0xffffffff);
        at.OffsetHigh = DWORD(offset >> 32);
        const DWORD chunk = DWORD(std::min<qint64>(left, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(h, data, chunk, &written, &at))
            return -static_cast<long long>(::GetLastError());
        if (written == 0)
            return -static_cast<long long>(ERROR_WRITE_FAULT);
        data += written;
        left -= written;
        offset += written;
    }
    return 0;
}

long long flush(HANDLE h, const QString& path)
{
    if (const int e = injected(Stage::Sync, path))
        return e;
    return ::FlushFileBuffers(h) ? 0 : -static_cast<long long>(::GetLastError());
}

// The result of writeAll or flush as a WriteError.
[[noreturn]] void failWith(const QString& path, long long e)
{
    if (e > 0)
        fail(path, int(e));
    failWin(path, DWORD(-e));
}

bool cutTo(HANDLE h, LONGLONG size)
{
    LARGE_INTEGER at {};
    at.QuadPart = size;
    return ::SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(h);
}

// Rewrites an existing file in place. The new length is reserved first
// (SetEndOfFile allocates it), so a full disk fails before any byte changes;
// a shorter text is cut only after it is flushed.
void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    if (const int e = injected(Stage::Open, path))
        fail(path, e);
    Handle h(::CreateFileW(native(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    requireRegularFile(h, path);
    const LONGLONG oldSize = sizeOf(h, path);
    if (bytes.size() > oldSize && !cutTo(h.get(), bytes.size())) {
        const DWORD e = ::GetLastError();
        cutTo(h.get(), oldSize);
        failWin(path, e);
    }
    if (const long long e = writeAll(h.get(), bytes, 0, path)) {
        // What else fails mid-write (an I/O error) no in-place write can undo.
        cutTo(h.get(), oldSize);
        failWith(path, e);
    }
    if (bytes.size() < oldSize && !cutTo(h.get(), bytes.size()))
        failWin(path, ::GetLastError());
    if (const long long e = flush(h.get(), path))
        failWith(path, e);
    if (const DWORD e = h.close())
        failWin(path, e);
}

DWORD attributesOf(const QString& path)
{
    return ::GetFileAttributesW(native(path).c_str());
}

// Whether the file may be opened for writing (its read-only attribute and
// the folder's access list allow it).
bool writable(const QString& path)
{
    Handle h(::CreateFileW(native(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.valid();
}

} // namespace

std::optional<mode_t> permissionsOf(const QString& path)
{
    // Windows keeps one bit of these: the read-only attribute.
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
}

void writeFile(const QString& givenPath, const QByteArray& bytes, const WriteOptions& options)
{
    // A symbolic link is followed: the file it names is replaced, the link stays.
    const QFileInfo given(givenPath);
    const QString path = given.isSymbolicLink() && given.exists() ? given.canonicalFilePath() : givenPath;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // What is there is opened, not only looked up: a device name (NUL) has
    // no attributes of its own.
    DWORD existing = INVALID_FILE_ATTRIBUTES;
    {
        Handle h(::CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (h.valid()) {
            requireRegularFile(h, path);
            existing = attributesOf(path);
        } else if (const DWORD e = ::GetLastError(); e != ERROR_FILE_NOT_FOUND) {
            failWin(path, e);
        }
    }
    const bool exists = existing != INVALID_FILE_ATTRIBUTES;
    // The read-only attribute says the file is not to be replaced; Windows
    // refuses the move onto it (Wine lets it through, so it is asked here).
    if (exists && (existing & FILE_ATTRIBUTE_READONLY))
        failWin(path, ERROR_ACCESS_DENIED);
    // Permission bits: only the owner's write bit has a Windows meaning.
    const bool readOnly = options.mode && (*options.mode & 0200) == 0;

    // The temporary file lies beside the target so that the move is atomic.
    QString temporary;
    Handle h;
    DWORD openError = 0;
    if (const int e = injected(Stage::Open, path)) {
        openError = e == EACCES || e == EPERM || e == EROFS ? ERROR_ACCESS_DENIED : 0;
        if (!(options.inPlaceFallback && exists && openError && writable(path)))
            fail(path, e);
    } else {
        for (int attempt = 0; attempt < 100 && !h.valid(); ++attempt) {
            const QString suffix = QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                                            QLatin1Char('0'));
            temporary = QDir(folder).filePath(u'.' + info.fileName() + u'.' + suffix);
            h = Handle(::CreateFileW(native(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!h.valid()) {
                openError = ::GetLastError();
                if (openError != ERROR_FILE_EXISTS && openError != ERROR_ALREADY_EXISTS)
                    break;
            }
        }
    }
    if (!h.valid()) {
        const bool noNewFile = openError == ERROR_ACCESS_DENIED || openError == ERROR_WRITE_PROTECT;
        if (options.inPlaceFallback && exists && noNewFile && writable(path)) {
            rewriteInPlace(path, bytes);
            return;
        }
        failWin(path, openError);
    }
    // Closed before it is deleted: an open file is not removed at once.
    struct Remove
    {
        std::wstring name;
        Handle& handle;
        bool armed = true;
        ~Remove()
        {
            handle.reset();
            if (armed)
                ::DeleteFileW(name.c_str());
        }
    } remove{native(temporary), h};

    if (const long long e = writeAll(h.get(), bytes, 0, path))
        failWith(path, e);
    if (const long long e = flush(h.get(), path))
        failWith(path, e);
    if (const DWORD e = h.close())
        failWin(path, e);
    if (const int e = injected(Stage::Rename, path))
        fail(path, e);
    if (options.beforeReplace)
        options.beforeReplace();
    if (!::MoveFileExW(remove.name.c_str(), native(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failWin(path, ::GetLastError());
    remove.armed = false;
    if (readOnly)
        ::SetFileAttributesW(native(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

void appendToFile(const QString& path, const QByteArray& bytes)
{
    if (const int e = injected(Stage::Open, path))
        fail(path, e);
    const std::wstring name = native(path);
    bool created = false;
    Handle h(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid() && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        h = Handle(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        created = h.valid();
    }
    requireRegularFile(h, path);
    const LONGLONG oldSize = sizeOf(h, path);
    long long e = writeAll(h.get(), bytes, oldSize, path);
    if (!e)
        e = flush(h.get(), path);
    if (e) {
        // No half line stays behind, nor a file this append created.
        cutTo(h.get(), oldSize);
        h.reset();
        if (created)
            ::DeleteFileW(name.c_str());
        failWith(path, e);
    }
    if (const DWORD c = h.close())
        failWin(path, c);
}

} // namespace safefile
