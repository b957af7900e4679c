#pragma once

// Win32 errors in the words the POSIX edition uses: the errno value that
// stands for one (so that callers and the Japanese texts see the same
// cases on both editions), and the system's own words for it. Windows only.

#include <QString>

namespace win32error {

// The errno value for a Win32 error (GetLastError()), 0 for one with none.
int errnoOf(unsigned long error);

// The system's words for a Win32 error or HRESULT (FormatMessageW), without
// the line end; empty when the system has none.
QString systemWords(unsigned long error);

// systemWords(), or "Windows error N" when the system has none.
QString reasonOf(unsigned long error);

} // namespace win32error
