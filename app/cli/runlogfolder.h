#pragma once

// Where the run logs lie, as the help names it for this edition's users.

#ifdef _WIN32
#define TARNWICK_RUN_LOG_FOLDER "%LOCALAPPDATA%\\tarnwick\\"
#else
#define TARNWICK_RUN_LOG_FOLDER "$XDG_STATE_HOME/tarnwick/"
#endif
