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

// The file the write goes to (links resolved, absolute), or nullopt with
// *reason saying why it is refused ("the name is a drawing's", "a pipe", ...).
// A relative path is taken from the current folder.
std::optional<QString> check(const QString& path, const Options& options, QString* reason);

// check(), raising safefile::WriteError(path, reason) when refused.
QString require(const QString& path, const Options& options = {});

// The name ends in a drawing's extension (any case).
bool hasDrawingName(const QString& path);

// The bytes start as a drawing does. complete: these are the whole file (else
// only its start, and a start of nothing but DXF comments counts as a drawing).
bool startsAsDrawing(const QByteArray& head, bool complete);

} // namespace writeguard
