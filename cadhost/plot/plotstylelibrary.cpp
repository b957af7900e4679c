/*
 * Lists the plot style tables that can be chosen and loads one by its name. Without a folder the
 * two names stand for tables built in code; with one, each call reads the directory again, and a
 * .ctb goes through readCtb, whose reason is put after the file's path.
 */
#include "plotstylelibrary.h"

#include <QDir>
#include <QFile>

namespace cadplot {
namespace {

// A .ctb holds a few kilobytes; anything far larger is no plot style table.
constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

} // namespace

QStringList PlotStyleLibrary::names() const
{
    if (m_folder.isEmpty())
        return {QStringLiteral("acad.ctb"), QStringLiteral("monochrome.ctb")};
    return QDir(m_folder).entryList({QStringLiteral("*.ctb"), QStringLiteral("*.stb")},
                                    QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
}

std::optional<PlotStyleTable> PlotStyleLibrary::load(const QString& name, QString* error) const
{
    // The match is case-sensitive and against bare file names, so a name holding a path is refused
    // before it is joined to the folder.
    if (!names().contains(name)) {
        *error = QStringLiteral("no plot style table \"%1\"").arg(name);
        return std::nullopt;
    }
    if (m_folder.isEmpty())
        return name == u"monochrome.ctb" ? PlotStyleTable::monochrome() : PlotStyleTable::asDrawn();
    if (name.endsWith(QLatin1String(".stb"), Qt::CaseInsensitive))
        return PlotStyleTable::asDrawn();
    QFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes) {
        *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.isOpen() ? QStringLiteral("too large") : file.errorString());
        return std::nullopt;
    }
    QString why;
    auto table = readCtb(file.readAll(), &why);
    if (!table)
        *error = QStringLiteral("%1: %2").arg(file.fileName(), why);
    return table;
}

} // namespace cadplot
