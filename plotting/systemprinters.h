#pragma once

// The system's printers of this edition: the spooler's on Windows, CUPS's
// through Qt elsewhere.

#ifdef _WIN32
#include "winprinters.h"
using SystemPrinters = WinPrinters;
#else
#include "qtprinters.h"
using SystemPrinters = QtPrinters;
#endif
