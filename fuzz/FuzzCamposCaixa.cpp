// Fuzz target for the cutting of a box string into its fields. The first
// byte chooses the module's decimal separator and the mode:
//
//   raw       the rest is a box string (Latin-1, or UTF-16 code units with
//             lone surrogates): the fields sit at their fixed positions and
//             widths and, with the two unread positions and the weight's
//             "g", give the string back; a weight read is a finite number,
//             and the string rebuilt with that weight cuts into the same
//             fields;
//   composed  the rest gives the fields (product, pre-label id, letters,
//             pieces, weight in grams as a double), written as a controller
//             writes them; cutting the string gives them back.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "platform/core/FormatSettings.h"
#include "worker/CamposCaixa.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using apoiofuzz::DecimalDoModulo;
using apoiofuzz::verifica;

qsizetype largura(qsizetype tamanho, qsizetype inicio, qsizetype maximo)
{
    return std::clamp<qsizetype>(tamanho - inicio, 0, maximo);
}

bool quase(double a, double b)
{
    return std::fabs(a - b) <= 1e-14 * std::fabs(b) + 1e-15;
}

void confereCorte(const QString &caixa)
{
    const CamposCaixa c = CamposCaixa::cortar(caixa);
    const qsizetype n = caixa.size();
    verifica(c.numeroCaixa.size() == largura(n, 9, 10));
    verifica(c.temperatura.size() == largura(n, 19, 1));
    verifica(c.tipoLinha.size() == largura(n, 20, 1));
    verifica(c.pecas.size() == largura(n, 22, 2));

    // The weight with its first "g" put back where it was.
    const QString bruto = caixa.mid(25);
    const qsizetype g = bruto.indexOf(QLatin1Char('g'));
    QString peso = c.peso;
    if (g >= 0) {
        verifica(!peso.left(g).contains(QLatin1Char('g')));
        peso.insert(g, QLatin1Char('g'));
    }
    verifica(caixa.left(9) + c.numeroCaixa + c.temperatura + c.tipoLinha + caixa.mid(21, 1) +
                 c.pecas + caixa.mid(24, 1) + peso ==
             caixa);

    // A product code is an integer written without leading zeros.
    if (!c.codigoProduto.isEmpty()) {
        bool ok = false;
        const qlonglong produto = c.codigoProduto.toLongLong(&ok);
        verifica(ok && QString::number(produto) == c.codigoProduto && c.codigoProduto.size() <= 9);
    }

    if (!c.gramas)
        return;
    verifica(std::isfinite(*c.gramas));
    if (n < 25)
        return;
    const QString refeita =
        caixa.left(25) + core::moduleFormat().formatFloat(*c.gramas) + QLatin1Char('g');
    const CamposCaixa d = CamposCaixa::cortar(refeita);
    verifica(d.codigoProduto == c.codigoProduto && d.numeroCaixa == c.numeroCaixa &&
             d.temperatura == c.temperatura && d.tipoLinha == c.tipoLinha && d.pecas == c.pecas);
    verifica(d.gramas && quase(*d.gramas, *c.gramas));
}

template <typename T> T le(const uint8_t *&d, size_t &n)
{
    T v{};
    const size_t k = std::min(sizeof v, n);
    std::memcpy(&v, d, k);
    d += k;
    n -= k;
    return v;
}

void confereComposta(const uint8_t *d, size_t n)
{
    const auto produto = static_cast<qlonglong>(le<uint32_t>(d, n) % 999999999u) + 1;
    const auto preEtiqueta = static_cast<qlonglong>(le<uint64_t>(d, n) % 10000000000ull);
    const auto temperatura = QChar(static_cast<char16_t>(le<uint8_t>(d, n)));
    const auto tipoLinha = QChar(static_cast<char16_t>(le<uint8_t>(d, n)));
    const auto pecas = static_cast<int>(le<uint8_t>(d, n) % 100);
    const auto gramas = le<double>(d, n);

    const QString caixa =
        QString::number(produto).rightJustified(9, QLatin1Char('0')) +
        QString::number(preEtiqueta).rightJustified(10, QLatin1Char('0')) + temperatura +
        tipoLinha + QLatin1Char('0') + QString::number(pecas).rightJustified(2, QLatin1Char('0')) +
        QLatin1Char('%') + core::moduleFormat().formatFloat(gramas) + QLatin1Char('g');
    const CamposCaixa c = CamposCaixa::cortar(caixa);
    verifica(c.codigoProduto == QString::number(produto));
    verifica(c.numeroCaixa.toLongLong() == preEtiqueta && c.numeroCaixa.size() == 10);
    verifica(c.temperatura == QString(temperatura) && c.tipoLinha == QString(tipoLinha));
    verifica(c.pecas.toInt() == pecas);
    if (std::isfinite(gramas))
        verifica(c.gramas && quase(*c.gramas, gramas));
    else
        verifica(!c.gramas);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const DecimalDoModulo decimal(QLatin1Char((data[0] & 1) ? '.' : ','));
    const uint8_t *resto = data + 1;
    const size_t n = size - 1;
    if (data[0] & 2) {
        confereComposta(resto, n);
        return 0;
    }
    QString caixa;
    if (data[0] & 4) {
        for (size_t i = 0; i + 1 < n; i += 2)
            caixa.append(QChar(static_cast<char16_t>(resto[i] | (resto[i + 1] << 8))));
    } else {
        caixa =
            QString::fromLatin1(reinterpret_cast<const char *>(resto), static_cast<qsizetype>(n));
    }
    confereCorte(caixa);
    return 0;
}
