#pragma once

// Opening a file that must be a regular one (a font map), one twin per
// edition: on Linux without blocking, since open() of a FIFO waits for a
// writer for ever (and the host has already blocked SIGINT and SIGTERM to
// watch them), a device may wait too, and a folder reads as nothing.

#include <QFile>
#include <QString>

namespace cadplot {

// Opens path into file for reading; false with the reason in *error, which
// names the file as shownPath.
bool openRegularFile(const QString& path, const QString& shownPath, QFile& file, QString* error);

} // namespace cadplot
