#pragma once

// Lines typed or piped into a stand-in's standard input, delivered one by one
// through the event loop, and the list files that replace them.

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

class InputLines {
public:
    // `line` gets every complete line without its line end; `end` is called
    // once when the input ends.
    InputLines(std::function<void(const QString &)> line, std::function<void()> end)
        : m_line(std::move(line)), m_end(std::move(end)),
          m_notifier(std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read))
    {
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                         [this] { readSome(); });
    }

private:
    void readSome()
    {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier->setEnabled(false);
            if (!m_pending.isEmpty())
                m_line(QString::fromUtf8(m_pending));
            m_pending.clear();
            m_end();
            return;
        }
        m_pending.append(buffer, n);
        qsizetype newline;
        while ((newline = m_pending.indexOf('\n')) >= 0) {
            QByteArray text = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            if (text.endsWith('\r'))
                text.chop(1);
            m_line(QString::fromUtf8(text));
        }
    }

    std::function<void(const QString &)> m_line;
    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
};

// The non-empty lines of a list file; false (with a message) when it cannot
// be read.
inline bool readListFile(const QString &path, QStringList &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            out.append(QString::fromUtf8(line));
    }
    return true;
}
