#include "OracleForms.h"

#include "Error.h"

#include <QSet>

namespace db {

namespace {

using Kind = SqlTokenKind;

// One item of a select list as Oracle reports it.
struct Item {
    QString name;
    bool star = false;
    SqlType type = SqlType::Unknown;
    QString bind; // the item has this bind's type
};

// A token, or a parenthesised group of them.
struct Node {
    SqlToken tok;
    bool group = false;
    QList<Node> kids;
    // The Oracle text this node stands for. A rewrite that replaces a range
    // gives the range's text to its first new node and none to the others, so
    // the text of a range is always that of its nodes put together.
    QString original;
    QList<Item> items; // a group holding a query: its columns
};

using Level = QList<Node>;

struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
};

Node leaf(Kind kind, const QString &text)
{
    Node n;
    n.tok = {kind, text};
    return n;
}

Node word(const char *w)
{
    return leaf(Kind::Ident, QLatin1String(w));
}

Node space()
{
    return leaf(Kind::Space, QStringLiteral(" "));
}

Node punct(const char *p)
{
    return leaf(Kind::Punct, QLatin1String(p));
}

Node quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return leaf(Kind::QuotedIdent, QLatin1Char('"') + q + QLatin1Char('"'));
}

Node stringLiteral(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return leaf(Kind::String, QLatin1Char('\'') + q + QLatin1Char('\''));
}

Node groupOf(Level kids)
{
    Node n;
    n.group = true;
    n.tok = {Kind::Punct, QStringLiteral("(")};
    n.kids = std::move(kids);
    return n;
}

bool isSig(const Node &n)
{
    return n.group || n.tok.significant();
}

bool isWord(const Node &n, const char *w)
{
    return !n.group && n.tok.kind == Kind::Ident
        && n.tok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Node &n, const char *p)
{
    return !n.group && n.tok.kind == Kind::Punct && n.tok.text == QLatin1String(p);
}

bool isName(const Node &n)
{
    return !n.group && (n.tok.kind == Kind::Ident || n.tok.kind == Kind::QuotedIdent);
}

bool isQuery(const Node &n)
{
    if (!n.group)
        return false;
    for (const Node &k : n.kids)
        if (isSig(k))
            return isWord(k, "SELECT") || isWord(k, "WITH");
    return false;
}

// The outer-join marker "(+)".
bool isMarker(const Node &n)
{
    if (!n.group)
        return false;
    int sig = 0;
    bool plus = false;
    for (const Node &k : n.kids) {
        if (!isSig(k))
            continue;
        ++sig;
        plus = isPunct(k, "+");
    }
    return sig == 1 && plus;
}

qsizetype nextSig(const Level &lv, qsizetype i, qsizetype end)
{
    for (; i >= 0 && i < end; ++i)
        if (isSig(lv[i]))
            return i;
    return -1;
}

qsizetype prevSig(const Level &lv, qsizetype i, qsizetype begin)
{
    for (; i >= begin && i >= 0; --i)
        if (isSig(lv[i]))
            return i;
    return -1;
}

QString originalOf(const Level &lv, qsizetype from, qsizetype to)
{
    QString s;
    for (qsizetype i = from; i < to; ++i)
        s += lv[i].original;
    return s;
}

// Nodes of [from, to) without the blanks at either end.
Level slice(const Level &lv, qsizetype from, qsizetype to)
{
    const qsizetype a = nextSig(lv, from, to);
    if (a < 0)
        return {};
    const qsizetype b = prevSig(lv, to - 1, a);
    return lv.mid(a, b - a + 1);
}

void replaceRange(Level &lv, qsizetype from, qsizetype to, Level with)
{
    const QString text = originalOf(lv, from, to);
    for (Node &n : with)
        n.original.clear();
    if (!with.isEmpty())
        with.first().original = text;
    lv.remove(from, to - from);
    for (qsizetype k = 0; k < with.size(); ++k)
        lv.insert(from + k, with[k]);
}

void append(Level &to, const Level &more)
{
    for (const Node &n : more)
        to.append(n);
}

// Any node of the range, or of its groups that are not subqueries, for which
// pred holds.
bool anyNode(const Level &lv, qsizetype from, qsizetype to, const std::function<bool(const Node &)> &pred)
{
    for (qsizetype i = from; i < to; ++i) {
        if (pred(lv[i]))
            return true;
        if (lv[i].group && !isQuery(lv[i]) && anyNode(lv[i].kids, 0, lv[i].kids.size(), pred))
            return true;
    }
    return false;
}

// Pieces of [from, to) between commas of this level.
QList<Range> splitCommas(const Level &lv, qsizetype from, qsizetype to)
{
    QList<Range> out;
    qsizetype start = from;
    for (qsizetype i = from; i < to; ++i) {
        if (isPunct(lv[i], ",")) {
            out.append({start, i});
            start = i + 1;
        }
    }
    out.append({start, to});
    return out;
}

const QSet<QString> &nonValueWords()
{
    static const QSet<QString> w = [] {
        QSet<QString> s;
        for (const char *k : {"AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "WHEN", "THEN",
                              "ELSE", "END", "SELECT", "FROM", "WHERE", "GROUP", "ORDER", "HAVING", "BY",
                              "AS", "ON", "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "FULL", "CROSS",
                              "NATURAL", "USING", "UNION", "INTERSECT", "MINUS", "EXCEPT", "ALL",
                              "DISTINCT", "UNIQUE", "ASC", "DESC", "NULLS", "SET", "VALUES", "INTO",
                              "INSERT", "UPDATE", "DELETE", "CONNECT", "START", "WITH", "PRIOR", "EXISTS",
                              "ANY", "SOME", "FOR", "RETURNING", "OVER", "PARTITION", "LIMIT"})
            s.insert(QLatin1String(k));
        return s;
    }();
    return w;
}

const QSet<QString> &valueWords()
{
    static const QSet<QString> w{QStringLiteral("NULL"),    QStringLiteral("SYSDATE"),
                                 QStringLiteral("USER"),    QStringLiteral("ROWNUM"),
                                 QStringLiteral("ROWID"),   QStringLiteral("LEVEL"),
                                 QStringLiteral("CURRENT_DATE"), QStringLiteral("SYSTIMESTAMP")};
    return w;
}

QString unquote(const QString &quoted)
{
    QString s = quoted.mid(1, quoted.size() - 2);
    s.replace(QLatin1String("\"\""), QLatin1String("\""));
    return s;
}

// An identifier as Oracle stores it: upper case unless quoted.
QString identName(const SqlToken &t)
{
    return t.kind == Kind::QuotedIdent ? unquote(t.text) : t.text.toUpper();
}

// Oracle names an expression column after its text, upper-cased, blanks
// (those inside literals too) and comments removed.
QString expressionName(const QString &original)
{
    QString out;
    for (const SqlToken &t : tokenizeSql(original)) {
        if (!t.significant())
            continue;
        if (t.kind == Kind::QuotedIdent)
            out += t.text;
        else if (t.kind == Kind::String)
            out += QString(t.text).remove(QLatin1Char(' ')).toUpper();
        else
            out += t.text.toUpper();
    }
    return out;
}

// End (exclusive) of the dotted name a.b."c" that starts at i.
qsizetype chainEnd(const Level &lv, qsizetype i, qsizetype end)
{
    qsizetype j = i + 1;
    while (j + 1 < end && isPunct(lv[j], ".") && isName(lv[j + 1]))
        j += 2;
    return j;
}

QStringList chainParts(const Level &lv, qsizetype i, qsizetype end)
{
    QStringList parts;
    for (qsizetype k = i; k < end; k += 2)
        parts.append(identName(lv[k].tok));
    return parts;
}

// Index of the END that closes the CASE at i, or -1.
qsizetype caseEnd(const Level &lv, qsizetype i, qsizetype end)
{
    int depth = 0;
    for (; i < end; ++i) {
        if (isWord(lv[i], "CASE"))
            ++depth;
        else if (isWord(lv[i], "END") && --depth == 0)
            return i;
    }
    return -1;
}

// End (exclusive) of the operand that starts at i: a literal, bind, name,
// call (with its OVER clause), parenthesised expression or CASE; -1 when
// none starts there.
qsizetype primaryEnd(const Level &lv, qsizetype i, qsizetype end)
{
    const Node &n = lv[i];
    if (n.group)
        return i + 1;
    switch (n.tok.kind) {
    case Kind::String:
    case Kind::Number:
    case Kind::Bind:
        return i + 1;
    case Kind::Ident:
        if (isWord(n, "CASE")) {
            const qsizetype e = caseEnd(lv, i, end);
            return e < 0 ? -1 : e + 1;
        }
        if (nonValueWords().contains(n.tok.upper()))
            return -1;
        [[fallthrough]];
    case Kind::QuotedIdent: {
        qsizetype j = chainEnd(lv, i, end);
        const qsizetype g = nextSig(lv, j, end);
        if (g >= 0 && lv[g].group && lv[j - 1].tok.kind == Kind::Ident) {
            j = g + 1;
            const qsizetype over = nextSig(lv, j, end);
            if (over >= 0 && isWord(lv[over], "OVER")) {
                const qsizetype w = nextSig(lv, over + 1, end);
                if (w >= 0 && lv[w].group)
                    j = w + 1;
            }
        }
        return j;
    }
    default:
        return -1;
    }
}

bool isBinaryOperator(const Node &n)
{
    return isPunct(n, "+") || isPunct(n, "-") || isPunct(n, "*") || isPunct(n, "/") || isPunct(n, "||");
}

bool isAdditive(const Node &n)
{
    return isPunct(n, "+") || isPunct(n, "-") || isPunct(n, "||");
}

bool isSign(const Node &n)
{
    return isPunct(n, "+") || isPunct(n, "-");
}

// An arithmetic expression: operands joined by + - * / ||.
struct Run {
    qsizetype begin = -1;
    qsizetype end = -1; // -1: no operand starts at begin
    QList<qsizetype> ops;
};

Run scanRun(const Level &lv, qsizetype i, qsizetype end)
{
    Run r;
    r.begin = i;
    bool operand = true;
    QList<qsizetype> ops;
    while (i >= 0 && i < end) {
        if (operand) {
            if (isSign(lv[i])) {
                i = nextSig(lv, i + 1, end);
                continue;
            }
            const qsizetype e = primaryEnd(lv, i, end);
            if (e < 0)
                break;
            r.end = e;
            r.ops = ops;
            operand = false;
            i = nextSig(lv, e, end);
        } else {
            if (!isBinaryOperator(lv[i]))
                break;
            ops.append(i);
            operand = true;
            i = nextSig(lv, i + 1, end);
        }
    }
    return r;
}

// Conjuncts of a condition: pieces between the ANDs of this level (the AND
// of a BETWEEN excepted). `hasOr` tells that the level itself has an OR, so
// that the pieces are not conjuncts.
QList<Range> conjuncts(const Level &lv, qsizetype from, qsizetype to, bool &hasOr)
{
    QList<Range> out;
    hasOr = false;
    bool between = false;
    qsizetype start = from;
    for (qsizetype i = from; i < to; ++i) {
        if (isWord(lv[i], "BETWEEN")) {
            between = true;
        } else if (isWord(lv[i], "AND")) {
            if (between) {
                between = false;
            } else {
                out.append({start, i});
                start = i + 1;
            }
        } else if (isWord(lv[i], "OR")) {
            hasOr = true;
        }
    }
    out.append({start, to});
    if (hasOr)
        return {{from, to}};
    return out;
}

Level joinWith(const QList<Level> &parts, const char *separator)
{
    Level out;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k) {
            out.append(space());
            out.append(word(separator));
            out.append(space());
        }
        append(out, parts[k]);
    }
    return out;
}

// Clause keywords of one select block (indices in the block).
struct Clauses {
    qsizetype select = -1, listBegin = -1, listEnd = -1;
    qsizetype from = -1, fromEnd = -1;
    qsizetype where = -1, whereEnd = -1;
    qsizetype group = -1, having = -1;
    qsizetype order = -1, orderEnd = -1;
    bool distinct = false;
};

Clauses locate(const Level &b)
{
    Clauses c;
    c.select = nextSig(b, 0, b.size());
    QList<qsizetype> marks;
    for (qsizetype i = c.select + 1; i < b.size(); ++i) {
        const Node &n = b[i];
        if (n.group || n.tok.kind != Kind::Ident)
            continue;
        const qsizetype next = nextSig(b, i + 1, b.size());
        const bool byFollows = next >= 0 && isWord(b[next], "BY");
        if (isWord(n, "FROM") && c.from < 0) {
            c.from = i;
        } else if (isWord(n, "WHERE") && c.where < 0) {
            c.where = i;
        } else if (isWord(n, "GROUP") && byFollows) {
            c.group = i;
        } else if (isWord(n, "HAVING")) {
            c.having = i;
        } else if (isWord(n, "ORDER") && byFollows) {
            c.order = i;
        } else if (!(isWord(n, "CONNECT") || isWord(n, "START") || isWord(n, "FOR") || isWord(n, "LIMIT"))) {
            continue;
        }
        marks.append(i);
    }
    auto endOf = [&](qsizetype start) {
        qsizetype e = b.size();
        for (qsizetype m : marks)
            if (m > start && m < e)
                e = m;
        return e;
    };
    c.listBegin = c.select + 1;
    const qsizetype k = nextSig(b, c.listBegin, b.size());
    if (k >= 0 && (isWord(b[k], "DISTINCT") || isWord(b[k], "UNIQUE") || isWord(b[k], "ALL"))) {
        c.distinct = !isWord(b[k], "ALL");
        c.listBegin = k + 1;
    }
    c.listEnd = endOf(c.select);
    if (c.from >= 0)
        c.fromEnd = endOf(c.from);
    if (c.where >= 0)
        c.whereEnd = endOf(c.where);
    if (c.order >= 0)
        c.orderEnd = endOf(c.order);
    return c;
}

// One select-list item: its expression and, after it, its alias.
struct ItemSpan {
    qsizetype begin = 0;
    qsizetype exprEnd = 0;
    qsizetype end = 0;
    bool star = false;
    qsizetype alias = -1;
};

QList<ItemSpan> itemSpans(const Level &b, qsizetype from, qsizetype to)
{
    QList<ItemSpan> out;
    for (const Range &piece : splitCommas(b, from, to)) {
        const qsizetype first = nextSig(b, piece.begin, piece.end);
        if (first < 0)
            continue;
        const qsizetype last = prevSig(b, piece.end - 1, first);
        ItemSpan it{first, last + 1, last + 1, false, -1};
        const Node &l = b[last];
        const qsizetype p = prevSig(b, last - 1, first);
        if (isPunct(l, "*")) {
            it.star = p < 0 || isPunct(b[p], ".");
        } else if (p >= 0 && isName(l) && (b[p].group || b[p].tok.kind != Kind::Punct)
                   && (l.tok.kind == Kind::QuotedIdent
                       || (!nonValueWords().contains(l.tok.upper()) && !valueWords().contains(l.tok.upper())))) {
            const qsizetype e = isWord(b[p], "AS") ? prevSig(b, p - 1, first) : p;
            // "AS b" alone names nothing: the rewrite would take the whole
            // list before it for the expression.
            if (e < 0)
                throw Error(QStringLiteral("Missing expression before AS in a select list"));
            it.alias = last;
            it.exprEnd = e + 1;
        }
        out.append(it);
    }
    return out;
}

// The tables of a FROM clause, with the names that qualify their columns.
struct TableRef {
    qsizetype begin = 0;
    qsizetype end = 0;
    QStringList qualifiers;
    QString table; // stored name; empty for a subquery
    QList<Item> items; // a subquery's columns
};

QString storedName(const QStringList &parts)
{
    if (parts.size() == 2 && OracleAdapter::isSchemaName(parts[0]))
        return OracleAdapter::storedTableName(parts[0], parts[1]);
    return parts.join(QLatin1Char('.'));
}

QList<TableRef> tableRefs(const Level &b, qsizetype from, qsizetype to)
{
    QList<TableRef> out;
    bool expectTable = true;
    for (qsizetype i = nextSig(b, from, to); i >= 0; i = nextSig(b, i + 1, to)) {
        if (!expectTable) {
            if (isPunct(b[i], ",") || isWord(b[i], "JOIN"))
                expectTable = true;
            continue;
        }
        TableRef ref;
        ref.begin = i;
        qsizetype j = i + 1;
        if (b[i].group) {
            ref.items = b[i].items;
        } else if (isName(b[i]) && !nonValueWords().contains(b[i].tok.upper())) {
            j = chainEnd(b, i, to);
            const QStringList parts = chainParts(b, i, j);
            ref.table = storedName(parts);
            ref.qualifiers = {parts.last(), parts.join(QLatin1Char('.'))};
        } else {
            continue;
        }
        ref.end = j;
        qsizetype a = nextSig(b, j, to);
        if (a >= 0 && isWord(b[a], "AS"))
            a = nextSig(b, a + 1, to);
        if (a >= 0 && isName(b[a])
            && (b[a].tok.kind == Kind::QuotedIdent || !nonValueWords().contains(b[a].tok.upper()))) {
            ref.qualifiers = {identName(b[a].tok)};
            ref.end = a + 1;
        }
        out.append(ref);
        expectTable = false;
        i = ref.end - 1;
    }
    return out;
}

int refOf(const QList<TableRef> &refs, const QString &qualifier)
{
    for (qsizetype k = 0; k < refs.size(); ++k)
        for (const QString &q : refs[k].qualifiers)
            if (q.compare(qualifier, Qt::CaseInsensitive) == 0)
                return static_cast<int>(k);
    return -1;
}

// Names in scope for the columns of a block.
struct Scope {
    QList<TableRef> refs;
    const Scope *outer = nullptr;
};

struct ValueType {
    SqlType type = SqlType::Unknown;
    QString bind;
    bool known() const { return type != SqlType::Unknown || !bind.isEmpty(); }
};

QString bindName(const Node &n)
{
    return n.tok.text.mid(1).toUpper();
}

// A (+) marker's column, and the other columns named in a condition.
struct ColumnUse {
    QStringList parts;
    bool marked = false;
};

void columnUses(const Level &lv, QList<ColumnUse> &out)
{
    for (qsizetype i = 0; i < lv.size(); ++i) {
        const Node &n = lv[i];
        if (n.group) {
            if (!isQuery(n))
                columnUses(n.kids, out);
            continue;
        }
        if (!isName(n) || (i > 0 && isPunct(lv[i - 1], "."))
            || (n.tok.kind == Kind::Ident && (nonValueWords().contains(n.tok.upper())
                                              || valueWords().contains(n.tok.upper()))))
            continue;
        const qsizetype e = chainEnd(lv, i, lv.size());
        const qsizetype next = nextSig(lv, e, lv.size());
        const bool marked = next >= 0 && isMarker(lv[next]);
        const bool isCall = next >= 0 && lv[next].group && !marked;
        if (!isCall)
            out.append({chainParts(lv, i, e), marked});
        i = e - 1;
    }
}

void removeMarkers(Level &lv)
{
    for (qsizetype i = lv.size() - 1; i >= 0; --i) {
        if (isMarker(lv[i]))
            lv.remove(i);
        else if (lv[i].group && !isQuery(lv[i]))
            removeMarkers(lv[i].kids);
    }
}

bool isRownum(const Node &n)
{
    return isWord(n, "ROWNUM");
}

bool isAggregateCall(const Level &lv, qsizetype i)
{
    static const QSet<QString> aggregates{QStringLiteral("COUNT"),  QStringLiteral("SUM"),
                                          QStringLiteral("AVG"),    QStringLiteral("MIN"),
                                          QStringLiteral("MAX"),    QStringLiteral("STDDEV"),
                                          QStringLiteral("VARIANCE"), QStringLiteral("MEDIAN"),
                                          QStringLiteral("LISTAGG")};
    if (lv[i].group || lv[i].tok.kind != Kind::Ident || !aggregates.contains(lv[i].tok.upper()))
        return false;
    const qsizetype g = nextSig(lv, i + 1, lv.size());
    if (g < 0 || !lv[g].group)
        return false;
    const qsizetype over = nextSig(lv, g + 1, lv.size());
    return over < 0 || !isWord(lv[over], "OVER");
}

bool hasAggregate(const Level &lv, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (isAggregateCall(lv, i))
            return true;
        if (lv[i].group && !isQuery(lv[i]) && hasAggregate(lv[i].kids, 0, lv[i].kids.size()))
            return true;
    }
    return false;
}

void rownumToRowNumber(Level &lv, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (isRownum(lv[i])) {
            Node rn = word("ROW_NUMBER");
            rn.original = lv[i].original;
            lv[i] = rn;
            const Level rest{groupOf({}), space(), word("OVER"), space(), groupOf({})};
            for (qsizetype k = 0; k < rest.size(); ++k)
                lv.insert(i + 1 + k, rest[k]);
            i += rest.size();
            to += rest.size();
        } else if (lv[i].group && !isQuery(lv[i])) {
            rownumToRowNumber(lv[i].kids, 0, lv[i].kids.size());
        }
    }
}

} // namespace

// The work of one rewrite: a pass from the innermost groups outwards for the
// structure of each query, then one from the outside in, where each
// expression knows the tables its names refer to.
class OracleForms::Pass {
public:
    explicit Pass(OracleForms &owner) : m_owner(owner) {}

    QList<Item> structure(Level &lv)
    {
        for (Node &n : lv)
            if (n.group)
                n.items = structure(n.kids);
        leafForms(lv);
        return blocks(lv);
    }

    void typed(Level &lv, const Scope *outer)
    {
        struct Span {
            Range range;
            Scope scope;
        };
        QList<Span> spans;
        for (const Range &r : blockRanges(lv)) {
            Span s{r, {}};
            const Level b = lv.mid(r.begin, r.end - r.begin);
            const Clauses c = locate(b);
            if (c.from >= 0)
                s.scope.refs = tableRefs(b, c.from + 1, c.fromEnd);
            s.scope.outer = outer;
            spans.append(s);
        }
        auto scopeAt = [&](qsizetype i) -> const Scope * {
            for (const Span &s : spans)
                if (i >= s.range.begin && i < s.range.end)
                    return &s.scope;
            return outer;
        };
        for (qsizetype i = 0; i < lv.size(); ++i)
            if (lv[i].group)
                typed(lv[i].kids, scopeAt(i));
        for (qsizetype i = 0; i < lv.size(); ++i)
            if (isWord(lv[i], "TO_CHAR"))
                toCharForm(lv, i, scopeAt(i));
        // Segments of one scope each, the last first so that the earlier
        // indices hold.
        QList<Range> segments;
        qsizetype at = 0;
        for (const Span &s : spans) {
            if (s.range.begin > at)
                segments.append({at, s.range.begin});
            segments.append(s.range);
            at = s.range.end;
        }
        if (at < lv.size())
            segments.append({at, lv.size()});
        for (qsizetype k = segments.size() - 1; k >= 0; --k)
            concatRange(lv, segments[k].begin, segments[k].end, scopeAt(segments[k].begin));
        orderNulls(lv);
    }

private:
    // '' is NULL; DATE 'yyyy-mm-dd'; EXTRACT(field FROM date).
    void leafForms(Level &lv)
    {
        for (qsizetype i = 0; i < lv.size(); ++i) {
            Node &n = lv[i];
            if (n.group)
                continue;
            if (n.tok.kind == Kind::String && n.tok.text == QLatin1String("''")) {
                n.tok = {Kind::Ident, QStringLiteral("NULL")};
            } else if (isWord(n, "DATE")) {
                const qsizetype s = nextSig(lv, i + 1, lv.size());
                if (s >= 0 && !lv[s].group && lv[s].tok.kind == Kind::String)
                    replaceRange(lv, i, s + 1,
                                 {word("TO_DATE"), groupOf({lv[s], punct(","), space(),
                                                            stringLiteral(QStringLiteral("YYYY-MM-DD"))})});
            } else if (isWord(n, "EXTRACT")) {
                const qsizetype g = nextSig(lv, i + 1, lv.size());
                if (g < 0 || !lv[g].group)
                    continue;
                const Level &args = lv[g].kids;
                const qsizetype f = nextSig(args, 0, args.size());
                const qsizetype fromWord = f < 0 ? -1 : nextSig(args, f + 1, args.size());
                if (fromWord < 0 || !isWord(args[fromWord], "FROM") || !isName(args[f]))
                    continue;
                const QString field = args[f].tok.upper();
                if (field != QLatin1String("YEAR") && field != QLatin1String("MONTH") && field != QLatin1String("DAY"))
                    throw Error(QStringLiteral("Unsupported construct: EXTRACT(%1 FROM …) of a date; "
                                               "Oracle extracts only YEAR, MONTH and DAY from a DATE")
                                    .arg(field));
                Level callArgs{stringLiteral(field), punct(","), space()};
                append(callArgs, slice(args, fromWord + 1, args.size()));
                replaceRange(lv, i, g + 1, {word("ora_extract"), groupOf(callArgs)});
            }
        }
    }

    // Select blocks of a level: each SELECT up to the next set operator.
    static QList<Range> blockRanges(const Level &lv)
    {
        QList<Range> out;
        bool compound = false;
        for (qsizetype i = 0; i < lv.size(); ++i) {
            if (isWord(lv[i], "SELECT")) {
                if (!out.isEmpty() && out.last().end < 0)
                    out.last().end = i;
                out.append({i, -1});
            } else if (isWord(lv[i], "UNION") || isWord(lv[i], "INTERSECT") || isWord(lv[i], "MINUS")
                       || isWord(lv[i], "EXCEPT")) {
                compound = true;
                if (!out.isEmpty() && out.last().end < 0)
                    out.last().end = i;
            }
        }
        if (!out.isEmpty() && out.last().end < 0) {
            out.last().end = lv.size();
            // A compound's ORDER BY sorts the whole compound.
            if (compound)
                for (qsizetype i = out.last().begin; i < lv.size(); ++i)
                    if (isWord(lv[i], "ORDER")) {
                        const qsizetype by = nextSig(lv, i + 1, lv.size());
                        if (by >= 0 && isWord(lv[by], "BY")) {
                            out.last().end = i;
                            break;
                        }
                    }
        }
        return out;
    }

    QList<Item> blocks(Level &lv)
    {
        const QList<Range> ranges = blockRanges(lv);
        bool compound = false;
        for (const Node &n : lv)
            compound = compound || isWord(n, "UNION") || isWord(n, "INTERSECT") || isWord(n, "MINUS")
                || isWord(n, "EXCEPT");
        QList<Item> first;
        for (qsizetype k = ranges.size() - 1; k >= 0; --k) {
            Level b = lv.mid(ranges[k].begin, ranges[k].end - ranges[k].begin);
            QList<Item> items = block(b, compound);
            lv.remove(ranges[k].begin, ranges[k].end - ranges[k].begin);
            for (qsizetype j = 0; j < b.size(); ++j)
                lv.insert(ranges[k].begin + j, b[j]);
            if (k == 0)
                first = items;
        }
        return first;
    }

    QList<Item> block(Level &b, bool compound)
    {
        Clauses c = locate(b);
        Scope scope;
        if (c.from >= 0)
            scope.refs = tableRefs(b, c.from + 1, c.fromEnd);
        const QList<ItemSpan> spans = itemSpans(b, c.listBegin, c.listEnd);
        QList<Item> items;
        bool star = false;
        for (const ItemSpan &s : spans) {
            items.append(itemInfo(b, s, scope));
            star = star || s.star;
        }

        // Rewrites after the select list keep its indices.
        outerJoins(b);
        const Level limit = rownumLimit(b);
        c = locate(b);
        const bool sortAfterLimit = !limit.isEmpty() && !compound && c.order >= 0;
        if (!limit.isEmpty()) {
            if (c.distinct || c.group >= 0 || c.having >= 0 || hasAggregate(b, c.listBegin, c.listEnd))
                throw Error(QStringLiteral("Unsupported construct: ROWNUM in WHERE together with "
                                           "DISTINCT, GROUP BY or an aggregate"));
            if (sortAfterLimit && star)
                throw Error(QStringLiteral("Unsupported construct: ROWNUM in WHERE with ORDER BY "
                                           "and * in the select list"));
        }
        // Every item gets its Oracle name as alias; under a sort after the
        // limit, a private one that the outer query renames.
        for (qsizetype k = spans.size() - 1; k >= 0; --k) {
            if (spans[k].star)
                continue;
            const QString name = sortAfterLimit ? QStringLiteral("__c%1").arg(k + 1) : items[k].name;
            if (!sortAfterLimit)
                m_owner.m_exactNames.append(name);
            Level alias{space(), word("AS"), space(), quotedName(name)};
            b.remove(spans[k].exprEnd, spans[k].end - spans[k].exprEnd);
            for (qsizetype j = 0; j < alias.size(); ++j)
                b.insert(spans[k].exprEnd + j, alias[j]);
        }
        c = locate(b);
        rownumToRowNumber(b, c.listBegin, c.listEnd);
        c = locate(b);
        if (anyNode(b, 0, b.size(), isRownum))
            throw Error(QStringLiteral("Unsupported construct: ROWNUM here; ROWNUM is accepted in the "
                                       "select list and as ROWNUM <, <= or = n in WHERE"));
        if (limit.isEmpty())
            return items;

        // OFFSET 0 keeps SQLite from merging a limited subquery into the
        // query around it, which would sort before it limits.
        Level limitClause{space(), word("LIMIT"), space()};
        append(limitClause, limit);
        append(limitClause, {space(), word("OFFSET"), space(), leaf(Kind::Number, QStringLiteral("0"))});
        if (compound) {
            // A limit on one member of a compound needs its own query.
            const qsizetype last = prevSig(b, b.size() - 1, 0);
            Level inner = b.mid(0, last + 1);
            append(inner, limitClause);
            Level outer{word("SELECT"), space(), punct("*"), space(), word("FROM"), space(), groupOf(inner)};
            append(outer, b.mid(last + 1));
            b = outer;
        } else if (!sortAfterLimit) {
            const qsizetype last = prevSig(b, b.size() - 1, 0);
            for (qsizetype j = 0; j < limitClause.size(); ++j)
                b.insert(last + 1 + j, limitClause[j]);
        } else {
            b = sortedAfterLimit(b, c, limitClause, items);
        }
        return items;
    }

    // Oracle numbers the rows (ROWNUM) before it sorts them: take the rows
    // in a subquery, sort outside it.
    Level sortedAfterLimit(const Level &b, const Clauses &c, const Level &limitClause, const QList<Item> &items)
    {
        const qsizetype by = nextSig(b, c.order + 1, b.size());
        Level hidden;
        QList<Level> sortKeys;
        int hiddenCount = 0;
        for (const Range &piece : splitCommas(b, by + 1, c.orderEnd)) {
            Level key = slice(b, piece.begin, piece.end);
            // Trailing ASC/DESC and NULLS FIRST/LAST stay outside.
            Level modifiers;
            auto takeLast = [&] {
                const qsizetype last = prevSig(key, key.size() - 1, 0);
                Level m = key.mid(last);
                key = slice(key, 0, last);
                m.prepend(space());
                modifiers = m + modifiers;
            };
            qsizetype last = prevSig(key, key.size() - 1, 0);
            if (last > 0 && (isWord(key[last], "FIRST") || isWord(key[last], "LAST"))) {
                takeLast();
                takeLast();
            }
            last = prevSig(key, key.size() - 1, 0);
            if (last > 0 && (isWord(key[last], "ASC") || isWord(key[last], "DESC")))
                takeLast();
            QString ref;
            const qsizetype s = nextSig(key, 0, key.size());
            if (s >= 0 && prevSig(key, key.size() - 1, 0) == s) {
                if (!key[s].group && key[s].tok.kind == Kind::Number) {
                    const int pos = key[s].tok.text.toInt();
                    if (pos >= 1 && pos <= items.size())
                        ref = QStringLiteral("__c%1").arg(pos);
                } else if (isName(key[s])) {
                    const QString name = identName(key[s].tok);
                    for (qsizetype k = 0; k < items.size() && ref.isEmpty(); ++k)
                        if (items[k].name == name)
                            ref = QStringLiteral("__c%1").arg(k + 1);
                }
            }
            if (ref.isEmpty()) {
                ref = QStringLiteral("__o%1").arg(++hiddenCount);
                hidden.append(punct(","));
                hidden.append(space());
                append(hidden, key);
                append(hidden, {space(), word("AS"), space(), quotedName(ref)});
            }
            Level sortKey{quotedName(ref)};
            append(sortKey, modifiers);
            sortKeys.append(sortKey);
        }
        Level inner = b.mid(0, c.listEnd);
        const qsizetype lastItem = prevSig(inner, inner.size() - 1, 0);
        inner = inner.mid(0, lastItem + 1);
        append(inner, hidden);
        inner.append(space());
        append(inner, slice(b, c.listEnd, c.order));
        append(inner, limitClause);

        Level outer{word("SELECT"), space()};
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (k)
                append(outer, {punct(","), space()});
            append(outer, {quotedName(QStringLiteral("__c%1").arg(k + 1)), space(), word("AS"), space(),
                           quotedName(items[k].name)});
            m_owner.m_exactNames.append(items[k].name);
        }
        append(outer, {space(), word("FROM"), space(), groupOf(inner), space(), word("ORDER"), space(),
                       word("BY"), space()});
        for (qsizetype k = 0; k < sortKeys.size(); ++k) {
            if (k)
                append(outer, {punct(","), space()});
            append(outer, sortKeys[k]);
        }
        append(outer, b.mid(prevSig(b, b.size() - 1, 0) + 1));
        return outer;
    }

    Item itemInfo(const Level &b, const ItemSpan &s, const Scope &scope)
    {
        Item item;
        if (s.star) {
            item.star = true;
            return item;
        }
        if (s.alias >= 0) {
            item.name = identName(b[s.alias].tok);
        } else if (isName(b[s.begin]) && chainEnd(b, s.begin, s.exprEnd) == s.exprEnd
                   && !isRoutine(chainParts(b, s.begin, s.exprEnd))) {
            item.name = identName(b[s.exprEnd - 1].tok);
        } else {
            item.name = expressionName(originalOf(b, s.begin, s.exprEnd));
        }
        const ValueType t = exprType(b, s.begin, s.exprEnd, &scope);
        item.type = t.type;
        item.bind = t.bind;
        return item;
    }

    bool isRoutine(const QStringList &parts) const
    {
        if (parts.size() < 2)
            return false;
        const QString dotted = parts.join(QLatin1Char('.'));
        const OracleAdapter::Catalog &cat = m_owner.m_catalog;
        return (cat.isRoutine && cat.isRoutine(dotted))
            || (cat.isPackageVariable && cat.isPackageVariable(dotted));
    }

    // ---- old-style outer joins ----

    // Turns `FROM a, b WHERE a.x = b.x(+)` into `FROM a LEFT JOIN b ON a.x = b.x`.
    void outerJoins(Level &b)
    {
        if (!anyNode(b, 0, b.size(), isMarker))
            return;
        Clauses c = locate(b);
        auto fail = [](const QString &why) {
            throw Error(QStringLiteral("Unsupported construct: outer join operator (+) %1; write LEFT JOIN")
                            .arg(why));
        };
        if (c.where < 0 || anyNode(b, 0, c.where, isMarker)
            || anyNode(b, c.whereEnd, b.size(), isMarker))
            fail(QStringLiteral("outside the WHERE conditions"));
        // A WHERE wholly in parentheses is the same condition without them.
        {
            const qsizetype first = nextSig(b, c.where + 1, c.whereEnd);
            if (first >= 0 && prevSig(b, c.whereEnd - 1, first) == first && b[first].group
                && !isQuery(b[first])) {
                const Level inner = b[first].kids;
                b.remove(first);
                for (qsizetype j = 0; j < inner.size(); ++j)
                    b.insert(first + j, inner[j]);
                c = locate(b);
            }
        }
        if (anyNode(b, c.from + 1, c.fromEnd, [](const Node &n) {
                return isWord(n, "JOIN") || isWord(n, "ON") || isWord(n, "USING");
            }))
            fail(QStringLiteral("in a query that also uses JOIN"));
        const QList<TableRef> refs = tableRefs(b, c.from + 1, c.fromEnd);
        for (const Range &piece : splitCommas(b, c.from + 1, c.fromEnd)) {
            bool covered = nextSig(b, piece.begin, piece.end) < 0;
            for (const TableRef &r : refs)
                covered = covered
                    || (r.begin == nextSig(b, piece.begin, piece.end) && nextSig(b, r.end, piece.end) < 0);
            if (!covered)
                fail(QStringLiteral("with this FROM clause"));
        }

        bool hasOr = false;
        const QList<Range> conds = conjuncts(b, c.where + 1, c.whereEnd, hasOr);
        QList<Level> kept;
        QList<QList<Level>> on(refs.size());
        QList<QSet<int>> after(refs.size());
        for (const Range &cond : conds) {
            Level nodes = slice(b, cond.begin, cond.end);
            if (!anyNode(nodes, 0, nodes.size(), isMarker)) {
                if (!nodes.isEmpty())
                    kept.append(nodes);
                continue;
            }
            if (hasOr || anyNode(nodes, 0, nodes.size(), [](const Node &n) {
                    return isWord(n, "OR") || isWord(n, "IN");
                }))
                fail(QStringLiteral("in an OR or IN condition"));
            QList<ColumnUse> uses;
            columnUses(nodes, uses);
            int target = -1;
            QSet<int> needs;
            for (const ColumnUse &u : uses) {
                const QString column = u.parts.join(QLatin1Char('.'));
                if (u.parts.size() < 2) {
                    if (u.marked)
                        fail(QStringLiteral("on %1 without its table or alias").arg(column));
                    continue;
                }
                const int ref = refOf(refs, u.parts.mid(0, u.parts.size() - 1).join(QLatin1Char('.')));
                if (u.marked) {
                    if (ref < 0)
                        fail(QStringLiteral("on %1, whose table is not in the FROM clause").arg(column));
                    if (target >= 0 && target != ref)
                        fail(QStringLiteral("on columns of two tables in one condition"));
                    target = ref;
                } else if (ref >= 0) {
                    needs.insert(ref);
                }
            }
            if (target < 0)
                fail(QStringLiteral("after something that is not a column"));
            needs.remove(target);
            removeMarkers(nodes);
            on[target].append(nodes);
            after[target] += needs;
        }

        // Tables that are not outer-joined come first, in their order; each
        // outer-joined one follows the tables its conditions name.
        QList<Level> inner;
        QSet<int> placed;
        for (qsizetype k = 0; k < refs.size(); ++k) {
            if (on[k].isEmpty()) {
                inner.append(b.mid(refs[k].begin, refs[k].end - refs[k].begin));
                placed.insert(static_cast<int>(k));
            }
        }
        if (inner.isEmpty())
            fail(QStringLiteral("on every table of the query"));
        Level from;
        for (qsizetype k = 0; k < inner.size(); ++k) {
            if (k)
                append(from, {punct(","), space()});
            append(from, inner[k]);
        }
        while (placed.size() < refs.size()) {
            int next = -1;
            for (qsizetype k = 0; k < refs.size() && next < 0; ++k)
                if (!placed.contains(static_cast<int>(k)) && placed.contains(after[k]))
                    next = static_cast<int>(k);
            if (next < 0)
                fail(QStringLiteral("joining tables to each other"));
            append(from, {space(), word("LEFT"), space(), word("JOIN"), space()});
            append(from, b.mid(refs[next].begin, refs[next].end - refs[next].begin));
            append(from, {space(), word("ON"), space()});
            append(from, joinWith(on[next], "AND"));
            placed.insert(next);
        }

        Level rebuilt = b.mid(0, c.from + 1);
        rebuilt.append(space());
        append(rebuilt, from);
        rebuilt.append(space());
        append(rebuilt, b.mid(c.fromEnd, c.where - c.fromEnd));
        if (!kept.isEmpty()) {
            rebuilt.append(b[c.where]);
            rebuilt.append(space());
            append(rebuilt, joinWith(kept, "AND"));
            rebuilt.append(space());
        }
        append(rebuilt, b.mid(c.whereEnd));
        b = rebuilt;
    }

    // ---- ROWNUM ----

    // Removes the ROWNUM conditions of the WHERE clause and returns the limit
    // they make; empty when there are none.
    Level rownumLimit(Level &b)
    {
        const Clauses c = locate(b);
        if (c.where < 0 || !anyNode(b, c.where, c.whereEnd, isRownum))
            return {};
        bool hasOr = false;
        const QList<Range> conds = conjuncts(b, c.where + 1, c.whereEnd, hasOr);
        QList<Level> kept;
        Level args;
        for (const Range &cond : conds) {
            Level nodes = slice(b, cond.begin, cond.end);
            QString op;
            Level value;
            if (!hasOr && rownumCondition(nodes, op, value)) {
                if (!args.isEmpty())
                    append(args, {punct(","), space()});
                append(args, value);
                append(args, {punct(","), space(), stringLiteral(op)});
            } else if (!nodes.isEmpty()) {
                kept.append(nodes);
            }
        }
        if (args.isEmpty())
            return {};
        Level rebuilt = b.mid(0, c.where);
        if (!kept.isEmpty()) {
            rebuilt.append(b[c.where]);
            rebuilt.append(space());
            append(rebuilt, joinWith(kept, "AND"));
            rebuilt.append(space());
        }
        append(rebuilt, b.mid(c.whereEnd));
        b = rebuilt;
        return {word("ora_rownum_limit"), groupOf(args)};
    }

    // ROWNUM compared with a number or a bind, either way round.
    static bool rownumCondition(const Level &nodes, QString &op, Level &value)
    {
        QList<qsizetype> sig;
        for (qsizetype i = 0; i < nodes.size(); ++i)
            if (isSig(nodes[i]))
                sig.append(i);
        if (sig.size() < 3 || sig.size() > 4)
            return false;
        static const QSet<QString> ops{QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral("="),
                                       QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>"),
                                       QStringLiteral("!=")};
        auto operatorAt = [&](qsizetype k) {
            const Node &n = nodes[sig[k]];
            return !n.group && n.tok.kind == Kind::Punct && ops.contains(n.tok.text) ? n.tok.text : QString();
        };
        auto valueOf = [&](qsizetype from, qsizetype to) {
            Level v;
            for (qsizetype k = from; k < to; ++k)
                v.append(nodes[sig[k]]);
            const bool number = v.size() == 1 && !v[0].group
                && (v[0].tok.kind == Kind::Number || v[0].tok.kind == Kind::Bind);
            const bool signedNumber = v.size() == 2 && isSign(v[0]) && !v[1].group
                && v[1].tok.kind == Kind::Number;
            return number || signedNumber ? v : Level();
        };
        if (isRownum(nodes[sig.first()])) {
            op = operatorAt(1);
            value = valueOf(2, sig.size());
        } else if (isRownum(nodes[sig.last()])) {
            op = operatorAt(sig.size() - 2);
            value = valueOf(0, sig.size() - 2);
            static const QHash<QString, QString> flipped{{QStringLiteral("<"), QStringLiteral(">")},
                                                         {QStringLiteral(">"), QStringLiteral("<")},
                                                         {QStringLiteral("<="), QStringLiteral(">=")},
                                                         {QStringLiteral(">="), QStringLiteral("<=")}};
            op = flipped.value(op, op);
        } else {
            return false;
        }
        return !op.isEmpty() && !value.isEmpty();
    }

    // ---- types ----

    ValueType exprType(const Level &lv, qsizetype from, qsizetype to, const Scope *scope)
    {
        const qsizetype i = nextSig(lv, from, to);
        if (i < 0)
            return {};
        const Run r = scanRun(lv, i, to);
        if (r.end < 0 || nextSig(lv, r.end, to) >= 0)
            return {};
        QList<qsizetype> additive;
        for (qsizetype op : r.ops)
            if (isAdditive(lv[op]))
                additive.append(op);
        ValueType acc = termType(lv, r.begin, additive.isEmpty() ? r.end : additive.first(), scope);
        for (qsizetype k = 0; k < additive.size(); ++k) {
            const qsizetype end = k + 1 < additive.size() ? additive[k + 1] : r.end;
            const ValueType t = termType(lv, additive[k] + 1, end, scope);
            if (isPunct(lv[additive[k]], "||"))
                acc = {SqlType::Text, {}};
            else if (isPunct(lv[additive[k]], "+"))
                acc = plus(acc, t);
            else
                acc = minus(acc, t);
        }
        return acc;
    }

    static ValueType plus(const ValueType &a, const ValueType &b)
    {
        if (a.type == SqlType::Date && b.type != SqlType::Date)
            return a;
        if (b.type == SqlType::Date && a.type != SqlType::Date)
            return b;
        if (!a.bind.isEmpty() && b.type == SqlType::Number)
            return a;
        if (!b.bind.isEmpty() && a.type == SqlType::Number)
            return b;
        if (a.type == SqlType::Number && b.type == SqlType::Number)
            return a;
        return {};
    }

    static ValueType minus(const ValueType &a, const ValueType &b)
    {
        if (a.type == SqlType::Date) {
            if (b.type == SqlType::Date)
                return {SqlType::Number, {}};
            return b.type == SqlType::Number ? a : ValueType();
        }
        if (!a.bind.isEmpty() && b.type == SqlType::Number)
            return a;
        if (a.type == SqlType::Number && b.type == SqlType::Number)
            return a;
        return {};
    }

    // A product or a signed operand is a number; a lone operand has its own type.
    ValueType termType(const Level &lv, qsizetype from, qsizetype to, const Scope *scope)
    {
        qsizetype p = nextSig(lv, from, to);
        bool sign = false;
        while (p >= 0 && isSign(lv[p])) {
            sign = true;
            p = nextSig(lv, p + 1, to);
        }
        if (p < 0)
            return {};
        const qsizetype e = primaryEnd(lv, p, to);
        if (e < 0)
            return {};
        if (sign || nextSig(lv, e, to) >= 0)
            return {SqlType::Number, {}};
        return operandType(lv, p, e, scope);
    }

    ValueType operandType(const Level &lv, qsizetype p, qsizetype e, const Scope *scope)
    {
        const Node &n = lv[p];
        if (n.group) {
            if (isQuery(n))
                return n.items.isEmpty() ? ValueType() : ValueType{n.items[0].type, n.items[0].bind};
            return exprType(n.kids, 0, n.kids.size(), scope);
        }
        switch (n.tok.kind) {
        case Kind::String:
            return {SqlType::Text, {}};
        case Kind::Number:
            return {SqlType::Number, {}};
        case Kind::Bind:
            return {SqlType::Unknown, bindName(n)};
        default:
            break;
        }
        if (isWord(n, "CASE"))
            return caseType(lv, p, e - 1, scope);
        const qsizetype ce = chainEnd(lv, p, e);
        const QStringList parts = chainParts(lv, p, ce);
        if (ce < e) {
            const qsizetype g = nextSig(lv, ce, e);
            return callType(parts.join(QLatin1Char('.')), lv[g].kids, scope);
        }
        if (parts.size() == 1 && n.tok.kind == Kind::Ident) {
            const QString &w = parts.first();
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("CURRENT_DATE")
                || w == QLatin1String("SYSTIMESTAMP"))
                return {SqlType::Date, {}};
            if (w == QLatin1String("USER"))
                return {SqlType::Text, {}};
            if (w == QLatin1String("ROWNUM") || w == QLatin1String("LEVEL"))
                return {SqlType::Number, {}};
            if (w == QLatin1String("NULL"))
                return {};
        }
        if (parts.last() == QLatin1String("NEXTVAL") || parts.last() == QLatin1String("CURRVAL"))
            return {SqlType::Number, {}};
        if (isRoutine(parts))
            return {};
        return columnType(parts, scope);
    }

    ValueType columnType(const QStringList &parts, const Scope *scope)
    {
        const QString column = parts.last();
        const QString qualifier = parts.mid(0, parts.size() - 1).join(QLatin1Char('.'));
        for (const Scope *s = scope; s; s = s->outer) {
            for (const TableRef &ref : s->refs) {
                if (!qualifier.isEmpty() && refOf({ref}, qualifier) < 0)
                    continue;
                if (ref.table.isEmpty()) {
                    for (const Item &item : ref.items)
                        if (item.name.compare(column, Qt::CaseInsensitive) == 0)
                            return {item.type, item.bind};
                    continue;
                }
                const QHash<QString, SqlType> types = m_owner.tableTypes(ref.table);
                if (const auto it = types.constFind(column.toUpper()); it != types.cend())
                    return {*it, {}};
            }
        }
        return {};
    }

    // The type of the first result of a CASE that tells one.
    ValueType caseType(const Level &lv, qsizetype caseAt, qsizetype endAt, const Scope *scope)
    {
        QList<Range> results;
        qsizetype start = -1;
        int depth = 0;
        for (qsizetype i = caseAt + 1; i <= endAt; ++i) {
            if (isWord(lv[i], "CASE")) {
                ++depth;
                continue;
            }
            if (depth > 0) {
                if (isWord(lv[i], "END"))
                    --depth;
                continue;
            }
            const bool boundary = isWord(lv[i], "WHEN") || isWord(lv[i], "ELSE") || i == endAt;
            if (boundary && start >= 0) {
                results.append({start, i});
                start = -1;
            }
            if (isWord(lv[i], "THEN") || isWord(lv[i], "ELSE"))
                start = i + 1;
        }
        for (const Range &r : results) {
            const ValueType t = exprType(lv, r.begin, r.end, scope);
            if (t.known())
                return t;
        }
        return {};
    }

    ValueType callType(const QString &name, const Level &argsLevel, const Scope *scope)
    {
        static const QSet<QString> dates{QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"),
                                         QStringLiteral("LAST_DAY"), QStringLiteral("NEXT_DAY")};
        static const QSet<QString> texts{
            QStringLiteral("TO_CHAR"),   QStringLiteral("SUBSTR"),   QStringLiteral("RPAD"),
            QStringLiteral("LPAD"),      QStringLiteral("UPPER"),    QStringLiteral("LOWER"),
            QStringLiteral("TRIM"),      QStringLiteral("LTRIM"),    QStringLiteral("RTRIM"),
            QStringLiteral("REPLACE"),   QStringLiteral("CHR"),      QStringLiteral("INITCAP"),
            QStringLiteral("ORA_CONCAT"), QStringLiteral("ORA_DATE_TEXT"), QStringLiteral("ORA_BIND_TEXT"),
            QStringLiteral("ORA_TO_CHAR_DATE")};
        static const QSet<QString> numbers{
            QStringLiteral("TO_NUMBER"), QStringLiteral("COUNT"),     QStringLiteral("SUM"),
            QStringLiteral("AVG"),       QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("LENGTH"),
            QStringLiteral("INSTR"),     QStringLiteral("MOD"),       QStringLiteral("FLOOR"),
            QStringLiteral("CEIL"),      QStringLiteral("ABS"),       QStringLiteral("ORA_EXTRACT"),
            QStringLiteral("ROW_NUMBER"), QStringLiteral("SIGN"),     QStringLiteral("POWER")};
        static const QSet<QString> firstArgument{QStringLiteral("NVL"),   QStringLiteral("COALESCE"),
                                                 QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
                                                 QStringLiteral("MIN"),   QStringLiteral("MAX"),
                                                 QStringLiteral("TRUNC"), QStringLiteral("ROUND")};
        const QString fn = name.toUpper();
        if (dates.contains(fn))
            return {SqlType::Date, {}};
        if (texts.contains(fn))
            return {SqlType::Text, {}};
        if (numbers.contains(fn))
            return {SqlType::Number, {}};
        const QList<Range> args = splitCommas(argsLevel, 0, argsLevel.size());
        auto firstKnown = [&](const QList<qsizetype> &which) -> ValueType {
            for (qsizetype k : which) {
                if (k >= args.size())
                    continue;
                const ValueType t = exprType(argsLevel, args[k].begin, args[k].end, scope);
                if (t.known())
                    return t;
            }
            return {};
        };
        if (firstArgument.contains(fn)) {
            QList<qsizetype> all;
            for (qsizetype k = 0; k < args.size(); ++k)
                all.append(k);
            const ValueType t = firstKnown(fn == QLatin1String("TRUNC") || fn == QLatin1String("ROUND")
                                               ? QList<qsizetype>{0}
                                               : all);
            return t;
        }
        if (fn == QLatin1String("NVL2"))
            return firstKnown({1, 2});
        if (fn == QLatin1String("DECODE")) {
            QList<qsizetype> results;
            for (qsizetype k = 2; k < args.size(); k += 2)
                results.append(k);
            if (args.size() >= 4 && args.size() % 2 == 0)
                results.append(args.size() - 1);
            return firstKnown(results);
        }
        return {};
    }

    // ---- expressions that need types ----

    // TO_CHAR of a date without a date mask formats it as a date; of a bind
    // whose value may be a date, as whatever the value is.
    void toCharForm(Level &lv, qsizetype i, const Scope *scope)
    {
        const qsizetype g = nextSig(lv, i + 1, lv.size());
        if (g < 0 || !lv[g].group)
            return;
        Level &args = lv[g].kids;
        const QList<Range> ranges = splitCommas(args, 0, args.size());
        const ValueType t = exprType(args, ranges[0].begin, ranges[0].end, scope);
        if (t.type == SqlType::Date) {
            lv[i].tok.text = ranges.size() == 1 ? QStringLiteral("ora_date_text") : QStringLiteral("ora_to_char_date");
        } else if (ranges.size() == 1 && !t.bind.isEmpty()) {
            const Level arg = slice(args, ranges[0].begin, ranges[0].end);
            if (arg.size() == 1 && arg[0].tok.kind == Kind::Bind) {
                lv[i].tok.text = QStringLiteral("ora_bind_text");
                append(args, {punct(","), space(), stringLiteral(t.bind)});
            }
        }
    }

    // a || b || c becomes ora_concat(a, b, c) in [from, to) and in the CASE
    // bodies there; returns the new end of the range.
    qsizetype concatRange(Level &lv, qsizetype from, qsizetype to, const Scope *scope)
    {
        QList<Range> cases;
        for (qsizetype i = from; i < to; ++i) {
            if (isWord(lv[i], "CASE")) {
                const qsizetype e = caseEnd(lv, i, to);
                if (e < 0)
                    break;
                cases.append({i, e});
                i = e;
            }
        }
        for (qsizetype k = cases.size() - 1; k >= 0; --k) {
            const qsizetype newEnd = concatRange(lv, cases[k].begin + 1, cases[k].end, scope);
            to += newEnd - cases[k].end;
        }
        QList<Run> runs;
        for (qsizetype i = nextSig(lv, from, to); i >= 0;) {
            const Run r = scanRun(lv, i, to);
            if (r.end < 0) {
                i = nextSig(lv, i + 1, to);
                continue;
            }
            for (qsizetype op : r.ops)
                if (isPunct(lv[op], "||")) {
                    runs.append(r);
                    break;
                }
            i = nextSig(lv, r.end, to);
        }
        for (qsizetype k = runs.size() - 1; k >= 0; --k)
            to += replaceRun(lv, runs[k], scope);
        return to;
    }

    // Oracle's + - and || share one precedence, left to right: a + b || c is
    // (a + b) || c.
    qsizetype replaceRun(Level &lv, const Run &r, const Scope *scope)
    {
        QList<qsizetype> additive;
        for (qsizetype op : r.ops)
            if (isAdditive(lv[op]))
                additive.append(op);
        Level acc = slice(lv, r.begin, additive.first());
        QList<Level> args;
        auto concatArg = [&](Level arg) {
            const ValueType t = exprType(arg, 0, arg.size(), scope);
            if (t.type == SqlType::Date)
                return Level{word("ora_date_text"), groupOf(arg)};
            if (arg.size() == 1 && !arg[0].group && arg[0].tok.kind == Kind::Bind)
                return Level{word("ora_bind_text"),
                             groupOf({arg[0], punct(","), space(), stringLiteral(bindName(arg[0]))})};
            return arg;
        };
        auto closeConcat = [&] {
            Level callArgs;
            for (qsizetype k = 0; k < args.size(); ++k) {
                if (k)
                    append(callArgs, {punct(","), space()});
                append(callArgs, concatArg(args[k]));
            }
            acc = {word("ora_concat"), groupOf(callArgs)};
            args.clear();
        };
        for (qsizetype k = 0; k < additive.size(); ++k) {
            const qsizetype end = k + 1 < additive.size() ? additive[k + 1] : r.end;
            const Level term = slice(lv, additive[k] + 1, end);
            if (isPunct(lv[additive[k]], "||")) {
                if (args.isEmpty())
                    args.append(acc);
                args.append(term);
                continue;
            }
            if (!args.isEmpty())
                closeConcat();
            append(acc, {space(), lv[additive[k]], space()});
            append(acc, term);
        }
        if (!args.isEmpty())
            closeConcat();
        const qsizetype before = lv.size();
        replaceRange(lv, r.begin, r.end, acc);
        return lv.size() - before;
    }

    // Oracle sorts nulls last, SQLite first: say it for every sort key.
    static void orderNulls(Level &lv)
    {
        for (qsizetype i = 0; i < lv.size(); ++i) {
            if (!isWord(lv[i], "ORDER"))
                continue;
            const qsizetype by = nextSig(lv, i + 1, lv.size());
            if (by < 0 || !isWord(lv[by], "BY"))
                continue;
            qsizetype end = by + 1;
            while (end < lv.size()
                   && !(isWord(lv[end], "FOR") || isWord(lv[end], "LIMIT") || isWord(lv[end], "ROWS")
                        || isWord(lv[end], "RANGE") || isWord(lv[end], "UNION") || isWord(lv[end], "MINUS")
                        || isWord(lv[end], "INTERSECT") || isWord(lv[end], "EXCEPT")))
                ++end;
            const QList<Range> keys = splitCommas(lv, by + 1, end);
            for (qsizetype k = keys.size() - 1; k >= 0; --k) {
                const qsizetype last = prevSig(lv, keys[k].end - 1, keys[k].begin);
                if (last < 0 || isWord(lv[last], "FIRST") || isWord(lv[last], "LAST"))
                    continue;
                const Level nulls{space(), word("NULLS"), space(),
                                  word(isWord(lv[last], "DESC") ? "FIRST" : "LAST")};
                for (qsizetype j = 0; j < nulls.size(); ++j)
                    lv.insert(last + 1 + j, nulls[j]);
            }
            i = by;
        }
    }

    OracleForms &m_owner;
};

namespace {

Level build(const QList<SqlToken> &t, qsizetype &i, bool nested)
{
    Level out;
    while (i < t.size()) {
        const SqlToken &k = t[i++];
        if (k.kind == Kind::Punct && k.text == QLatin1String("(")) {
            const qsizetype start = i - 1;
            Node g;
            g.group = true;
            g.tok = k;
            g.kids = build(t, i, true);
            for (qsizetype j = start; j < i; ++j)
                g.original += t[j].text;
            out.append(std::move(g));
        } else if (k.kind == Kind::Punct && k.text == QLatin1String(")")) {
            if (!nested)
                throw Error(QStringLiteral("Unbalanced parentheses in SQL"));
            return out;
        } else {
            Node n;
            // Comments go: nothing reads them, and a "--" comment would
            // swallow what a rewrite puts after it on its line.
            n.tok = k.kind == Kind::Comment ? SqlToken{Kind::Space, QStringLiteral(" ")} : k;
            n.original = k.text;
            out.append(std::move(n));
        }
    }
    if (nested)
        throw Error(QStringLiteral("Unbalanced parentheses in SQL"));
    return out;
}

void flatten(const Level &lv, QList<SqlToken> &out)
{
    for (const Node &n : lv) {
        if (n.group) {
            out.append({Kind::Punct, QStringLiteral("(")});
            flatten(n.kids, out);
            out.append({Kind::Punct, QStringLiteral(")")});
        } else {
            out.append(n.tok);
        }
    }
}

} // namespace

OracleForms::OracleForms(const OracleAdapter::Catalog &catalog) : m_catalog(catalog) {}

QHash<QString, SqlType> OracleForms::tableTypes(const QString &storedTable)
{
    const QString key = storedTable.toUpper();
    if (const auto it = m_tableTypes.constFind(key); it != m_tableTypes.cend())
        return *it;
    QHash<QString, SqlType> types;
    if (m_catalog.columnTypes)
        types = m_catalog.columnTypes(storedTable);
    m_tableTypes.insert(key, types);
    return types;
}

QList<SqlToken> OracleForms::rewrite(const QList<SqlToken> &statement)
{
    m_columns.clear();
    m_exactNames.clear();
    qsizetype at = 0;
    Level top = build(statement, at, false);
    Pass pass(*this);
    const QList<Item> items = pass.structure(top);
    pass.typed(top, nullptr);
    for (const Item &item : items)
        m_columns.append({item.name, item.star, item.type, item.bind});
    QList<SqlToken> out;
    flatten(top, out);
    return out;
}

} // namespace db
