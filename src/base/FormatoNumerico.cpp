#include "FormatoNumerico.h"

#include "platform/core/FormatSettings.h"

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

// One piece of a picture mask.
struct Peca {
    enum class Tipo { Digito, Ponto, Virgula, Literal };
    Tipo tipo;
    QChar marcador; // '0' or '#' for a digit place
    QString literal;
};

QList<Peca> pecas(const QString &mascara)
{
    QList<Peca> out;
    bool temPonto = false;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype fim = mascara.indexOf(c, i + 1);
            const qsizetype ate = fim < 0 ? mascara.size() : fim;
            out.append({Peca::Tipo::Literal, QChar(), mascara.mid(i + 1, ate - i - 1)});
            i = ate;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            out.append({Peca::Tipo::Digito, c, QString()});
        } else if (c == QLatin1Char('.')) {
            // Only the first point is the decimal point; any other is dropped.
            if (!temPonto)
                out.append({Peca::Tipo::Ponto, c, QString()});
            temPonto = true;
        } else if (c == QLatin1Char(',')) {
            out.append({Peca::Tipo::Virgula, c, QString()});
        } else {
            out.append({Peca::Tipo::Literal, QChar(), QString(c)});
        }
    }
    return out;
}

QString literais(const QList<Peca> &lista, qsizetype de, qsizetype ate)
{
    QString out;
    for (qsizetype i = de; i < ate; ++i)
        if (lista.at(i).tipo == Peca::Tipo::Literal)
            out += lista.at(i).literal;
    return out;
}

QString invertido(QString s)
{
    std::reverse(s.begin(), s.end());
    return s;
}

} // namespace

QString FormatarNumero(const QString &mascaraInteira, double valor)
{
    const core::FormatSettings &fmt = core::moduleFormat();
    const QString mascara = mascaraInteira.section(QLatin1Char(';'), 0, 0);
    if (mascara.isEmpty())
        return fmt.formatFloat(valor);

    const QList<Peca> lista = pecas(mascara);
    qsizetype primeiro = -1;
    qsizetype ultimo = -1;
    qsizetype ponto = -1;
    bool agrupa = false;
    for (qsizetype i = 0; i < lista.size(); ++i) {
        switch (lista.at(i).tipo) {
        case Peca::Tipo::Digito:
            if (primeiro < 0)
                primeiro = i;
            ultimo = i;
            break;
        case Peca::Tipo::Ponto:
            ponto = i;
            break;
        case Peca::Tipo::Virgula:
            agrupa = true;
            break;
        case Peca::Tipo::Literal:
            break;
        }
    }
    if (primeiro < 0)
        return literais(lista, 0, lista.size());

    // The integer places run from the first digit place to the decimal point
    // (or the last place), the decimal places from the point to the last place.
    const qsizetype fimInteiro = ponto >= 0 && ponto < ultimo ? ponto : ultimo + 1;
    const qsizetype inicioDecimal = ponto >= 0 && ponto < ultimo ? ponto + 1 : ultimo + 1;
    int zerosInteiros = 0;
    for (qsizetype i = primeiro; i < fimInteiro; ++i) {
        const Peca &p = lista.at(i);
        if (p.tipo == Peca::Tipo::Digito && (p.marcador == QLatin1Char('0') || zerosInteiros > 0))
            ++zerosInteiros;
    }
    int decimaisMin = 0;
    int decimaisMax = 0;
    for (qsizetype i = std::max(inicioDecimal, primeiro); i <= ultimo; ++i) {
        const Peca &p = lista.at(i);
        if (p.tipo != Peca::Tipo::Digito)
            continue;
        ++decimaisMax;
        if (p.marcador == QLatin1Char('0'))
            decimaisMin = decimaisMax;
    }

    const bool negativo = valor < 0;
    const QString fixo = QString::number(std::fabs(valor), 'f', decimaisMax);
    QString inteiros = fixo.section(QLatin1Char('.'), 0, 0);
    QString decimais = fixo.section(QLatin1Char('.'), 1, 1);
    while (decimais.size() > decimaisMin && decimais.endsWith(QLatin1Char('0')))
        decimais.chop(1);
    if (inteiros == QLatin1String("0") && zerosInteiros == 0)
        inteiros.clear();
    while (inteiros.size() < zerosInteiros)
        inteiros.prepend(QLatin1Char('0'));
    auto soZeros = [](const QString &d) { return d.count(QLatin1Char('0')) == d.size(); };
    const bool ehZero = soZeros(inteiros) && soZeros(decimais);

    // Digits fill the integer places from the right; text between places
    // stays where it is as long as digits remain to its left, and digits
    // beyond the places go in front of the first one.
    QString parteInteira;
    qsizetype resto = inteiros.size();
    int colocados = 0;
    auto poeDigito = [&] {
        ++colocados;
        if (agrupa && colocados > 1 && (colocados - 1) % 3 == 0)
            parteInteira += fmt.thousandSeparator;
        parteInteira += inteiros.at(--resto);
    };
    for (qsizetype i = fimInteiro - 1; i >= primeiro; --i) {
        const Peca &p = lista.at(i);
        if (p.tipo == Peca::Tipo::Digito && resto > 0)
            poeDigito();
        else if (p.tipo == Peca::Tipo::Literal && resto > 0)
            parteInteira += invertido(p.literal);
    }
    while (resto > 0)
        poeDigito();
    parteInteira = invertido(parteInteira);

    // Decimal digits fill their places from the left.
    QString parteDecimal;
    qsizetype usados = 0;
    for (qsizetype i = std::max(inicioDecimal, primeiro); i <= ultimo; ++i) {
        const Peca &p = lista.at(i);
        if (usados >= decimais.size())
            break;
        if (p.tipo == Peca::Tipo::Digito)
            parteDecimal += decimais.at(usados++);
        else if (p.tipo == Peca::Tipo::Literal)
            parteDecimal += p.literal;
    }

    QString numero = parteInteira;
    if (!parteDecimal.isEmpty())
        numero += fmt.decimalSeparator + parteDecimal;
    if (negativo && !ehZero)
        numero.prepend(QLatin1Char('-'));

    // Text before the first and after the last digit place stays.
    return literais(lista, 0, primeiro) + numero + literais(lista, ultimo + 1, lista.size());
}
