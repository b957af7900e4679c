#pragma once

#include <QString>
#include <stdexcept>

namespace host {

// Raised by every automation call that fails: a lost host, a refused
// interface query, a value of the wrong kind, an index out of range.
class HostError : public std::runtime_error
{
public:
    explicit HostError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace host
