#pragma once

#include "host/attach.h"

class IDialogs;

// Attaches to the host for one handler. When no host is running, or one owns
// the name but does not answer, or it refuses the application interface, the
// user is told so and nullptr comes back.
std::shared_ptr<host::IAcadApplication> attachOrTell(host::IHostConnector& connector, IDialogs& dialogs,
                                                     host::RefusalText refusal);
