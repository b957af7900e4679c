#pragma once

// What the sheet folder asks of the system, one twin per edition
// (sheetfolder_posix.cpp, sheetfolder_windows.cpp); finding the folders of
// runs that are gone (sheetfolder.cpp) is the same on both.

#include <QString>

namespace sheetfolder {

// Every run's folder is named "<prefix><pid>-<6 characters>".
inline const QString kPrefix = QStringLiteral("tarnwick-set-");

// Whether the process may still live: true also for a number no process of
// this system can have, and for another user's process.
bool processMayLive(qulonglong pid);

// Whether the path is a folder of this user's own, not a link or junction
// to one: what a link leads to is not ours to empty.
bool ownPlainFolder(const QString& path);

} // namespace sheetfolder
