#include "ExceptionGuard.h"

#include <QDebug>
#include <QMutex>

namespace {
QMutex g_mutex;
ApplicationExceptionHandler &installed()
{
    static ApplicationExceptionHandler handler;
    return handler;
}
} // namespace

void setApplicationExceptionHandler(ApplicationExceptionHandler handler)
{
    QMutexLocker lock(&g_mutex);
    installed() = std::move(handler);
}

bool hasApplicationExceptionHandler()
{
    QMutexLocker lock(&g_mutex);
    return static_cast<bool>(installed());
}

void runGuarded(const std::function<void()> &handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const SilentAbort &) {
        return;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    ApplicationExceptionHandler h;
    {
        QMutexLocker lock(&g_mutex);
        h = installed();
    }
    if (h) {
        // The handler itself may fail (database gone): that must not escape
        // into the event loop.
        try {
            h(message);
        } catch (const std::exception &e) {
            qWarning().noquote() << message << '|' << QString::fromUtf8(e.what());
        }
    } else {
        qWarning().noquote() << message;
    }
}
