#pragma once

#include <QString>

// A 32-bit signed integer written as digits with an optional sign; false for
// anything else (blanks, a decimal point, out of range, empty).
bool parseGridInt(const QString& text, qint32* value);

// A number written with "." as its decimal point, with the user's locale's
// decimal separator in its place.
QString withLocalDecimalPoint(QString text);

// "%.1f" / "%.3f" with the decimal separator of the user's locale and no
// digit grouping.
QString formatFixed(double value, int decimals);
