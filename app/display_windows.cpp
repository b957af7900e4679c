#include "display.h"

#include <windows.h>

QString noDisplayReason()
{
    // A service's window station has no desktop a person sees.
    USEROBJECTFLAGS flags{};
    if (HWINSTA station = GetProcessWindowStation();
        station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)
        && !(flags.dwFlags & WSF_VISIBLE))
        return QStringLiteral("ウィンドウを開くデスクトップがありません (サービスとして動いています)");
    return QString();
}
