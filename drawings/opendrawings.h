#pragma once

// The files of the drawings open in the host, as it names them (DWGPREFIX
// and DWGNAME): what no file this program writes may replace.

#include "host/attach.h"

#include <QStringList>

// Raises HostError when the host fails while it is asked.
QStringList openDrawingFiles(host::IAcadApplication& app);
