#include "ConsoleStop.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

QWidget *consoleWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QPushButton *>(QStringLiteral("btnInicio")))
            return w;
    return nullptr;
}

void stopAndClose(int attempt)
{
    constexpr int kAttempts = 100;
    QWidget *console = consoleWindow();
    auto *button = console ? console->findChild<QPushButton *>(QStringLiteral("btnInicio")) : nullptr;
    if (button && attempt == 0 && button->text() == QLatin1String("Parar"))
        button->click();
    if (button && button->text() != QLatin1String("Iniciar") && attempt < kAttempts) {
        QTimer::singleShot(100, qApp, [attempt] { stopAndClose(attempt + 1); });
        return;
    }
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
