#include "FormatoNumerico.h"

#include "platform/db/FormatSettings.h"

#include <cmath>

QString FormatarNumero(const QString &mascaraInteira, double valor)
{
    const db::FormatSettings &fmt = db::moduleFormat();
    QString mascara = mascaraInteira.section(QLatin1Char(';'), 0, 0);
    if (mascara.isEmpty())
        return fmt.formatFloat(valor);

    // Where the digits go: the integer part's digit slots, the decimals' slots.
    qsizetype ponto = -1;
    bool agrupa = false;
    int zerosInteiros = 0;
    int decimaisMin = 0;
    int decimaisMax = 0;
    bool primeiroDigito = true;
    qsizetype primeiroSlot = -1;
    qsizetype ultimoSlot = -1;
    QChar aspas;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara.at(i);
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            aspas = c;
            continue;
        }
        if (c == QLatin1Char('.') && ponto < 0) {
            ponto = i;
        } else if (c == QLatin1Char(',')) {
            agrupa = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (primeiroDigito) {
                primeiroSlot = i;
                primeiroDigito = false;
            }
            ultimoSlot = i;
            if (ponto < 0) {
                if (c == QLatin1Char('0') || zerosInteiros > 0)
                    ++zerosInteiros;
            } else {
                ++decimaisMax;
                if (c == QLatin1Char('0'))
                    decimaisMin = decimaisMax;
            }
        }
    }
    if (primeiroSlot < 0)
        return mascara;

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
    if (agrupa) {
        for (qsizetype pos = inteiros.size() - 3; pos > 0; pos -= 3)
            inteiros.insert(pos, fmt.thousandSeparator);
    }
    QString numero = inteiros;
    if (!decimais.isEmpty())
        numero += fmt.decimalSeparator + decimais;
    const bool ehZero =
        inteiros.remove(fmt.thousandSeparator).toLongLong() == 0 && decimais.toLongLong() == 0;
    if (negativo && !ehZero)
        numero.prepend(QLatin1Char('-'));

    // Literal text before the first and after the last digit slot stays.
    QString antes;
    QString depois;
    auto literais = [&mascara](qsizetype de, qsizetype ate) {
        QString out;
        QChar q;
        for (qsizetype i = de; i < ate; ++i) {
            const QChar c = mascara.at(i);
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
                continue;
            }
            if (c != QLatin1Char('0') && c != QLatin1Char('#') && c != QLatin1Char(',') &&
                c != QLatin1Char('.'))
                out += c;
        }
        return out;
    };
    antes = literais(0, primeiroSlot);
    depois = literais(ultimoSlot + 1, mascara.size());
    return antes + numero + depois;
}
