#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <optional>

// The text of a PDF file as poppler's pdftotext reads it (layout kept), or
// nothing when the tool is not installed. Bounded: a stuck tool fails the
// caller's check instead of hanging.
inline std::optional<QString> pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                   QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages pdftotext separates with form feeds.
inline int pdfPageCount(const QString &text)
{
    return static_cast<int>(text.count(QLatin1Char('\f')));
}
