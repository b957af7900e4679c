#pragma once

// The plot style tables the host offers: the .ctb and .stb files of a
// folder, or two built-in tables when no folder is given.

#include "plotstyletable.h"

#include <QStringList>
#include <optional>

namespace cadplot {

class PlotStyleLibrary
{
public:
    explicit PlotStyleLibrary(QString folder = {}) : m_folder(std::move(folder)) {}

    // Names in name order: "acad.ctb", "monochrome.ctb" without a folder.
    QStringList names() const;
    // A listed table; an error when the name is not listed or the file is bad.
    // Named tables (.stb) are listed but apply nothing here: they give the
    // colours as drawn.
    std::optional<PlotStyleTable> load(const QString& name, QString* error) const;

private:
    QString m_folder;
};

} // namespace cadplot
