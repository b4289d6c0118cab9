#include "LayoutExportacao.h"

#include "base/ComoNumero.h"
#include "platform/config/PrivateFolder.h"
#include "platform/core/FormatSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace layout_exportacao {

QString literalSql(const QString &texto)
{
    QString s = texto;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString identificadorSql(const QString &nome)
{
    QString s = nome;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool ehVariavel(const CampoLayout &campo)
{
    return campo.tipo == QLatin1String("V") || campo.tipo == QLatin1String("U");
}

QString MontarCampoLayout(const CampoLayout &campo, db::FieldType tipoColuna)
{
    const bool fixo = comoNumero(campo.fixo) == 1;
    const bool apara = comoNumero(campo.eliminaEspacoVazio) == 1;
    const QString n = campo.ordemRegistro.isNull()
                          ? QString()
                          : core::moduleFormat().formatFloat(comoNumero(campo.ordemRegistro));
    const QString sufixo = campo.tipo == QLatin1String("U") ? QStringLiteral("UNICODE") : QString();
    const QString tamanho = campo.tamanho;

    if (!ehVariavel(campo)) {
        const QString alias = QStringLiteral(" AS X") + n;
        const QString c = literalSql(campo.conteudo);
        if (apara)
            return QStringLiteral(" TRIM(") + c + QLatin1Char(')') + alias;
        if (fixo)
            return QStringLiteral(" RPAD(") + c + QStringLiteral(", ") + tamanho +
                   QLatin1Char(')') + alias;
        return c + alias;
    }

    const QString alias = QStringLiteral(" AS X") + n + sufixo;
    const QString col = identificadorSql(campo.conteudo);
    const QString formato = literalSql(campo.formato);
    switch (tipoColuna) {
    case db::FieldType::Integer:
    case db::FieldType::Float: {
        const QString conv = QStringLiteral("TO_CHAR(") + col + QStringLiteral(", ") + formato +
                             QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')");
        if (fixo && !apara)
            return QStringLiteral(" RPAD(TRIM(") + conv + QStringLiteral("), ") + tamanho +
                   QLatin1Char(')') + alias;
        if (fixo)
            return QStringLiteral(" TRIM(") + conv + QLatin1Char(')') + alias;
        if (!apara)
            return QLatin1Char(' ') + conv + alias;
        return QStringLiteral(" TRIM( ") + conv + QLatin1Char(')') + alias;
    }
    case db::FieldType::DateTime: {
        const QString conv =
            QStringLiteral("TO_CHAR(") + col + QStringLiteral(" , ") + formato + QLatin1Char(')');
        if (fixo && !apara)
            return QStringLiteral(" RPAD(") + conv + QStringLiteral(", ") + tamanho +
                   QLatin1Char(')') + alias;
        if (fixo)
            return QStringLiteral(" TRIM(") + conv + QLatin1Char(')') + alias;
        if (!apara)
            return QLatin1Char(' ') + conv + alias;
        return QStringLiteral(" TRIM( ") + conv + QLatin1Char(')') + alias;
    }
    case db::FieldType::String:
        if (fixo && !apara)
            return QStringLiteral(" RPAD(") + col + QStringLiteral(", ") + tamanho +
                   QLatin1Char(')') + alias;
        if (apara)
            return QStringLiteral(" TRIM(") + col + QLatin1Char(')') + alias;
        return QLatin1Char(' ') + col + alias;
    default:
        return {};
    }
}

QStringList nomesUnicos(const QStringList &nomes)
{
    QStringList saida;
    QSet<QString> usados;
    for (const QString &nome : nomes) {
        QString candidato = nome;
        for (int i = 1; usados.contains(candidato.toUpper()); ++i)
            candidato = nome + QLatin1Char('_') + QString::number(i);
        usados.insert(candidato.toUpper());
        saida.append(candidato);
    }
    return saida;
}

QString chaveRegistro(const QString &nomeColuna)
{
    const qsizetype p = nomeColuna.indexOf(QLatin1Char('_'));
    return p < 0 ? nomeColuna : nomeColuna.left(p);
}

QString nomeArquivoImpressao(const QString &pasta, const QString &numeroCaixa,
                             const QDateTime &agora)
{
    QString numero = numeroCaixa;
    for (QChar &c : numero)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0)
            c = QLatin1Char('_');
    const QString base = QDir(pasta).filePath(QStringLiteral("etiqueta_") + numero);
    QString nome = base;
    int tentativas = 0;
    while (QFileInfo::exists(nome)) {
        if (++tentativas > 11)
            return {};
        nome = base + agora.toString(QStringLiteral("ddMMyy_HH_mm_ss"));
    }
    return nome;
}

QString pastaArquivosImpressao()
{
    QString temp = QDir::tempPath().left(260);
    if (temp.isEmpty())
        temp = QStringLiteral("/tmp");
    return config::privateFolder(QDir(temp).filePath(QStringLiteral("ZAVRA")));
}

void acrescentarLinhas(const QStringList &nomesColunas, const QStringList &valores,
                       const QList<bool> &deValor, TextoZPL &texto)
{
    const qsizetype n = qMin(nomesColunas.size(), valores.size());
    for (qsizetype i = 0, j = 0; i < n; i = j) {
        const QString chave = chaveRegistro(nomesColunas.at(i));
        QString linha = valores.at(i);
        for (j = i + 1; j < n && chaveRegistro(nomesColunas.at(j)) == chave; ++j)
            linha += valores.at(j);
        // The line is trimmed as a whole; each column keeps its part of it.
        qsizetype inicio = 0;
        qsizetype fim = linha.size();
        while (inicio < fim && linha.at(inicio).unicode() <= 0x20)
            ++inicio;
        while (fim > inicio && linha.at(fim - 1).unicode() <= 0x20)
            --fim;
        for (qsizetype k = i, pos = 0; k < j; pos += valores.at(k).size(), ++k) {
            const qsizetype de = qMax(pos, inicio);
            const qsizetype ate = qMin(pos + valores.at(k).size(), fim);
            if (de >= ate)
                continue;
            const QStringView parte = QStringView(linha).mid(de, ate - de);
            if (k < deValor.size() && deValor.at(k))
                texto.acrescentarValor(parte);
            else
                texto.acrescentarModelo(parte);
        }
        texto.acrescentarModelo(u"\r\n");
    }
}

} // namespace layout_exportacao
