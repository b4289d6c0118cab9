#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A failure of the database or of the statement layer. The text is what an
// operator or a support engineer reads; it never carries bound values.
class Error : public std::runtime_error {
public:
    // code: SQLite's (extended) result code when SQLite reported the
    // failure, 0 for failures of the statement layer itself.
    explicit Error(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
    {
    }
    const QString &message() const { return m_message; }
    int code() const { return m_code; }

    // The database could not take or keep the work for now (locked by
    // another writer, disk full, I/O error), though the statement itself was
    // sound: the same work may succeed later.
    bool storageFault() const;

private:
    QString m_message;
    int m_code = 0;
};

} // namespace db
