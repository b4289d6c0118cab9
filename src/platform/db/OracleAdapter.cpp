#include "OracleAdapter.h"

#include "Error.h"
#include "OracleForms.h"
#include "SqlToken.h"

#include <QSet>

namespace db {

namespace {

using Tok = SqlTokenKind;
using Token = SqlToken;

const QSet<QString> &schemaNames()
{
    static const QSet<QString> names{QStringLiteral("ZAVRA"),     QStringLiteral("ZAVRA_PCP"),
                                     QStringLiteral("ZAVRA_VEN"), QStringLiteral("ZAVRA_PEC"),
                                     QStringLiteral("ZAVRA_MAT"), QStringLiteral("ZAVRA_FIS")};
    return names;
}

// Index of the next significant token at or after i, or -1.
qsizetype nextSig(const QList<Token> &t, qsizetype i)
{
    for (; i < t.size(); ++i)
        if (t[i].significant())
            return i;
    return -1;
}

qsizetype prevSig(const QList<Token> &t, qsizetype i)
{
    for (; i >= 0; --i)
        if (t[i].significant())
            return i;
    return -1;
}

QString quoteLiteral(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

class Rewriter {
public:
    Rewriter(const OracleAdapter::Catalog &catalog, QStringList &binds)
        : m_catalog(catalog), m_binds(binds)
    {
    }

    // Rewrites one statement (no trailing semicolon) into SQLite text.
    QString rewrite(const QList<Token> &in)
    {
        rejectUnsupported(in);
        QList<Token> out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const Token &tok = in[i];
            if (tok.kind == Tok::Bind) {
                QString slot = QStringLiteral("?%1").arg(bindSlot(tok.text.mid(1)));
                // A number right behind a quoted bind name would add its
                // digits to the slot's: :"X"2 is not ?12.
                if (i + 1 < in.size() && in[i + 1].kind == Tok::Number)
                    slot += QLatin1Char(' ');
                out.append({Tok::Ident, slot});
                continue;
            }
            if (tok.kind == Tok::Punct && tok.text == QLatin1String("/")) {
                // Oracle divides numbers exactly; SQLite truncates integer
                // division. Make the dividend real. The space keeps a "*" or
                // "/" right behind from opening a comment ("a // b" would
                // run as "a * 1.0").
                out.append({Tok::Punct, QStringLiteral("* 1.0 / ")});
                continue;
            }
            if (tok.kind != Tok::Ident) {
                out.append(tok);
                // A colon the statement wrote as "::" stays a colon: right
                // before a name or a number, SQLite would read a bind that
                // nobody binds.
                if (tok.kind == Tok::Punct && tok.text == QLatin1String(":") && i + 1 < in.size() &&
                    (in[i + 1].kind == Tok::Ident || in[i + 1].kind == Tok::QuotedIdent ||
                     in[i + 1].kind == Tok::Number))
                    out.append({Tok::Space, QStringLiteral(" ")});
                continue;
            }
            // Gather a dotted chain a.b.c (no spaces inside, as the module writes them).
            QStringList parts{tok.text};
            qsizetype j = i + 1;
            while (j + 1 < in.size() && in[j].kind == Tok::Punct && in[j].text == QLatin1String(".")
                   && (in[j + 1].kind == Tok::Ident || in[j + 1].kind == Tok::QuotedIdent)) {
                parts.append(in[j + 1].text);
                j += 2;
            }
            const qsizetype prev = prevSig(in, i - 1);
            const bool afterDot = prev >= 0 && in[prev].text == QLatin1String(".");
            const qsizetype next = nextSig(in, j);
            const bool callFollows = next >= 0 && in[next].text == QLatin1String("(");
            out.append(rewriteChain(parts, afterDot, callFollows, in, i));
            i = j - 1;
        }
        QString sql;
        for (const Token &t : out)
            sql += t.text;
        return sql;
    }

    int bindSlot(const QString &name)
    {
        const QString upper = name.toUpper();
        qsizetype idx = m_binds.indexOf(upper);
        if (idx < 0) {
            m_binds.append(upper);
            idx = m_binds.size() - 1;
        }
        return static_cast<int>(idx) + 1;
    }

private:
    QList<Token> rewriteChain(const QStringList &parts, bool afterDot, bool callFollows,
                              const QList<Token> &in, qsizetype at)
    {
        QStringList upper;
        for (const QString &p : parts)
            upper.append(p.toUpper());
        const QString dotted = upper.join(QLatin1Char('.'));
        auto ident = [](const QString &s) { return Token{Tok::Ident, s}; };

        if (!afterDot && parts.size() >= 2
            && (upper.last() == QLatin1String("NEXTVAL") || upper.last() == QLatin1String("CURRVAL"))) {
            const QString seq = upper.mid(0, upper.size() - 1).join(QLatin1Char('.'));
            const QString fn = upper.last() == QLatin1String("NEXTVAL") ? QStringLiteral("ora_nextval")
                                                                        : QStringLiteral("ora_currval");
            return {ident(fn + QLatin1Char('(') + quoteLiteral(seq) + QLatin1Char(')'))};
        }
        if (!afterDot && m_catalog.isRoutine && m_catalog.isRoutine(dotted)) {
            const QString fn = OracleAdapter::routineFunctionName(dotted);
            return {ident(callFollows ? fn : fn + QStringLiteral("()"))};
        }
        if (!afterDot && m_catalog.isPackageVariable && m_catalog.isPackageVariable(dotted))
            return {ident(QStringLiteral("ora_pkgvar(") + quoteLiteral(dotted) + QLatin1Char(')'))};

        if (!afterDot && schemaNames().contains(upper.first())) {
            if (parts.size() == 1)
                return {ident(parts.first())};
            const bool looksLikePackage = upper.at(1).startsWith(QLatin1String("PKG_"));
            if (looksLikePackage)
                throw Error(QStringLiteral("Unknown server routine or package variable %1").arg(dotted));
            if (parts.size() > 3)
                throw Error(QStringLiteral("Unsupported name %1").arg(dotted));
            QString name = QLatin1Char('"') + OracleAdapter::storedTableName(upper[0], unquote(parts[1]))
                + QLatin1Char('"');
            if (parts.size() == 3)
                name += QLatin1Char('.') + parts[2];
            return {ident(name)};
        }
        if (parts.size() == 1 && !afterDot) {
            const QString &w = upper.first();
            const qsizetype prev = prevSig(in, at - 1);
            const bool asAlias = prev >= 0 && in[prev].is("AS");
            if (!callFollows && !asAlias) {
                if (w == QLatin1String("SYSDATE"))
                    return {ident(QStringLiteral("ora_sysdate()"))};
                if (w == QLatin1String("USER"))
                    return {ident(QStringLiteral("ora_user()"))};
                if (w == QLatin1String("MINUS"))
                    return {ident(QStringLiteral("EXCEPT"))};
            }
            if (w == QLatin1String("DELETE")) {
                const qsizetype next = nextSig(in, at + 1);
                if (next >= 0 && !in[next].is("FROM"))
                    return {ident(parts.first()), Token{Tok::Space, QStringLiteral(" FROM")}};
            }
        }
        QList<Token> plain;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            if (k)
                plain.append({Tok::Punct, QStringLiteral(".")});
            plain.append(ident(parts[k]));
        }
        return plain;
    }

    static QString unquote(const QString &s)
    {
        if (s.startsWith(QLatin1Char('"')))
            return s.mid(1, s.size() - 2);
        return s.toUpper();
    }

    static void rejectUnsupported(const QList<Token> &t)
    {
        QList<qsizetype> sig;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (t[i].significant())
                sig.append(i);
        auto at = [&](qsizetype k) -> const Token * { return k < sig.size() ? &t[sig[k]] : nullptr; };
        for (qsizetype k = 0; k < sig.size(); ++k) {
            const Token &a = t[sig[k]];
            const Token *b = at(k + 1);
            const Token *c = at(k + 2);
            if (a.text == QLatin1String("(") && b && b->text == QLatin1String("+") && c
                && c->text == QLatin1String(")"))
                throw Error(QStringLiteral("Unsupported construct: outer join operator (+); write LEFT JOIN"));
            if (a.kind != Tok::Ident)
                continue;
            const QString w = a.upper();
            const QString nw = b && b->kind == Tok::Ident ? b->upper() : QString();
            if (w == QLatin1String("CONNECT") && nw == QLatin1String("BY"))
                throw Error(QStringLiteral("Unsupported construct: CONNECT BY"));
            if (w == QLatin1String("START") && nw == QLatin1String("WITH"))
                throw Error(QStringLiteral("Unsupported construct: START WITH"));
            if (w == QLatin1String("FOR") && nw == QLatin1String("UPDATE"))
                throw Error(QStringLiteral("Unsupported construct: FOR UPDATE"));
            if (w == QLatin1String("EXECUTE") && nw == QLatin1String("IMMEDIATE"))
                throw Error(QStringLiteral("Unsupported construct: EXECUTE IMMEDIATE"));
            if (w == QLatin1String("MERGE") && k == 0)
                throw Error(QStringLiteral("Unsupported construct: MERGE"));
            static const QSet<QString> words{QStringLiteral("ROWNUM"), QStringLiteral("PRIOR"),
                                             QStringLiteral("INTERVAL"), QStringLiteral("RETURNING"),
                                             QStringLiteral("LEVEL")};
            if (words.contains(w)) {
                const qsizetype pk = k > 0 ? sig[k - 1] : -1;
                const bool qualified = pk >= 0 && t[pk].text == QLatin1String(".");
                const bool aliased = pk >= 0 && t[pk].is("AS");
                if (!qualified && !aliased)
                    throw Error(QStringLiteral("Unsupported construct: %1").arg(w));
            }
        }
    }

    const OracleAdapter::Catalog &m_catalog;
    QStringList &m_binds;
};

QList<Token> trimTokens(QList<Token> t)
{
    while (!t.isEmpty() && !t.first().significant())
        t.removeFirst();
    while (!t.isEmpty() && !t.last().significant())
        t.removeLast();
    return t;
}

QList<QList<Token>> splitStatements(const QList<Token> &t)
{
    QList<QList<Token>> out;
    QList<Token> cur;
    int depth = 0;
    for (const Token &tok : t) {
        if (tok.kind == Tok::Punct) {
            if (tok.text == QLatin1String("("))
                ++depth;
            else if (tok.text == QLatin1String(")"))
                --depth;
        }
        if (depth == 0 && tok.kind == Tok::Punct && tok.text == QLatin1String(";")) {
            out.append(trimTokens(cur));
            cur.clear();
            continue;
        }
        cur.append(tok);
    }
    cur = trimTokens(cur);
    if (!cur.isEmpty())
        out.append(cur);
    return out;
}

QString firstWord(const QList<Token> &t)
{
    const qsizetype i = nextSig(t, 0);
    return i >= 0 ? t[i].upper() : QString();
}

} // namespace

OracleAdapter::OracleAdapter(Catalog catalog) : m_catalog(std::move(catalog)) {}

QString OracleAdapter::routineFunctionName(const QString &dottedName)
{
    QString n = dottedName.toUpper();
    n.replace(QLatin1Char('.'), QLatin1String("__"));
    return QStringLiteral("ora_") + n;
}

bool OracleAdapter::isSchemaName(const QString &name)
{
    return schemaNames().contains(name.toUpper());
}

QString OracleAdapter::storedTableName(const QString &schema, const QString &table)
{
    return schema.toUpper() + QLatin1Char('.') + table.toUpper();
}

QStringList OracleAdapter::bindNames(const QString &oracleSql)
{
    QStringList names;
    for (const Token &t : tokenizeSql(oracleSql)) {
        if (t.kind != Tok::Bind)
            continue;
        const QString n = t.text.mid(1).toUpper();
        if (!names.contains(n))
            names.append(n);
    }
    return names;
}

Translation OracleAdapter::translate(const QString &oracleSql) const
{
    Translation tr;
    Rewriter rw(m_catalog, tr.bindNames);
    OracleForms forms(m_catalog);
    const QList<Token> all = trimTokens(tokenizeSql(oracleSql));
    if (all.isEmpty())
        throw Error(QStringLiteral("Empty SQL statement"));
    const QString head = firstWord(all);

    if (head == QLatin1String("DECLARE"))
        throw Error(QStringLiteral("Unsupported construct: DECLARE section in a block"));

    if (head == QLatin1String("BEGIN")) {
        tr.isBlock = true;
        QList<QList<Token>> stmts = splitStatements(all);
        // First piece starts with BEGIN; the last must be END.
        if (stmts.isEmpty() || firstWord(stmts.last()) != QLatin1String("END")
            || nextSig(stmts.last(), nextSig(stmts.last(), 0) + 1) >= 0)
            throw Error(QStringLiteral("Block without END"));
        stmts.removeLast();
        QList<Token> &first = stmts.first();
        first.remove(0, nextSig(first, 0) + 1);
        first = trimTokens(first);
        for (const QList<Token> &st : stmts) {
            if (st.isEmpty())
                continue;
            const QString w = firstWord(st);
            if (w == QLatin1String("NULL") && nextSig(st, 1) < 0)
                continue;
            static const QSet<QString> dml{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                           QStringLiteral("DELETE")};
            static const QSet<QString> controlFlow{
                QStringLiteral("IF"),     QStringLiteral("LOOP"),     QStringLiteral("FOR"),
                QStringLiteral("WHILE"),  QStringLiteral("BEGIN"),    QStringLiteral("EXCEPTION"),
                QStringLiteral("DECLARE"), QStringLiteral("SELECT"),  QStringLiteral("COMMIT"),
                QStringLiteral("ROLLBACK"), QStringLiteral("RAISE"),  QStringLiteral("RETURN"),
                QStringLiteral("GOTO"),   QStringLiteral("EXIT")};
            if (dml.contains(w)) {
                tr.steps.append({TranslatedStep::Kind::Sql, rw.rewrite(forms.rewrite(st)), {}, {}});
                continue;
            }
            if (controlFlow.contains(w))
                throw Error(QStringLiteral("Unsupported construct in block: %1").arg(w));
            // name := expr   |   name [ (args) ]
            qsizetype k = nextSig(st, 0);
            QString target;
            if (st[k].kind == Tok::Ident) {
                target = st[k].upper();
                ++k;
                while (k + 1 < st.size() && st[k].text == QLatin1String(".")
                       && st[k + 1].kind == Tok::Ident) {
                    target += QLatin1Char('.') + st[k + 1].upper();
                    k += 2;
                }
                k = nextSig(st, k);
            }
            if (target.isEmpty())
                throw Error(QStringLiteral("Unsupported statement in block"));
            const qsizetype colon = k;
            if (colon >= 0 && st[colon].text == QLatin1String(":")) {
                const qsizetype eq = colon + 1 < st.size() ? colon + 1 : -1;
                if (eq < 0 || st[eq].text != QLatin1String("="))
                    throw Error(QStringLiteral("Unsupported statement in block near ':'"));
                if (!m_catalog.isPackageVariable || !m_catalog.isPackageVariable(target))
                    throw Error(QStringLiteral("Unknown package variable %1").arg(target));
                const QString expr = rw.rewrite(forms.rewrite(st.mid(eq + 1)));
                tr.steps.append({TranslatedStep::Kind::Sql,
                                 QStringLiteral("SELECT ora_set_pkgvar(%1, %2)")
                                     .arg(quoteLiteral(target), expr),
                                 {}, {}});
                continue;
            }
            if (!m_catalog.isRoutine || !m_catalog.isRoutine(target))
                throw Error(QStringLiteral("Unknown server routine %1").arg(target));
            tr.steps.append({TranslatedStep::Kind::Sql,
                             QStringLiteral("SELECT ") + rw.rewrite(forms.rewrite(st)), {}, {}});
        }
        return tr;
    }

    QList<QList<Token>> stmts = splitStatements(all);
    if (stmts.size() != 1)
        throw Error(QStringLiteral("Only one statement per SQL text is allowed"));
    const QList<Token> &st = stmts.first();

    if (head == QLatin1String("SET")) {
        // SET ROLE name IDENTIFIED BY password
        QList<Token> sig;
        for (const Token &t : st)
            if (t.significant())
                sig.append(t);
        if (sig.size() >= 3 && sig[1].is("ROLE")) {
            TranslatedStep step;
            step.kind = TranslatedStep::Kind::SetRole;
            step.role = sig[2].upper();
            if (sig.size() == 6 && sig[3].is("IDENTIFIED") && sig[4].is("BY"))
                step.rolePassword = sig[5].kind == Tok::QuotedIdent
                    ? sig[5].text.mid(1, sig[5].text.size() - 2)
                    : sig[5].text;
            else if (sig.size() != 3)
                throw Error(QStringLiteral("Unsupported form of SET ROLE"));
            tr.steps.append(step);
            return tr;
        }
        throw Error(QStringLiteral("Unsupported construct: SET %1").arg(sig.size() > 1 ? sig[1].upper() : QString()));
    }

    tr.isQuery = head == QLatin1String("SELECT") || head == QLatin1String("WITH");
    const QList<Token> rewritten = forms.rewrite(st);
    if (tr.isQuery) {
        tr.columns = forms.columns();
        tr.exactNames = forms.exactNames();
    }
    tr.steps.append({TranslatedStep::Kind::Sql, rw.rewrite(rewritten), {}, {}});
    return tr;
}

} // namespace db
