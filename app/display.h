#pragma once

#include <QString>

// Why no window can be opened here, or empty when one can.
QString noDisplayReason();
