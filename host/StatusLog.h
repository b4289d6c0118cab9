#pragma once

#include <QIODevice>

// The device a console without a screen writes its status texts and
// diagnostics to ("monitor: ..." lines), turned into log messages of their
// own categories, producao.line.status and producao.line.monitor, so that
// the journal and --quiet tell them from errors. Write-only; whole lines.
class StatusLog : public QIODevice {
public:
    StatusLog();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    QByteArray m_partial;
};
