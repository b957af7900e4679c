// A drawing file's bytes and digest on Linux: open/fstat/read, OpenSSL.

#include "dxfload.h"

#include "dxfloadread.h"
#include "dxfreader.h"

#include <QFile>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cad {
namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// The file's bytes. O_NONBLOCK: opening a FIFO must not wait for a writer;
// the type is checked on the open descriptor, so a file swapped after the
// check is not read either.
QByteArray readDrawingFileBytes(const QString& path, qint64 maxBytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw DxfError(path, 0, QStringLiteral("cannot open: %1").arg(systemError()));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw DxfError(path, 0, QStringLiteral("cannot read: %1").arg(systemError()));
    if (!S_ISREG(st.st_mode))
        throw DxfError(path, 0, S_ISDIR(st.st_mode) ? QStringLiteral("cannot open: it is a folder")
                                                     : QStringLiteral("cannot open: not a regular file"));
    return readWithinLimit(path, st.st_size, maxBytes, [&](char* into, qint64 room) -> qint64 {
        for (;;) {
            const ssize_t n = ::read(fd, into, size_t(room));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                throw DxfError(path, 0, QStringLiteral("cannot read: %1").arg(systemError()));
        }
    });
}

// OpenSSL's, not QCryptographicHash: it uses the processor's SHA
// instructions and takes a seventh of the time, a large part of opening a
// drawing otherwise.
QByteArray drawingDigest(QByteArrayView data, const std::function<void()>& between)
{
    constexpr qsizetype kPiece = qsizetype(8) << 20;
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        if (between)
            between();
        if (EVP_DigestUpdate(context.get(), data.data() + at, size_t(std::min(kPiece, data.size() - at))) != 1)
            throw std::bad_alloc();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::bad_alloc();
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(length));
}

} // namespace cad
