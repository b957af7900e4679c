#pragma once

// A Win32 error code in the words the Linux edition's strerror() gives for
// the same case ("No such file or directory", "Permission denied", ...),
// so that both editions report a failure alike; an error that has no such
// twin in the system's own words. Windows only.

#include <QString>

namespace cad {

QString windowsErrorText(unsigned long error);

} // namespace cad
