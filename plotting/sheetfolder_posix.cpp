#include "sheetfolder.h"

#include "sheetfolderplatform.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The folder the signal handler removes: a fixed buffer, since the handler
// may not allocate. One run at a time has one.
char g_folder[4096];
volatile sig_atomic_t g_armed = 0;

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];

// Async-signal-safe: only system calls on a fixed buffer (getdents64
// rather than readdir, which may allocate).
void emptyAndRemove(const char* folder)
{
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir >= 0) {
        alignas(8) char buffer[8192];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                struct Entry
                {
                    unsigned long long ino;
                    long long off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                const char* name = entry->name;
                if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                    ::unlinkat(dir, name, 0);
                at += entry->reclen;
            }
        }
        ::close(dir);
    }
    ::rmdir(folder);
}

void onStop(int signal)
{
    if (g_armed) {
        g_armed = 0;
        // Twice: the host may have put a sheet there meanwhile.
        emptyAndRemove(g_folder);
        emptyAndRemove(g_folder);
    }
    // Ends the program as the signal would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

bool sheetfolder::processMayLive(qulonglong pid)
{
    return pid > 0x7fffffff || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Only our own: another user's folder is theirs to keep.
bool sheetfolder::ownPlainFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

SheetFolder::SheetFolder()
{
    removeStale();
    QByteArray templ = QFile::encodeName(
        QDir(QDir::tempPath()).filePath(sheetfolder::kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    if (templ.size() >= qsizetype(sizeof g_folder) || !::mkdtemp(templ.data())) {
        m_error = QString::fromLocal8Bit(std::strerror(templ.size() >= qsizetype(sizeof g_folder) ? ENAMETOOLONG : errno));
        return;
    }
    m_path = QFile::decodeName(templ);
    std::memcpy(g_folder, templ.constData(), size_t(templ.size()) + 1);
    g_armed = 1;
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    for (int s : kSignals)
        sigaddset(&stop.sa_mask, s);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal the program was started to ignore (nohup) stays ignored.
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &stop, nullptr);
    }
}

SheetFolder::~SheetFolder()
{
    if (m_path.isEmpty())
        return;
    g_armed = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    QDir(m_path).removeRecursively();
}
