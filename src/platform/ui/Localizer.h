#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace ui {

// Translations of the screen toolkit's own texts (grid, date editor, dialogs)
// from an INI file with one section per language. Inactive until loaded and
// activated.
class Localizer {
public:
    bool loadFromFile(const QString &path);
    QStringList languages() const { return m_sections; }
    int language() const { return m_language; }
    void setLanguage(int index) { m_language = index; }
    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    const QString &fileName() const { return m_fileName; }
    // The text for an identifier in the selected language, or the fallback.
    QString translate(const QString &id, const QString &fallback) const;

private:
    QString m_fileName;
    QStringList m_sections;
    QHash<QString, QHash<QString, QString>> m_texts;
    int m_language = 0;
    bool m_active = false;
};

} // namespace ui
