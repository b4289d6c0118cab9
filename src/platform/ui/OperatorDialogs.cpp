#include "OperatorDialogs.h"

#include <QDebug>
#include <QObject>

#include <atomic>
#include <mutex>

namespace ui {

namespace {

class LogDialogs : public OperatorDialogs {
public:
    Answer ask(const Prompt &prompt) override
    {
        qWarning().noquote() << prompt.caption << prompt.text;
        return prompt.buttons.isEmpty() ? Answer::Ok : prompt.buttons.first();
    }
};

LogDialogs g_logDialogs;
std::atomic<OperatorDialogs *> g_installed{nullptr};

} // namespace

int OperatorDialogs::showModal(QObject &dialog)
{
    qWarning().noquote() << "not shown without a screen:" << dialog.objectName();
    return 0;
}

OperatorDialogs &dialogs()
{
    OperatorDialogs *d = g_installed.load();
    return d ? *d : g_logDialogs;
}

OperatorDialogs *setDialogs(OperatorDialogs *d)
{
    return g_installed.exchange(d);
}

void warning(const QString &caption, const QString &text)
{
    dialogs().ask({Icon::Warning, caption, text, {Answer::Ok}});
}

void deviceWarning(const QString &text)
{
    warning(kWarningCaption, text);
}

namespace {
std::mutex g_recordingMutex;
}

Answer RecordingDialogs::ask(const Prompt &prompt)
{
    std::lock_guard lock(g_recordingMutex);
    asked.append(prompt);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return prompt.buttons.isEmpty() ? Answer::Ok : prompt.buttons.first();
}

int RecordingDialogs::showModal(QObject &dialog)
{
    std::lock_guard lock(g_recordingMutex);
    shown.append(dialog.objectName());
    return 1;
}

} // namespace ui
