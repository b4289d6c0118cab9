#include "OperatorDialogs.h"

#include <QDebug>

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

Answer RecordingDialogs::ask(const Prompt &prompt)
{
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    asked.append(prompt);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return prompt.buttons.isEmpty() ? Answer::Ok : prompt.buttons.first();
}

} // namespace ui
