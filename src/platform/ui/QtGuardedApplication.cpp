#include "QtGuardedApplication.h"

#include <QThread>

namespace ui {

namespace {
QtGuardedApplication::ExceptionHandler &installed()
{
    static QtGuardedApplication::ExceptionHandler handler;
    return handler;
}
} // namespace

QtGuardedApplication::QtGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void QtGuardedApplication::setExceptionHandler(ExceptionHandler handler)
{
    installed() = std::move(handler);
}

bool QtGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Worker threads handle their own errors; only screens report here.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!installed())
            throw;
        // A copy: the handler may run a dialog whose events replace it.
        const ExceptionHandler handler = installed();
        handler(std::current_exception());
        return false;
    }
}

} // namespace ui
