#include "SincronizacaoInterface.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

void SincronizarComInterface(const std::function<void()> &fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // Nothing may be thrown through the event loop: carry it back instead.
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                fn();
            } catch (...) {
                erro = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (erro)
        std::rethrow_exception(erro);
}
