#pragma once

// File names and messages across the libqpdf boundary: the bytes the file
// system takes on POSIX, UTF-8 on Windows (where qpdf opens files with
// _wfopen from UTF-8).

#include <QString>

#include <string>

namespace setpdf {

std::string qpdfFileName(const QString& path);
QString qpdfText(const char* text);

} // namespace setpdf
