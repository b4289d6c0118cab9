#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// The interface-language switch: a fixed list of languages and the active one
// (1-based). Translation components read the active index.
class LanguageDispatcher {
public:
    explicit LanguageDispatcher(QStringList names) : m_names(std::move(names)) {}

    int numOfLanguages() const { return static_cast<int>(m_names.size()); }
    QString languageName(int index) const { return m_names.value(index - 1); }
    int activeLanguage() const { return m_active; }
    // Out-of-range indexes are ignored.
    void setActiveLanguage(int index)
    {
        if (index >= 1 && index <= numOfLanguages())
            m_active = index;
    }

private:
    QStringList m_names;
    int m_active = 1;
};

} // namespace ui
