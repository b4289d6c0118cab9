#pragma once

#include <QList>
#include <QString>

namespace db {

enum class SqlTokenKind { Space, Comment, String, QuotedIdent, Bind, Ident, Number, Punct };

// One token of an Oracle statement. String literals, quoted identifiers,
// comments and binds are single tokens, so rewriting never looks inside them.
struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::Space;
    QString text;

    QString upper() const { return text.toUpper(); }
    bool is(const char *word) const
    {
        return (kind == SqlTokenKind::Ident || kind == SqlTokenKind::Punct)
            && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool significant() const { return kind != SqlTokenKind::Space && kind != SqlTokenKind::Comment; }
};

// Splits Oracle SQL into tokens; "::" is a literal colon. Throws db::Error on
// an unterminated literal, quoted name or comment.
QList<SqlToken> tokenizeSql(const QString &sql);

} // namespace db
