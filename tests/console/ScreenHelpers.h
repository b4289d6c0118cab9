#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// The operator's hands on the offscreen screens: keys and clicks arrive as
// the window system delivers them.
inline void pressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Types each character of `text` as its own key press.
inline void typeText(QWidget *target, const QString &text)
{
    for (QChar c : text) {
        int key = c.unicode();
        if (c == QLatin1Char('\b'))
            key = Qt::Key_Backspace;
        else if (c.isLetter())
            key = c.toUpper().unicode();
        pressKey(target, key, Qt::NoModifier, QString(c));
    }
}

inline void clickOn(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Shows a window and makes it the active one, so focus changes reach its
// widgets as they would on a desktop.
inline bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 50 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return QApplication::activeWindow() == window;
}
