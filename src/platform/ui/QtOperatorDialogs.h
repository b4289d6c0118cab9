#pragma once

#include "OperatorDialogs.h"

#include <QObject>

namespace ui {

// Message boxes on the user-interface thread. A call from another thread is
// carried over to it and waits for the answer.
class QtOperatorDialogs : public QObject, public OperatorDialogs {
    Q_OBJECT
public:
    Answer ask(const Prompt &prompt) override;
    int showModal(QObject &dialog) override;

private:
    Answer askHere(const Prompt &prompt);
};

} // namespace ui
