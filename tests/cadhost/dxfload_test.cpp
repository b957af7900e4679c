// Reading a drawing file and its digest, on each edition's system calls:
// what is refused without reading, the bytes whole, SHA-256 in pieces.

#include "dxfload.h"
#include "dxfreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Turns the refusal into text the tests can search. Only DxfError is caught; another exception
// leaves the helper and fails the test.
QString readError(const QString& path, qint64 maxBytes = cad::kMaxDrawingBytes)
{
    try {
        cad::readDrawingFileBytes(path, maxBytes);
    } catch (const DxfError& e) {
        return e.message();
    }
    // Empty means the file was read. The callers look for a reason in the text, so a file wrongly
    // accepted fails there.
    return {};
}

} // namespace

TEST(DrawingFile, WhatIsNoDrawingFileIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(u"folder.dxf"_s);
    // The folder carries a .dxf ending, so it has to be refused for what it is and not for its
    // name.
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString big = dir.filePath(u"big.dxf"_s);
    {
        // The block closes the file, so all 3 MiB are on disk before the size is looked at.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(3 << 20, 'x')), 3 << 20);
    }
    struct Case
    {
        const char* what;
        QString path;
        qint64 maxBytes;
        QString reason;
    };
    // The last case sets a limit of 2 << 20 bytes, which the message gives as "2 MiB", against a
    // file of 3 MiB. The others run under the default limit.
    const Case cases[] = {
        {"a folder", folder, cad::kMaxDrawingBytes, u"cannot open: it is a folder"_s},
        {"no file", dir.filePath(u"missing.dxf"_s), cad::kMaxDrawingBytes,
         u"cannot open: No such file or directory"_s},
        {"past the limit", big, qint64(2) << 20, u"cannot open: larger than 2 MiB"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = readError(c.path, c.maxBytes);
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
    }
}

// A pipe is refused before anything is read from it, so nothing waits for
// a writer.
TEST(DrawingFile, APipeIsRefusedWithoutWaiting)
{
#ifdef _WIN32
    // The process id keeps two test runs at the same time from asking for the same pipe name.
    const QString name = u"\\\\.\\pipe\\tarnwick-dxfload-%1"_s.arg(GetCurrentProcessId());
    const HANDLE pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t*>(name.utf16()), PIPE_ACCESS_DUPLEX,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const QString error = readError(name);
    CloseHandle(pipe);
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(u"pipe.dxf"_s);
    // A plain blocking open of a FIFO for reading waits until a writer comes. None ever does here,
    // so a reader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    const QString error = readError(name);
#endif
    EXPECT_TRUE(error.contains(u"not a regular file"_s)) << error.toStdString();
}

TEST(DrawingFile, TheBytesAreReadWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray bytes;
    // Since 7 is odd, the low byte of i * 7 goes through all 256 values, line ends and zero bytes
    // included, so a text-mode translation or a stop at a zero byte would show.
    for (int i = 0; i < 300000; ++i)
        bytes += char(i * 7);
    const QString path = dir.filePath(u"図面.dxf"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Flushes what QFile still buffers; without it the read could find a shorter file.
    file.close();
    EXPECT_EQ(cad::readDrawingFileBytes(path), bytes);
}

TEST(DrawingDigest, IsSha256OverEveryPiece)
{
    // FIPS 180-2's example.
    EXPECT_EQ(cad::drawingDigest("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Empty input still has a digest, the well-known SHA-256 of no bytes.
    EXPECT_EQ(cad::drawingDigest(QByteArrayView()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // Past two pieces of 8 MiB: the call between pieces runs before each.
    QByteArray big(20 << 20, '\0');
    // Marks spread over the whole array make the pieces differ, so one that is skipped, repeated
    // or out of order changes the digest.
    for (qsizetype i = 0; i < big.size(); i += 4093)
        big[i] = char(i);
    int pieces = 0;
    EXPECT_EQ(cad::drawingDigest(big, [&] { ++pieces; }), QCryptographicHash::hash(big, QCryptographicHash::Sha256));
    // 20 MiB in pieces of 8 makes 8 + 8 + 4, so the last, shorter piece gets its call too.
    EXPECT_EQ(pieces, 3);
}
