#include "QtOperatorDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QMessageBox>
#include <QThread>

namespace ui {

Answer QtOperatorDialogs::ask(const Prompt &prompt)
{
    if (QThread::currentThread() == thread())
        return askHere(prompt);
    Answer answer = Answer::Ok;
    QMetaObject::invokeMethod(
        this, [&] { answer = askHere(prompt); }, Qt::BlockingQueuedConnection);
    return answer;
}

int QtOperatorDialogs::showModal(QObject &dialog)
{
    auto *form = qobject_cast<QDialog *>(&dialog);
    if (!form)
        return OperatorDialogs::showModal(dialog);
    if (QThread::currentThread() == thread())
        return form->exec();
    int result = 0;
    QMetaObject::invokeMethod(
        this, [&] { result = form->exec(); }, Qt::BlockingQueuedConnection);
    return result;
}

Answer QtOperatorDialogs::askHere(const Prompt &prompt)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(prompt.caption);
    box.setText(prompt.text);
    switch (prompt.icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QHash<QAbstractButton *, Answer> map;
    for (Answer a : prompt.buttons) {
        QMessageBox::StandardButton b = QMessageBox::Ok;
        switch (a) {
        case Answer::Ok: b = QMessageBox::Ok; break;
        case Answer::Cancel: b = QMessageBox::Cancel; break;
        case Answer::Yes: b = QMessageBox::Yes; break;
        case Answer::No: b = QMessageBox::No; break;
        }
        map.insert(static_cast<QAbstractButton *>(box.addButton(b)), a);
    }
    box.exec();
    return map.value(box.clickedButton(), prompt.buttons.isEmpty() ? Answer::Ok : prompt.buttons.first());
}

} // namespace ui
