#pragma once

#include <QString>

#include <stdexcept>

namespace print {

// A failure to deliver a print job, with the stage at which it happened so
// that callers can tell the operator what went wrong in their own words.
class Error : public std::runtime_error {
public:
    enum class Stage { Open, Write, Close };

    Error(Stage stage, const QString &message)
        : std::runtime_error(message.toStdString()), m_stage(stage), m_message(message)
    {
    }
    Stage stage() const { return m_stage; }
    const QString &message() const { return m_message; }

private:
    Stage m_stage;
    QString m_message;
};

} // namespace print
