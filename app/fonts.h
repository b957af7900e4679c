#pragma once

#include <QFont>

// The designed fonts, falling back to installed Japanese fonts where the
// named ones are missing.
QFont tahomaFont(int pixelSize);
QFont gothicFont(int pixelSize);
