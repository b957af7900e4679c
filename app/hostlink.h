#pragma once

// The link to the CAD host that this edition's program uses: D-Bus on
// Linux, COM on Windows.

#ifdef _WIN32
#include "host/com/comhostconnector.h"
using HostLink = host::ComHostConnector;
#else
#include "host/dbus/dbushostconnector.h"
using HostLink = host::DBusHostConnector;
#endif
