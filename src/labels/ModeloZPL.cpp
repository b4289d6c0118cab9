#include "ModeloZPL.h"

#include "module/Utilitarios.h"

ModeloZPL::ModeloZPL(QString modelo)
    : m_modelo(std::move(modelo)), m_prefixos(prefixosDeComando(m_modelo))
{
}

QString ModeloZPL::prefixosDeComando(const QString &programa)
{
    QString prefixos = QStringLiteral("^~");
    // ^CCx / ~CCx change the format prefix and ^CTx / ~CTx the control
    // prefix; a changed prefix may itself be used to change another one.
    bool mudou = true;
    while (mudou) {
        mudou = false;
        for (qsizetype i = 0; i + 3 < programa.size(); ++i) {
            if (!prefixos.contains(programa.at(i)))
                continue;
            const QChar c1 = programa.at(i + 1).toUpper();
            const QChar c2 = programa.at(i + 2).toUpper();
            if (c1 != QLatin1Char('C') || (c2 != QLatin1Char('C') && c2 != QLatin1Char('T')))
                continue;
            const QChar novo = programa.at(i + 3);
            if (!novo.isSpace() && !prefixos.contains(novo)) {
                prefixos.append(novo);
                mudou = true;
            }
        }
    }
    return prefixos;
}

QString ModeloZPL::neutralizar(QString valor) const
{
    for (QChar &c : valor)
        if (m_prefixos.contains(c))
            c = QLatin1Char(' ');
    return valor;
}

QString ModeloZPL::preencher(const QStringList &colunas, const QList<db::Variant> &valores) const
{
    QString texto = m_modelo;
    for (qsizetype i = 0; i < colunas.size() && i < valores.size(); ++i) {
        const QString &coluna = colunas.at(i);
        const QString simples = QStringLiteral("<<") + coluna + QStringLiteral(">>");
        if (texto.contains(simples, Qt::CaseSensitive))
            texto.replace(simples, neutralizar(valores.at(i).toString()), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + coluna + QStringLiteral(">>");
        if (texto.contains(unicode, Qt::CaseSensitive))
            texto.replace(unicode, neutralizar(HexParaTexto(valores.at(i).toString())),
                          Qt::CaseInsensitive);
    }
    return texto;
}
