#include "console.h"

#include <windows.h>
#include <shellapi.h>

namespace console {

namespace {

DWORD handleId(Stream which)
{
    return which == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

bool usable(HANDLE h)
{
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

bool isConsole(HANDLE h)
{
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != 0;
}

bool writeAll(HANDLE h, const char* data, qint64 size)
{
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 20));
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool writeConsole(HANDLE h, const QString& text)
{
    const wchar_t* data = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qsizetype>(left, 8192));
        if (!WriteConsoleW(h, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// How many bytes at the end of the text begin a UTF-8 sequence that the
// next write completes.
qsizetype unfinishedTail(const QByteArray& bytes)
{
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, bytes.size()); ++back) {
        const uchar c = uchar(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// Bytes into a file or pipe; into a console, the same text as UTF-16, so
// that Japanese shows whatever the console's code page.
class StreamDevice : public QIODevice
{
public:
    explicit StreamDevice(Stream which) : m_which(which) { QIODevice::open(WriteOnly | Unbuffered); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const HANDLE h = GetStdHandle(handleId(m_which));
        if (!usable(h))
            return size; // nobody listens: the text goes nowhere, as into a closed console
        if (!isConsole(h))
            return writeAll(h, data, size) ? size : -1;
        m_pending.append(data, size);
        const qsizetype tail = unfinishedTail(m_pending);
        const QString text = QString::fromUtf8(m_pending.constData(), m_pending.size() - tail);
        m_pending = m_pending.right(tail);
        return writeConsole(h, text) ? size : -1;
    }

private:
    Stream m_which;
    QByteArray m_pending;
};

} // namespace

QStringList arguments(int argc, char** argv)
{
    // The ANSI argv has lost what the code page cannot hold.
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        QStringList args;
        for (int i = 1; i < count; ++i)
            args << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return args;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void attachToParent()
{
    const bool outMissing = !usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool errMissing = !usable(GetStdHandle(STD_ERROR_HANDLE));
    if (!outMissing && !errMissing)
        return; // both redirected (or a console already)
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from a window: nowhere to write
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(console))
        return;
    if (outMissing)
        SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (errMissing)
        SetStdHandle(STD_ERROR_HANDLE, console);
}

std::unique_ptr<QIODevice> open(Stream which)
{
    return std::make_unique<StreamDevice>(which);
}

void write(Stream which, const QByteArray& utf8)
{
    StreamDevice(which).write(utf8);
}

} // namespace console
