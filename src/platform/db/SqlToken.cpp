#include "SqlToken.h"

#include "Error.h"

namespace db {

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c == QLatin1Char('#');
}

} // namespace

QList<SqlToken> tokenizeSql(const QString &s)
{
    QList<SqlToken> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto push = [&](SqlTokenKind k, qsizetype from, qsizetype to) { out.append({k, s.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = s.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            push(SqlTokenKind::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            push(SqlTokenKind::Comment, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw Error(QStringLiteral("Unterminated comment in SQL"));
            i = end + 2;
            push(SqlTokenKind::Comment, start, i);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n)
                    throw Error(c == QLatin1Char('\'')
                                    ? QStringLiteral("Unterminated string literal in SQL")
                                    : QStringLiteral("Unterminated quoted identifier in SQL"));
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(c == QLatin1Char('\'') ? SqlTokenKind::String : SqlTokenKind::QuotedIdent, start, i);
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && s.at(i + 1) == QLatin1Char(':')) {
                // "::" is a literal colon in the statement text.
                out.append({SqlTokenKind::Punct, QStringLiteral(":")});
                i += 2;
            } else if (i + 1 < n && isIdentPart(s.at(i + 1))) {
                ++i;
                while (i < n && isIdentPart(s.at(i)))
                    ++i;
                push(SqlTokenKind::Bind, start, i);
            } else if (i + 1 < n && s.at(i + 1) == QLatin1Char('"')) {
                const qsizetype end = s.indexOf(QLatin1Char('"'), i + 2);
                if (end < 0)
                    throw Error(QStringLiteral("Unterminated quoted bind name in SQL"));
                // Oracle refuses a zero-length name too; a bind without a
                // name could never be given a value.
                if (end == i + 2)
                    throw Error(QStringLiteral("Empty quoted bind name in SQL"));
                out.append({SqlTokenKind::Bind, QLatin1Char(':') + s.mid(i + 2, end - i - 2)});
                i = end + 1;
            } else {
                ++i;
                push(SqlTokenKind::Punct, start, i);
            }
        } else if (isIdentStart(c)) {
            while (i < n && isIdentPart(s.at(i)))
                ++i;
            push(SqlTokenKind::Ident, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n && (s.at(i).isDigit() || s.at(i) == QLatin1Char('.')))
                ++i;
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && s.at(j).isDigit()) {
                    i = j;
                    while (i < n && s.at(i).isDigit())
                        ++i;
                }
            }
            push(SqlTokenKind::Number, start, i);
        } else {
            static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", "=>", "**"};
            bool matched = false;
            for (const char *op : twoChar) {
                if (s.mid(i, 2) == QLatin1String(op)) {
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched)
                ++i;
            push(SqlTokenKind::Punct, start, i);
        }
    }
    return out;
}

} // namespace db
