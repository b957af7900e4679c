/*
 * Decides whether a plot may be written to a path, so that a PDF does not replace a drawing.
 * checkOutputFile() goes from the name to what is on disk: a link's target, the kind of file, its
 * identity with the given drawings, and last its first bytes. It returns the path to write to, or
 * nullopt with the reason. Nothing is reserved, so the answer holds just for the moment of the
 * check and should be asked for again right before writing.
 */
#include "plotoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadplot {
namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Device and inode together identify a file, so a hard link or another spelling of the path is
// recognised where comparing names would miss it.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file that starts as a DXF (ASCII or binary) or a DWG does.
bool holdsDrawing(const QString& path)
{
    // O_NONBLOCK: should the file have turned into a pipe since it was
    // looked at, the open does not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char head[64];
    ssize_t n = 0;
    // The type is taken from the open descriptor, so it belongs to the very file that is read,
    // even if the name has changed hands.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n <= 0)
        return false;
    const QByteArray bytes(head, int(n));
    if (bytes.startsWith("AutoCAD Binary DXF") || (bytes.startsWith("AC10") || bytes.startsWith("AC1.")))
        return true;
    // "  0\nSECTION": a group code 0 line, then the first section.
    const QList<QByteArray> lines = bytes.split('\n');
    // Trimming allows for the padded group code and for CR LF line ends: "  0\r\nSECTION\r\n"
    // matches too.
    return lines.size() >= 2 && lines[0].trimmed() == "0" && lines[1].trimmed() == "SECTION";
}

} // namespace

bool hasDrawingExtension(const QString& path)
{
    // The last suffix decides: "plan.DWG" is refused, "plan.dwg.pdf" is not.
    const QString suffix = QFileInfo(path).suffix();
    for (const char* ext : {"dxf", "dwg", "dwt", "bak"}) {
        if (suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> checkOutputFile(const QString& path, const QStringList& drawings, QString* error)
{
    const auto refuse = [&](const QString& why) {
        *error = QStringLiteral("cannot plot to %1: %2").arg(path, why);
        return std::nullopt;
    };
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return refuse(QStringLiteral("not an absolute path"));
    if (hasDrawingExtension(path))
        return refuse(QStringLiteral("the name is a drawing's"));

    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    // lstat() sees a link itself, so a link to nothing is not mistaken for a free name. Errors
    // other than a missing entry, such as a denied folder, are refused.
    if (::lstat(name.constData(), &link) != 0) {
        if (errno != ENOENT)
            return refuse(QString::fromLocal8Bit(std::strerror(errno)));
        // A new file: its folder must be there.
        struct stat folder {};
        const QString parent = QFileInfo(path).absolutePath();
        if (::stat(QFile::encodeName(parent).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return refuse(QStringLiteral("no folder %1").arg(parent));
        return QDir::cleanPath(path);
    }

    QString target = path;
    // Replaced by the target's data when the path is a link, so the checks below look at the file
    // that would be written.
    struct stat st = link;
    if (S_ISLNK(link.st_mode)) {
        target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0)
            return refuse(QStringLiteral("a link to nothing"));
        if (hasDrawingExtension(target))
            return refuse(QStringLiteral("a link to the drawing file %1").arg(target));
    }
    if (!S_ISREG(st.st_mode))
        return refuse(S_ISLNK(link.st_mode) ? QStringLiteral("a link to %1").arg(kindOf(st.st_mode)) : kindOf(st.st_mode));
    for (const QString& drawing : drawings) {
        struct stat d {};
        // A drawing with no path or no file on disk cannot be the target and is passed over.
        if (!drawing.isEmpty() && ::stat(QFile::encodeName(drawing).constData(), &d) == 0 && sameFile(st, d))
            return refuse(QStringLiteral("it is the drawing %1").arg(drawing));
    }
    if (holdsDrawing(target))
        return refuse(QStringLiteral("the file holds a drawing"));
    // For a link this is the resolved file, so the caller writes to what was checked.
    return target;
}

} // namespace cadplot
