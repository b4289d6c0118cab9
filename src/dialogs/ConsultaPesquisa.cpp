#include "ConsultaPesquisa.h"

#include "platform/db/Query.h"

#include <stdexcept>

namespace ConsultaPesquisa {

namespace {

// Characters with a meaning in LIKE patterns are escaped with a backslash.
QString literal(const QString &valor)
{
    QString out;
    out.reserve(valor.size() + 4);
    for (QChar c : valor) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

qsizetype linhaDoMarcador(const QStringList &sql, const QString &marcador)
{
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (sql[i].trimmed() == marcador)
            return i;
    return -1;
}

} // namespace

QStringList Monta(const QString &sqlChamador, bool relatorio)
{
    QStringList sql;
    sql.append(relatorio ? QStringLiteral("SELECT T.*  FROM (")
                         : QStringLiteral("SELECT * FROM ("));
    sql.append(sqlChamador.split(QLatin1Char('\n')));
    sql.append(relatorio ? QStringLiteral(") T ") : QStringLiteral(")"));
    sql.append(MarcadorWhere);
    sql.append(MarcadorOrderBy);
    return sql;
}

QString CampoCitado(const QString &campo)
{
    return QLatin1Char('"') + QString(campo).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

Predicado MontaPredicado(const QString &operador, const QString &valor)
{
    const QString v = valor.trimmed();
    const QString parametro = QLatin1Char(':') + ParametroPesquisa;
    const QString like = QStringLiteral("LIKE %1 ESCAPE '\\'").arg(parametro);
    if (operador == QLatin1String("Contendo"))
        return {like, QLatin1Char('%') + literal(v) + QLatin1Char('%')};
    if (operador == QLatin1String("Iniciado"))
        return {like, literal(v) + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {like, QLatin1Char('%') + literal(v)};
    static const QStringList comparacoes{QStringLiteral("="),  QStringLiteral("<"),
                                         QStringLiteral("<="), QStringLiteral(">"),
                                         QStringLiteral(">="), QStringLiteral("<>")};
    if (comparacoes.contains(operador))
        return {operador + QLatin1Char(' ') + parametro, v};
    throw std::invalid_argument("Unknown search operator");
}

Filtro ComFiltro(const QStringList &sql, const QString &campo, const QString &operador,
                 const QString &valor, Caixa caixa)
{
    QString coluna = CampoCitado(campo);
    QString v = valor;
    switch (caixa) {
    case Caixa::Maiusculas:
        coluna = QStringLiteral("Upper(%1)").arg(coluna);
        v = v.toUpper();
        break;
    case Caixa::Minusculas:
        coluna = QStringLiteral("Lower(%1)").arg(coluna);
        v = v.toLower();
        break;
    case Caixa::Identico:
        break;
    }
    const Predicado p = MontaPredicado(operador, v);

    QStringList out = sql;
    const qsizetype where = linhaDoMarcador(out, MarcadorWhere);
    qsizetype order = linhaDoMarcador(out, MarcadorOrderBy);
    if (where >= 0 && order > where) {
        out.remove(where, order - where);
        order = where;
    }
    if (order < 0)
        order = out.size();
    out.insert(order, MarcadorWhere);
    out.insert(order + 1, QStringLiteral("WHERE %1 %2").arg(coluna, p.texto));
    return {out, p.valor};
}

QStringList ComOrdem(const QStringList &sql, const QString &campo)
{
    QStringList out = sql;
    const qsizetype order = linhaDoMarcador(out, MarcadorOrderBy);
    if (order >= 0)
        out.resize(order);
    out.append(MarcadorOrderBy);
    out.append(QStringLiteral("ORDER BY ") + CampoCitado(campo));
    return out;
}

void Filtra(db::Query &q, const QStringList &campos, const QString &campo, const QString &operador,
            const QString &valor, Caixa caixa, const QString &linhaFinal)
{
    bool conhecido = false;
    for (const QString &f : campos)
        conhecido = conhecido || f.compare(campo, Qt::CaseInsensitive) == 0;
    if (!conhecido)
        throw std::invalid_argument("The search field is not one of the statement's fields");
    Filtro f = ComFiltro(q.sql(), campo, operador, valor, caixa);
    if (!linhaFinal.isNull())
        f.sql.append(linhaFinal);
    q.close();
    q.setSql(f.sql);
    q.paramByName(ParametroPesquisa).setAsString(f.valor);
    q.open();
}

} // namespace ConsultaPesquisa
