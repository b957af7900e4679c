// The write guard's Windows core. A symbolic link or a junction is a
// reparse point, looked at without following it; what a name leads to is
// opened with no access asked (FILE_FLAG_BACKUP_SEMANTICS, so folders open
// too) and told apart by GetFileType; one file under two names is one
// volume serial and file index (GetFileInformationByHandle).

#include "writeguard_platform.h"

#include "win32error.h"

#include <QDir>

#include <cerrno>
#include <windows.h>

namespace writeguard::platform {
namespace {

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

void setError(Look* look, DWORD error)
{
    const int e = win32error::errnoOf(error);
    // An error with no errno of its own still counts as one; its words are the system's.
    look->error = e != 0 ? e : int(0x10000 | (error & 0xffff));
    look->reason = win32error::reasonOf(error);
}

class Handle
{
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

// The reparse tag of a reparse point, 0 when there is none.
DWORD reparseTagOf(const QString& path)
{
    WIN32_FIND_DATAW data {};
    const HANDLE find = ::FindFirstFileW(native(path).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    ::FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
}

} // namespace

Look lookAt(const QString& path, bool follow)
{
    Look look;
    // "file:stream" names a stream of a file, not a file of its own (a
    // drive's colon is not in the name).
    if (QDir::fromNativeSeparators(path).section(u'/', -1).contains(u':')) {
        look.kind = Refusal::NotRegularFile;
        return look;
    }
    // A device name (\\.\NUL) has no attributes; it is opened below.
    const DWORD attributes = ::GetFileAttributesW(native(path).c_str());
    if (!follow && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Links; other reparse points (deduplicated or cloud files) are files.
        const DWORD tag = reparseTagOf(path);
        if (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT) {
            look.isLink = true;
            return look;
        }
        if (tag == IO_REPARSE_TAG_AF_UNIX) {
            look.kind = Refusal::Socket;
            return look;
        }
    }
    // No access asked: nothing is read, no pipe is connected to for long.
    const Handle h(::CreateFileW(native(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_NO_RECALL, nullptr));
    if (!h.valid()) {
        setError(&look, ::GetLastError());
        return look;
    }
    switch (::GetFileType(h.get())) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(h.get(), &info)) {
            setError(&look, ::GetLastError());
            return look;
        }
        look.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        look.regular = !look.folder;
        look.kind = look.folder ? Refusal::Folder : Refusal::NotRegularFile;
        look.id = {info.dwVolumeSerialNumber, (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        return look;
    }
    case FILE_TYPE_CHAR:
        look.kind = Refusal::Device;
        return look;
    case FILE_TYPE_PIPE:
        look.kind = Refusal::Pipe;
        return look;
    default:
        look.kind = Refusal::NotRegularFile;
        return look;
    }
}

// A file on a disk never blocks a read; anything else is refused before
// the first byte is asked for. A file kept offline is not recalled for it.
bool headOf(const QString& path, qsizetype limit, QByteArray* head, bool* complete, int* error, QString* reason)
{
    const Handle h(::CreateFileW(native(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_NO_RECALL, nullptr));
    const auto failed = [&](DWORD e) {
        *error = win32error::errnoOf(e);
        *reason = win32error::reasonOf(e);
        return false;
    };
    if (!h.valid())
        return failed(::GetLastError());
    if (::GetFileType(h.get()) != FILE_TYPE_DISK)
        return failed(ERROR_INVALID_FUNCTION);
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h.get(), &size))
        return failed(::GetLastError());
    head->resize(limit);
    qsizetype got = 0;
    while (got < limit) {
        DWORD n = 0;
        if (!::ReadFile(h.get(), head->data() + got, DWORD(limit - got), &n, nullptr))
            return failed(::GetLastError());
        if (n == 0)
            break;
        got += n;
    }
    head->resize(got);
    *complete = got < limit || size.QuadPart <= limit;
    return true;
}

QString nameAsOpened(const QString& path)
{
    QString name = path;
    while (name.size() > 1 && (name.endsWith(u'.') || name.endsWith(u' ')) && !name.endsWith(QStringLiteral("/."))
           && !name.endsWith(QStringLiteral("/..")))
        name.chop(1);
    return name;
}

bool samePlace(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace writeguard::platform
