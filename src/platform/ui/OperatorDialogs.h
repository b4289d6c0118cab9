#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

namespace ui {

enum class Icon { Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No };

// One question or notice put to the operator.
struct Prompt {
    Icon icon = Icon::Information;
    QString caption;
    QString text;
    QList<Answer> buttons{Answer::Ok};
};

// Everything that stops to ask or tell the operator goes through here, so
// the worker and the device code never build a widget themselves. The
// screens install the Qt implementation; tests install one that records what
// was asked and answers at once.
//
// Thread-safety: implementations may be called from any thread; a call from a
// worker blocks that worker until the operator has answered.
class OperatorDialogs {
public:
    virtual ~OperatorDialogs() = default;
    // A modal message box; returns the button pressed.
    virtual Answer ask(const Prompt &prompt) = 0;
    // Shows one of the module's own dialogs (a QDialog) modally and returns
    // its result code. Without a screen nothing is shown and the result is 0.
    virtual int showModal(QObject &dialog);
};

// The installed implementation. With none installed, prompts are written to
// the log and answered with their first button, as a line running without a
// screen needs.
OperatorDialogs &dialogs();
// Installs an implementation (nullptr restores the default); returns the
// previous one. The caller keeps ownership.
OperatorDialogs *setDialogs(OperatorDialogs *dialogs);

// The module's warning box: warning icon and a single OK button.
void warning(const QString &caption, const QString &text);
// Warning about a device, with the module's standard caption.
void deviceWarning(const QString &text);

inline const QString kWarningCaption = QStringLiteral(".:: Advertência ::.");

} // namespace ui
