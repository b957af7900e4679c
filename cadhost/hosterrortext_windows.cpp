/*
 * Words a Win32 error by way of errno where one matches.
 */
#include "hosterrortext.h"

#include "config/win32error.h"

#include <cstring>

namespace cad {

QString windowsErrorText(unsigned long error)
{
    // Zero means no twin: reasonOf() words it.
    if (const int e = win32error::errnoOf(error))
        return QString::fromLocal8Bit(std::strerror(e));
    return win32error::reasonOf(error);
}

} // namespace cad
