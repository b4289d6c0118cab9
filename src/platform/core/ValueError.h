#pragma once

#include <QString>

#include <stdexcept>

namespace core {

// A value that cannot be read as the type asked for (a text that is not a
// number, a number out of an integer's range). The text names the value.
class ValueError : public std::runtime_error {
public:
    explicit ValueError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace core
