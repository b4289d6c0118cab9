#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure of the database or of the statement layer. The text is what an
// operator or a support engineer reads; it never carries bound values.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace db
