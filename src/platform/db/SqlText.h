#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace db {

// A statement text of the program's own, made once and kept (a static
// object). Its bind names are read once, and every engine keeps the
// translated statement under the text's key, so a query that switches to it
// neither parses nor hashes the text again.
class SqlText {
public:
    explicit SqlText(QStringList lines);
    SqlText(const SqlText &) = delete;
    SqlText &operator=(const SqlText &) = delete;

    const QStringList &lines() const { return m_lines; }
    const QString &text() const { return m_text; }
    const QStringList &bindNames() const { return m_bindNames; }
    // Small and dense: engines index their statements by it.
    std::size_t key() const { return m_key; }

    // The kept text for lines that are all string literals (QStringLiteral),
    // found by the literals' addresses and checked against their contents,
    // so a text given again is neither parsed nor hashed; nullptr when a
    // line was built at run time. Kept for the life of the program.
    static const SqlText *kept(const QStringList &lines);
    // The same for a text built from names given as literals (a table, a
    // column): found by the names' addresses and contents; lines() builds
    // it the first time. nullptr when a name was built at run time.
    static const SqlText *keptFor(const QStringList &names,
                                  const std::function<QStringList()> &lines);

private:
    QStringList m_lines;
    QString m_text;
    QStringList m_bindNames;
    std::size_t m_key;
};

} // namespace db
