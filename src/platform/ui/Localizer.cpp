#include "Localizer.h"

#include <QFile>
#include <QTextStream>

namespace ui {

bool Localizer::loadFromFile(const QString &path)
{
    // Sections are languages in file order, so the file is read by hand
    // rather than through QSettings, which sorts them.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_fileName = path;
    m_sections.clear();
    m_texts.clear();
    QTextStream in(&file);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            if (!m_sections.contains(section))
                m_sections.append(section);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !section.isEmpty())
            m_texts[section].insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return true;
}

QString Localizer::translate(const QString &id, const QString &fallback) const
{
    if (!m_active || m_language < 0 || m_language >= m_sections.size())
        return fallback;
    return m_texts.value(m_sections.at(m_language)).value(id, fallback);
}

} // namespace ui
