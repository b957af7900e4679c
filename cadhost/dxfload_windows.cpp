// A drawing file's bytes and digest on Windows: CreateFileW/ReadFile, and
// SHA-256 from the system's CNG (bcrypt.dll).

#include "dxfload.h"

#include "dxfloadread.h"
#include "dxfreader.h"
#include "hosterrortext.h"

#include <QDir>

#include <algorithm>
#include <new>

#include <windows.h>
#include <bcrypt.h>

namespace cad {
namespace {

QString lastError()
{
    return windowsErrorText(GetLastError());
}

} // namespace

// The file's bytes. The kind of file is asked of the open handle, so a
// name swapped after the check is not read either; a pipe or device is
// refused before anything is read from it.
QByteArray readDrawingFileBytes(const QString& path, qint64 maxBytes)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Backup semantics: a folder opens too, to be named as one.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw DxfError(path, 0, QStringLiteral("cannot open: %1").arg(lastError()));
    struct Closer
    {
        HANDLE h;
        ~Closer() { CloseHandle(h); }
    } closer{file};
    if (GetFileType(file) != FILE_TYPE_DISK)
        throw DxfError(path, 0, QStringLiteral("cannot open: not a regular file"));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info))
        throw DxfError(path, 0, QStringLiteral("cannot read: %1").arg(lastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw DxfError(path, 0, QStringLiteral("cannot open: it is a folder"));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        throw DxfError(path, 0, QStringLiteral("cannot open: not a regular file"));
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | qint64(info.nFileSizeLow);
    return readWithinLimit(path, size, maxBytes, [&](char* into, qint64 room) -> qint64 {
        DWORD got = 0;
        if (!ReadFile(file, into, DWORD(std::min<qint64>(room, qint64(1) << 30)), &got, nullptr))
            throw DxfError(path, 0, QStringLiteral("cannot read: %1").arg(lastError()));
        return qint64(got);
    });
}

namespace {

// One provider for the process: opening it is the slow part, and CNG lets
// every thread make hashes from it.
BCRYPT_ALG_HANDLE sha256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            h = nullptr;
        return h;
    }();
    return provider;
}

} // namespace

QByteArray drawingDigest(QByteArrayView data, const std::function<void()>& between)
{
    constexpr qsizetype kPiece = qsizetype(8) << 20;
    const BCRYPT_ALG_HANDLE provider = sha256Provider();
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!provider || !BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0)))
        throw std::bad_alloc();
    struct Destroyer
    {
        BCRYPT_HASH_HANDLE h;
        ~Destroyer() { BCryptDestroyHash(h); }
    } destroyer{hash};
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        if (between)
            between();
        const ULONG length = ULONG(std::min(kPiece, data.size() - at));
        auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash, bytes, length, 0)))
            throw std::bad_alloc();
    }
    unsigned char digest[32];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0)))
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(sizeof digest));
}

} // namespace cad
