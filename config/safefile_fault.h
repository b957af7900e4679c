#pragma once

// Inside the checked writer: the fault a test asked for at a step (an errno
// value), or 0 to let the step run.

#include "safefile.h"

namespace safefile {

int injected(Stage stage, const QString& path);

} // namespace safefile
