#pragma once

// The user's own folders for what the programs keep, each with a trailing
// '/' and "tarnwick" as its last part. Looks only; creates nothing.

#include <QString>

namespace userfolders {

// Settings and definition files when the program's folder cannot take them:
// $XDG_CONFIG_HOME/tarnwick/ (~/.config/tarnwick/ when that is unset, empty
// or relative); on Windows %APPDATA%\tarnwick\ (the roaming application data).
QString configFolder();

// Run reports: $XDG_STATE_HOME/tarnwick/ (~/.local/state/tarnwick/ when that
// is unset, empty or relative); on Windows %LOCALAPPDATA%\tarnwick\.
QString stateFolder();

} // namespace userfolders
