#pragma once

// Drawing folders as the host names them (DWGPREFIX, with its trailing
// separator) and the files in them.

#include <QString>

// The file of a drawing: its folder and its name, with the separator that a
// folder without its trailing one lacks.
QString drawingFile(const QString& folder, const QString& name);

// Whether a folder a person wrote (a table's folder column) names the same
// folder as one the host gave. On Linux the texts must be equal; on Windows
// letter case, '/' for '\' and a trailing separator make no difference.
// Acquisition does not use this: it lists the drawings whose folder text is
// exactly the active drawing's.
bool sameFolder(const QString& written, const QString& host);
