#pragma once

// What the write guard asks of the system, one twin per edition
// (writeguard_posix.cpp: lstat, stat, open with O_NONBLOCK; writeguard_windows.cpp:
// reparse points, GetFileType, GetFileInformationByHandle).

#include "writeguard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace writeguard::platform {

// One file whatever its names: device and inode, or volume serial and file index.
struct FileId
{
    quint64 volume = 0;
    quint64 index = 0;
    bool operator==(const FileId&) const = default;
};

struct Look
{
    int error = 0;           // 0: something is there; ENOENT: nothing; else the errno
    QString reason;          // the system's words for error
    bool isLink = false;     // a symbolic link (Windows: also a junction), not followed
    bool regular = false;    // a regular file (of the link's target when followed)
    bool folder = false;
    Refusal::Why kind = Refusal::NotRegularFile; // what it is when not regular
    FileId id;
};

// What lies at path; links are followed when follow is set.
Look lookAt(const QString& path, bool follow);

// The first bytes of the regular file at path, up to limit; never blocks
// (a file that has become a pipe meanwhile is refused). complete: these
// are the whole file. False with *error and *reason set when it cannot be read.
bool headOf(const QString& path, qsizetype limit, QByteArray* head, bool* complete, int* error, QString* reason);

// The path as the system opens it: itself on POSIX; on Windows without the
// dots and blanks at the end of its name, which Windows drops.
QString nameAsOpened(const QString& path);

// Two absolute paths name the same place (Windows: in any letter case).
bool samePlace(const QString& a, const QString& b);

} // namespace writeguard::platform
