#pragma once

// The link to the CAD host that this edition's program uses: D-Bus on
// Linux; on Windows none yet, so the host is reported as not reachable.

#ifdef _WIN32
#include "nohostlink.h"
using HostLink = NoHostLink;
#else
#include "host/dbus/dbushostconnector.h"
using HostLink = host::DBusHostConnector;
#endif
