#pragma once

#include <QString>

#include <optional>

// The fields of a box string, cut by position whatever its source: 1 to 9
// the product code, 10 to 19 the pre-label id, 20 the temperature letter, 21
// the line-type character, 23 and 24 the pieces, 26 onward the weight in
// grams followed by "g". Positions 22 and 25 carry nothing the line reads.
// A short string gives short or empty fields; nothing is checked here but
// whether the numbers read as numbers.
struct CamposCaixa {
    static CamposCaixa cortar(const QString &caixa);

    // Positions 1 to 9 as a number without leading zeros; empty when they
    // are no integer.
    QString codigoProduto;
    QString numeroCaixa;
    QString temperatura;
    QString tipoLinha;
    QString pecas;
    // Position 26 onward without its first "g".
    QString peso;
    // The weight read in the module's number format; nothing when it is no
    // finite number.
    std::optional<double> gramas;
};
