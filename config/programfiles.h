#pragma once

#include <QString>

namespace tarnwick {

// Both configuration files are named after the program file and never looked
// up through the working folder. Path separators are '/', '\\' and ':'; only a
// dot after the last one starts the extension.

// The folder of the program file, with its trailing separator ("" when the path has none).
QString programFolder(const QString& programPath);

// Extension and its dot replaced by "ini" (no dot): Tarnwick.exe -> Tarnwickini.
QString settingsFilePath(const QString& programPath);

// Extension replaced by ".tsv": Tarnwick.exe -> Tarnwick.tsv.
QString definitionFilePath(const QString& programPath);

// The folder the settings and definition files are used from, with a trailing
// separator: the program's folder where this user may write there, otherwise
// the user's folder of userfolders::configFolder() ($XDG_CONFIG_HOME/tarnwick/,
// on Windows %APPDATA%\tarnwick\). On Linux folders under /usr hold
// installed programs and never count as writable, so that root does not
// leave settings beside /usr/bin/tarnwick; there it looks only. On Windows
// only a file made can tell (a folder's access list decides, as in Program
// Files): a probe file is made there and removed at once.
QString programFilesFolder(const QString& programPath);

// The program path the configuration files are to be named after: the path
// itself when its folder is used, otherwise the same file name in the user's
// folder above. That folder is made if missing, and a settings or definition
// file it lacks is copied from beside the program when one lies there.
// A copy that fails is reported on stderr; the program then starts without it.
QString preparedProgramPath(const QString& programPath);

} // namespace tarnwick
