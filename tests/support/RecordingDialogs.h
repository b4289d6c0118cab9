#pragma once

#include "platform/ui/OperatorDialogs.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <mutex>

namespace ui {

// Records every prompt and answers from a queue (then with the first button);
// dialogs are recorded by object name and not shown. Workers may ask from
// their own threads: each call records under the object's lock.
class RecordingDialogs : public OperatorDialogs {
public:
    Answer ask(const Prompt &prompt) override
    {
        const std::lock_guard lock(m_mutex);
        asked.append(prompt);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return prompt.buttons.isEmpty() ? Answer::Ok : prompt.buttons.first();
    }
    int showModal(QObject &dialog) override
    {
        const std::lock_guard lock(m_mutex);
        shown.append(dialog.objectName());
        return 1;
    }

    QList<Prompt> asked;
    QList<Answer> answers;
    QStringList shown;

private:
    std::mutex m_mutex;
};

} // namespace ui
