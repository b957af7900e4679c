#pragma once

#include "automation.h"

#include <QString>
#include <memory>

namespace host {

// The CAD host is found by this name and never started by us.
inline constexpr char kHostProgId[] = "BricscadApp.AcadApplication";

enum class AttachStatus { NotRunning, Refused, Attached };

struct Attachment
{
    AttachStatus status = AttachStatus::NotRunning;
    std::shared_ptr<IAcadApplication> app; // set when attached
    // When not attached: the cause and what to do about it, for a status
    // line or standard error (message boxes keep their one text).
    QString cause;
};

// Finds the running host and asks it for the application interface.
class IHostConnector
{
public:
    virtual ~IHostConnector() = default;
    virtual Attachment attach() = 0;
};

// What the user is told when attaching fails.
QString noHostMessage();
// The refusal texts differ by the operation that attaches.
enum class RefusalText { Acquire, PlotRun, Select };
QString refusedMessage(RefusalText which);

} // namespace host
