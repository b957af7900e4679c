/*
 * Holds the fixed texts shown when attaching to the host fails.
 */
#include "attach.h"

namespace host {

QString noHostMessage()
{
    return QStringLiteral("有効な BricsCAD が見つかりません．");
}

QString refusedMessage(RefusalText which)
{
    switch (which) {
    case RefusalText::Acquire: return QStringLiteral("サポートされていません.");
    case RefusalText::PlotRun: return QStringLiteral("not Supports");
    // Select shares the closing return, which also gives the function a result for every value.
    case RefusalText::Select: break;
    }
    return QStringLiteral("サポートされていない");
}

} // namespace host
