/*
 * Judges by three environment variables alone: one that is not empty counts as a display, without
 * trying to connect.
 */
#include "display.h"

#include <QtGlobal>

QString noDisplayReason()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    return QStringLiteral("ウィンドウを開くディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)");
}
