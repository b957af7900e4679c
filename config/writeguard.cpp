/*
 * Decides whether a path may be written without replacing a drawing, and words the reason when it
 * may not. The check is a chain in which the first failure wins: the name alone, then what lies
 * there with a link not followed, then the link's target, its identity against the open drawings,
 * and last its first bytes. The order matters, since only what proved to be a regular file is
 * opened for reading. A refusal travels as a value that either text function can word, or that
 * becomes an exception.
 */
#include "writeguard.h"

#include "safefile.h"
#include "writeguard_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cctype>
#include <cerrno>

namespace writeguard {
namespace {

using platform::Look;

// Enough for any run of 999 comments a real drawing begins with.
constexpr qsizetype kHeadBytes = 64 * 1024;

// The system's error in Japanese where it is a common one.
QString japaneseSystem(const Refusal& r)
{
    // Without a Japanese wording, or with error 0, the system's own words in subject are shown.
    const QString japanese = safefile::japaneseSystemReason(r.error);
    return r.error != 0 && !japanese.isEmpty() ? japanese : r.subject;
}

// The path with its folder's links resolved and the name kept as it is.
QString placeOf(const QString& absolute)
{
    const QFileInfo info(absolute);
    // canonicalFilePath() is empty for a folder that does not exist, hence the textual fallback.
    // The last name stays unresolved, so a link compares as itself and not as its target.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(absolute) : QDir(folder).filePath(info.fileName());
}

} // namespace

bool hasDrawingName(const QString& path)
{
    // suffix() is what follows the last dot, so "plan.DXF" matches and "plan.dxf.txt" does not.
    const QString suffix = QFileInfo(path).suffix();
    for (const char* ext : {"dxf", "dwg", "dwt", "dxb", "bak"}) {
        if (suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool startsAsDrawing(const QByteArray& head, bool complete)
{
    if (head.startsWith("AutoCAD Binary DXF") || head.startsWith("AutoCAD DXB"))
        return true;
    // DWG: "AC1012", "AC1032", the old "AC1.50" and "AC2.10".
    if (head.size() >= 6 && (head.startsWith("AC10") || head.startsWith("AC1.") || head.startsWith("AC2.")))
        return true;
    qsizetype pos = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Blank lines and spaces before the first group code are let through.
    while (pos < head.size() && std::isspace(static_cast<unsigned char>(head[pos])))
        ++pos;
    // Hands out a line only when its newline was read; trimming drops a CR and the padding of
    // codes such as "  0".
    const auto nextLine = [&](QByteArray* line) {
        const qsizetype end = head.indexOf('\n', pos);
        if (end < 0)
            return false; // the line may go on past what was read
        *line = head.mid(pos, end - pos).trimmed();
        pos = end + 1;
        return true;
    };
    bool comments = false;
    QByteArray code, value;
    // DXF text comes in pairs of lines, a group code and its value. With "999", "note", "0",
    // "SECTION" the first round skips the comment pair and the second answers true.
    while (nextLine(&code)) {
        if (!nextLine(&value))
            break;
        if (code == "999") { // a comment group: the file may still begin as a DXF
            comments = true;
            continue;
        }
        // The first pair that is no comment decides alone; nothing later is looked at.
        return code == "0" && value.compare("SECTION", Qt::CaseInsensitive) == 0;
    }
    // The bytes ran out among comments: a drawing may follow them.
    return comments && !complete;
}

QString japaneseText(const Refusal& r)
{
    const bool link = r.throughLink;
    switch (r.why) {
    case Refusal::NoName:
        return QStringLiteral("ファイル名がありません");
    case Refusal::DrawingName:
        return QStringLiteral("図面の名前です (%1)").arg(r.subject);
    case Refusal::NoFolder:
        return QStringLiteral("フォルダー %1 がありません").arg(r.subject);
    case Refusal::LinkToNothing:
        return QStringLiteral("行き先のないリンクです");
    case Refusal::Folder:
        return link ? QStringLiteral("フォルダーへのリンクです") : QStringLiteral("フォルダーです");
    case Refusal::Pipe:
        return link ? QStringLiteral("パイプへのリンクです") : QStringLiteral("パイプです");
    case Refusal::Device:
        return link ? QStringLiteral("デバイスへのリンクです") : QStringLiteral("デバイスです");
    case Refusal::Socket:
        return link ? QStringLiteral("ソケットへのリンクです") : QStringLiteral("ソケットです");
    case Refusal::NotRegularFile:
        return link ? QStringLiteral("普通のファイルではないものへのリンクです")
                    : QStringLiteral("普通のファイルではありません");
    case Refusal::DrawingFile:
        return QStringLiteral("図面 %1 へのリンクです").arg(r.subject);
    case Refusal::OpenDrawing:
        return link ? QStringLiteral("開いている図面 %1 へのリンクです").arg(r.subject)
                    : QStringLiteral("開いている図面 %1 です").arg(r.subject);
    case Refusal::HoldsDrawing:
        return link ? QStringLiteral("図面が入っている %1 へのリンクです").arg(r.subject)
                    : QStringLiteral("図面が入っています");
    case Refusal::Unreadable:
        return QStringLiteral("読めないため中身を確かめられません: %1").arg(japaneseSystem(r));
    case Refusal::SystemError:
        return QStringLiteral("ファイルを調べられません: %1").arg(japaneseSystem(r));
    }
    // Each enumerator returns above; this serves a value outside them.
    return r.subject;
}

QString englishText(const Refusal& r)
{
    const auto kind = [&r](const char* what) {
        const QString text = QLatin1String(what);
        return r.throughLink ? QStringLiteral("a link to ") + text : text;
    };
    switch (r.why) {
    case Refusal::NoName:
        return QStringLiteral("no file name");
    case Refusal::DrawingName:
        return QStringLiteral("the name is a drawing's");
    case Refusal::NoFolder:
        return QStringLiteral("no folder %1").arg(r.subject);
    case Refusal::LinkToNothing:
        return QStringLiteral("a link to nothing");
    case Refusal::Folder:
        return kind("a folder");
    case Refusal::Pipe:
        return kind("a pipe");
    case Refusal::Device:
        return kind("a device");
    case Refusal::Socket:
        return kind("a socket");
    case Refusal::NotRegularFile:
        return r.throughLink ? QStringLiteral("a link to something not a regular file")
                             : QStringLiteral("not a regular file");
    case Refusal::DrawingFile:
        return QStringLiteral("a link to the drawing file %1").arg(r.subject);
    case Refusal::OpenDrawing:
        return r.throughLink ? QStringLiteral("a link to the drawing %1").arg(r.subject)
                             : QStringLiteral("it is the drawing %1").arg(r.subject);
    case Refusal::HoldsDrawing:
        return r.throughLink ? QStringLiteral("a link to %1, which holds a drawing").arg(r.subject)
                             : QStringLiteral("the file holds a drawing");
    case Refusal::Unreadable:
        return QStringLiteral("cannot be read to see what it holds: %1").arg(r.subject);
    case Refusal::SystemError:
        return r.subject;
    }
    return r.subject;
}

std::optional<QString> check(const QString& given, const Options& options, Refusal* refusal)
{
    // Writes through refusal, so the caller must pass a valid pointer; on success it is left
    // untouched.
    const auto refuse = [&](Refusal::Why why, const QString& subject = QString(), bool throughLink = false,
                            int error = 0) {
        *refusal = Refusal{why, subject, throughLink, error};
        return std::nullopt;
    };
    if (given.isEmpty())
        return refuse(Refusal::NoName);
    const QString path = QFileInfo(given).absoluteFilePath();
    const auto mayReplace = [&](const QString& file) {
        for (const QString& allowed : options.mayReplace) {
            if (!allowed.isEmpty() && platform::samePlace(placeOf(QFileInfo(allowed).absoluteFilePath()), file))
                return true;
        }
        return false;
    };
    // An allowed name lifts only the name test. A link of that name still has its target tested
    // below.
    const bool namedAllowed = mayReplace(placeOf(path));
    // The name the system opens: Windows drops dots and blanks at the end.
    const QString opened = platform::nameAsOpened(path);
    if (!namedAllowed && hasDrawingName(opened))
        return refuse(Refusal::DrawingName, QStringLiteral(".") + QFileInfo(opened).suffix());

    // Not followed, so a link whose target is gone shows up as a link and not as ENOENT, which
    // would pass for a new file.
    const Look link = platform::lookAt(path, false);
    if (link.error != 0) {
        if (link.error != ENOENT)
            return refuse(Refusal::SystemError, link.reason, false, link.error);
        // A new file: its folder must be there.
        const QString parent = QFileInfo(path).absolutePath();
        if (!platform::lookAt(parent, true).folder)
            return refuse(Refusal::NoFolder, parent);
        return placeOf(path);
    }

    QString target = placeOf(path);
    Look st = link;
    const bool isLink = link.isLink;
    if (isLink) {
        // Resolves the whole chain of links; the result is empty when the target does not exist.
        // st then describes the target, so the tests below judge it and not the link.
        target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty() || (st = platform::lookAt(target, true)).error != 0)
            return refuse(Refusal::LinkToNothing);
    }
    if (!st.regular)
        return refuse(st.folder ? Refusal::Folder : st.kind, QString(), isLink);
    // Comes before the drawing tests, because a save's own drawing may be open, bear a drawing's
    // name and hold one.
    if (mayReplace(target))
        return target;
    // A direct name needs no second test: a drawing's name gets this far only if allowed, and then
    // the target matched above.
    if (isLink && hasDrawingName(target))
        return refuse(Refusal::DrawingFile, target, true);
    for (const QString& drawing : options.openDrawings) {
        if (drawing.isEmpty())
            continue;
        const Look d = platform::lookAt(drawing, true);
        // Both sides must be regular files, so that their ids were filled in. A hard link
        // /b/notes.txt of /a/plan.dxf has the same id and is refused despite its name; a listed
        // drawing that is gone is passed over.
        if (d.error == 0 && d.regular && d.id == st.id)
            return refuse(Refusal::OpenDrawing, drawing, isLink);
    }
    QByteArray head;
    bool complete = true;
    int e = 0;
    if (QString reason; !platform::headOf(target, kHeadBytes, &head, &complete, &e, &reason))
        return refuse(Refusal::Unreadable, reason, false, e);
    if (startsAsDrawing(head, complete))
        return refuse(Refusal::HoldsDrawing, isLink ? target : QString(), isLink);
    // The resolved path goes back, so that the write can go to the file that was tested.
    return target;
}

QString require(const QString& path, const Options& options)
{
    Refusal refusal;
    const std::optional<QString> target = check(path, options, &refusal);
    // The error carries the path as given, since a refused one has no resolved target.
    if (!target)
        throw safefile::WriteError(path, japaneseText(refusal));
    return *target;
}

} // namespace writeguard
