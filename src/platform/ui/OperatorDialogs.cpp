#include "OperatorDialogs.h"

#include <QDebug>
#include <QObject>

#include <atomic>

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

} // namespace ui
