#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace setup {

// Rows of text cells in columns aligned with blanks, for a terminal: each
// column as wide as its widest cell, two blanks between columns, no blanks
// after the last one.
class TextColumns {
public:
    explicit TextColumns(const QStringList &header) { m_rows.append(header); }

    void add(const QStringList &row) { m_rows.append(row); }
    QString text() const;

private:
    QList<QStringList> m_rows;
};

} // namespace setup
