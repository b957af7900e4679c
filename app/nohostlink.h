#pragma once

#include "host/attach.h"

// A program built without a link to the CAD host: every attach finds no
// host, and the cause says that this build cannot reach one.
class NoHostLink : public host::IHostConnector
{
public:
    host::Attachment attach() override;
    qint64 roundTrips() const { return 0; }
};

// The cause NoHostLink gives.
QString noHostLinkCause();
