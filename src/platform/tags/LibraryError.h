#pragma once

#include <QString>

#include <stdexcept>

namespace tags {

// Why a tag client library could not be used. The message is the system's
// text (or names the missing entry point).
class LibraryError : public std::runtime_error {
public:
    enum class Kind { FileMissing, NotLoadable, EntryPointMissing };

    LibraryError(Kind kind, const QString &message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message)
    {
    }

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace tags
