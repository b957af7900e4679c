/*
 * Hands libqpdf file names as UTF-8 and reads its messages likewise.
 */
#include "setpdf_platform.h"

namespace setpdf {

std::string qpdfFileName(const QString& path)
{
    return path.toStdString(); // UTF-8
}

QString qpdfText(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace setpdf
