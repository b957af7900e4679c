#pragma once

// The one check every file the programs write passes first. A file may be
// written when it is new (in a folder that is there) or an existing regular
// file that holds no drawing: not named as one (.dxf, .dwg, .dwt, .dxb,
// .bak), not starting as one (ASCII DXF, also after a byte order mark or
// 999 comments; binary DXF; DWG), not an open drawing under any name or hard
// link, and not reached through a link to any of these. Devices, pipes,
// sockets and folders are refused too, so a mistyped name can neither
// replace a drawing nor block the writer.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace writeguard {

struct Options
{
    // Every open drawing's file (absolute); compared as files, so another
    // name or link of one is refused as well.
    QStringList openDrawings;
    // Files that may be replaced although they hold a drawing: a save's own
    // drawing and its .bak. A name here covers that file alone: a link of
    // that name to another file is checked as any other target.
    QStringList mayReplace;
};

// Why a write was refused. The check gives the case and what it concerns;
// each program words it in its own language.
struct Refusal
{
    enum Why {
        NoName,         // no file name at all
        DrawingName,    // named as a drawing; subject: the extension (".dxf")
        NoFolder,       // a new file whose folder is missing; subject: the folder
        LinkToNothing,  // a link whose target is gone
        Folder,         // these five: the file, or the link's target, is no regular file
        Pipe,
        Device,
        Socket,
        NotRegularFile,
        DrawingFile,    // a link to a file named as a drawing; subject: that file
        OpenDrawing,    // an open drawing under this name or another; subject: the drawing
        HoldsDrawing,   // the bytes start as a drawing; subject: the file (through a link)
        Unreadable,     // what it holds cannot be read; subject: the system's reason
        SystemError,    // the file cannot be looked at; subject: the system's reason
    };
    Why why = NoName;
    QString subject;
    bool throughLink = false; // the name is a link and the reason is its target's
    int error = 0;            // Unreadable, SystemError: the system's errno

    bool operator==(const Refusal&) const = default;
};

// For the people at tarnwick: "図面の名前です (.dxf)", "パイプへのリンクです", ...
QString japaneseText(const Refusal& refusal);
// For a CAD host's English command line: "the name is a drawing's", "a link to a pipe", ...
QString englishText(const Refusal& refusal);

// The file the write goes to (links resolved, absolute), or nullopt with
// *refusal saying why not. A relative path is taken from the current folder.
std::optional<QString> check(const QString& path, const Options& options, Refusal* refusal);

// check(), raising safefile::WriteError(path, japaneseText(refusal)) when refused.
QString require(const QString& path, const Options& options = {});

// The name ends in a drawing's extension (any case).
bool hasDrawingName(const QString& path);

// The bytes start as a drawing does. complete: these are the whole file (else
// only its start, and a start of nothing but DXF comments counts as a drawing).
bool startsAsDrawing(const QByteArray& head, bool complete);

} // namespace writeguard
