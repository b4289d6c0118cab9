#pragma once

#include <QString>

#include <exception>
#include <functional>

// Ends an operation that has already told the operator what went wrong; the
// application-wide handler ignores it.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "Operation aborted"; }
};

// The module's application-wide handler of errors that escape a screen's
// handler. The application object hands every such error to runGuarded()
// (ui::QtGuardedApplication, installed by DBSync); a handler that must be
// guarded under any host calls runGuarded() itself.
using ApplicationExceptionHandler = std::function<void(const QString &message)>;

void setApplicationExceptionHandler(ApplicationExceptionHandler handler);
bool hasApplicationExceptionHandler();

// Runs a screen handler; an escaping error goes to the installed handler (or
// the log when none is installed), a SilentAbort is dropped.
void runGuarded(const std::function<void()> &handler);
