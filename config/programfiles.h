#pragma once

#include <QString>

namespace tarnwick {

// Both configuration files lie beside the program file and are named after it,
// never looked up through the working folder or a user profile.
// Path separators are '/', '\\' and ':'; only a dot after the last one starts
// the extension.

// The folder of the program file, with its trailing separator ("" when the path has none).
QString programFolder(const QString& programPath);

// Extension and its dot replaced by "ini" (no dot): Tarnwick.exe -> Tarnwickini.
QString settingsFilePath(const QString& programPath);

// Extension replaced by ".tsv": Tarnwick.exe -> Tarnwick.tsv.
QString definitionFilePath(const QString& programPath);

} // namespace tarnwick
