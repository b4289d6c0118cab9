#pragma once

#include <QApplication>

#include <exception>
#include <functional>

namespace ui {

// The process's application object with an application-wide exception
// event: an exception that escapes an event handler or slot on the
// user-interface thread goes to the installed handler, and the event loop
// goes on. Without a handler, and on other threads, exceptions propagate as
// with a plain QApplication.
//
// Thread-safety: install the handler on the user-interface thread; it is
// only ever called there.
class QtGuardedApplication : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    QtGuardedApplication(int &argc, char **argv);

    // nullptr removes the handler.
    static void setExceptionHandler(ExceptionHandler handler);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ui
