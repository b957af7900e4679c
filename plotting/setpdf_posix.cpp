/*
 * Hands libqpdf names in Qt's file name encoding, reads messages as local text.
 */
#include "setpdf_platform.h"

#include <QFile>

namespace setpdf {

std::string qpdfFileName(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString qpdfText(const char* text)
{
    return QString::fromLocal8Bit(text);
}

} // namespace setpdf
