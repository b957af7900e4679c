#pragma once

#include <QLocale>
#include <QStringView>
#include <optional>

namespace tarnwick {

// A decimal 32-bit signed integer: an optional sign and digits, nothing else
// (no blanks, no decimal point, nothing out of range).
std::optional<qint32> parseDecimalInt(QStringView text);

// While it lives, QLocale() is the C locale: numbers written through it
// (and read back) use "." and no grouping whatever the user's locale, as
// every output meant for programs must. The locale before it comes back at
// its end. QLocale::setDefault is not thread-safe: make the outermost one
// before other threads start (Qt's D-Bus thread with the first connection);
// one inside it changes nothing.
class MachineNumbers
{
public:
    MachineNumbers() : m_changes(m_before != QLocale::c())
    {
        if (m_changes)
            QLocale::setDefault(QLocale::c());
    }
    ~MachineNumbers()
    {
        if (m_changes)
            QLocale::setDefault(m_before);
    }
    MachineNumbers(const MachineNumbers&) = delete;
    MachineNumbers& operator=(const MachineNumbers&) = delete;

private:
    QLocale m_before;
    bool m_changes;
};

} // namespace tarnwick
