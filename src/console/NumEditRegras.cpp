#include "NumEditRegras.h"

namespace NumEditRegras {

namespace {

constexpr QChar kBackspace(0x08);
constexpr QChar kCopiar(0x03);
constexpr QChar kColar(0x16);
constexpr QChar kRecortar(0x18);

// Removes the selection, leaving the caret where it began.
Edicao semSelecao(Edicao e)
{
    if (e.selecaoTamanho > 0) {
        e.texto.remove(e.selecaoInicio, e.selecaoTamanho);
        e.cursor = e.selecaoInicio;
        e.selecaoTamanho = 0;
    }
    e.selecaoInicio = e.cursor;
    return e;
}

Edicao digita(const Edicao &atual, QChar c)
{
    Edicao e = semSelecao(atual);
    e.texto.insert(e.cursor, c);
    e.cursor += 1;
    e.selecaoInicio = e.cursor;
    return e;
}

Resultado aplicada(const Edicao &e)
{
    return {Efeito::Aplicada, e};
}

Resultado recusada(const Edicao &e)
{
    return {Efeito::Recusada, e};
}

} // namespace

double TextoParaValor(const QString &texto, const QString &nomeComponente, QChar separadorDecimal)
{
    if (!nomeComponente.isEmpty() && texto == nomeComponente)
        return 0;
    QString numero = QStringLiteral("0");
    bool temSeparador = false;
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            numero.append(c);
        } else if (c == separadorDecimal && !temSeparador) {
            numero.append(QLatin1Char('.'));
            temSeparador = true;
        }
    }
    const double valor = numero.toDouble();
    if (numero != QLatin1String("0") && texto.startsWith(QLatin1Char('-')))
        return -valor;
    return valor;
}

QString ValorParaTexto(double valor, int decimais, QChar separadorDecimal)
{
    QString texto = QString::number(valor, 'f', decimais);
    if (texto.startsWith(QLatin1Char('-')) &&
        TextoParaValor(texto, QString(), QLatin1Char('.')) == 0)
        texto.remove(0, 1); // no "-0,00"
    texto.replace(QLatin1Char('.'), separadorDecimal);
    return texto;
}

QString TextoFormatado(double valor, int decimais, QChar separadorDecimal, QChar separadorMilhar)
{
    QString texto = ValorParaTexto(valor, decimais, separadorDecimal);
    const bool negativo = texto.startsWith(QLatin1Char('-'));
    qsizetype fimInteiro = texto.indexOf(separadorDecimal);
    if (fimInteiro < 0)
        fimInteiro = texto.size();
    const qsizetype inicio = negativo ? 1 : 0;
    for (qsizetype i = fimInteiro - 3; i > inicio; i -= 3)
        texto.insert(i, separadorMilhar);
    return texto;
}

Resultado Tecla(const Edicao &atual, QChar tecla, int decimais, QChar separadorDecimal,
                const QString &nomeComponente)
{
    QChar c = tecla;
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = separadorDecimal;
    const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool menos = c == QLatin1Char('-');
    const bool separador = c == separadorDecimal;
    const bool controle = c == kCopiar || c == kColar || c == kRecortar;
    if (!digito && !menos && !separador && !controle && c != kBackspace)
        return recusada(atual);

    const double valor = TextoParaValor(atual.texto, nomeComponente, separadorDecimal);
    const bool nadaSelecionado = atual.selecaoTamanho == 0;
    const bool tudoSelecionado = !atual.texto.isEmpty() && atual.selecaoInicio == 0 &&
                                 atual.selecaoTamanho == atual.texto.size();

    // Nothing may be typed before the minus sign.
    if (valor < 0 && atual.cursor == 0 && nadaSelecionado && !menos)
        return recusada(atual);
    if (separador && decimais == 0)
        return recusada(atual);
    if (controle)
        return {Efeito::Repassada, atual};

    if (menos) {
        if (tudoSelecionado)
            return aplicada(digita(atual, c));
        Edicao e = atual;
        if (valor > 0) {
            e.texto.prepend(QLatin1Char('-'));
            e.cursor += 1;
            e.selecaoInicio += 1;
        } else if (valor < 0 && e.texto.startsWith(QLatin1Char('-'))) {
            e.texto.remove(0, 1);
            e.cursor = qMax(e.cursor - 1, 0);
            e.selecaoInicio = qMax(e.selecaoInicio - 1, 0);
        }
        return aplicada(e);
    }

    if (c == kBackspace) {
        Edicao e = atual;
        if (e.selecaoTamanho > 0)
            return aplicada(semSelecao(e));
        if (e.cursor > 0) {
            e.texto.remove(e.cursor - 1, 1);
            e.cursor -= 1;
        }
        e.selecaoInicio = e.cursor;
        return aplicada(e);
    }

    const qsizetype posSeparador = atual.texto.indexOf(separadorDecimal);
    if (separador && !tudoSelecionado) {
        if (posSeparador >= 0) {
            Edicao e = atual;
            e.cursor = static_cast<int>(posSeparador) + 1;
            e.selecaoInicio = e.cursor;
            e.selecaoTamanho = 0;
            return aplicada(e);
        }
        Edicao e = semSelecao(atual);
        if (e.texto.size() - e.cursor > decimais)
            e.texto.truncate(e.cursor + decimais);
        return aplicada(digita(e, c));
    }

    // A digit after the separator with every decimal place taken.
    if (digito && nadaSelecionado && posSeparador >= 0 && atual.cursor > posSeparador &&
        atual.texto.size() - posSeparador - 1 >= decimais) {
        if (atual.cursor >= atual.texto.size())
            return recusada(atual);
        Edicao e = atual;
        e.texto.chop(1);
        return aplicada(digita(e, c));
    }
    return aplicada(digita(atual, c));
}

} // namespace NumEditRegras
