/*
 * Reads whole numbers from grid text and writes decimals with the locale's separator.
 */
#include "gridnumbers.h"

#include "config/numbers.h"

#include <QLocale>

bool parseGridInt(const QString& text, qint32* value)
{
    const std::optional<qint32> v = tarnwick::parseDecimalInt(text);
    // On failure *value is left as the caller set it.
    if (v)
        *value = *v;
    return v.has_value();
}

QString withLocalDecimalPoint(QString text)
{
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString formatFixed(double value, int decimals)
{
    return withLocalDecimalPoint(QString::number(value, 'f', decimals));
}
