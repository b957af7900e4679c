/*
 * Builds a 64-bit magnitude digit by digit and applies the sign last; an empty text or a lone sign
 * gives nullopt.
 */
#include "numbers.h"

#include <limits>

namespace tarnwick {

std::optional<qint32> parseDecimalInt(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Magnitude in 64 bits; -2147483648 is the one value whose magnitude exceeds the maximum.
    const qint64 limit = qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Tested against the limit after each digit, so the magnitude stays far inside 64 bits
        // however long the text is.
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace tarnwick
