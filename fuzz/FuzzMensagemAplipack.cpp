// Fuzz target for the reading of an "Aplipack" message. The first byte
// chooses the module's decimal separator, the next five a pre-label id (up
// to ten digits), the rest is the message as Latin-1 text.
//
// A message earns one of its own error codes or none. A message without
// one whose product field is a number becomes a box string that the line's
// cutting reads back into the message's fields: the product, the pre-label
// id, the pieces and the weight, a finite number of grams.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "platform/core/FormatSettings.h"
#include "worker/CamposCaixa.h"
#include "worker/MensagemAplipack.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using apoiofuzz::DecimalDoModulo;
using apoiofuzz::verifica;

constexpr size_t kCabecalho = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kCabecalho)
        return 0;
    const DecimalDoModulo decimal(QLatin1Char((data[0] & 1) ? '.' : ','));
    qulonglong id = 0;
    for (size_t i = 1; i < kCabecalho; ++i)
        id = (id << 8) | data[i];
    const QString preEtiqueta = QString::number(id % 10000000000ull);
    const QString texto = QString::fromLatin1(reinterpret_cast<const char *>(data + kCabecalho),
                                              static_cast<qsizetype>(size - kCabecalho));

    const MensagemAplipack m = MensagemAplipack::ler(texto);
    const int erro = m.erroDaMensagem();
    verifica(erro == 0 || erro == 1 || erro == 2 || erro == 23);
    if (erro != 0)
        return 0;
    const std::optional<QString> caixa = m.caixa(preEtiqueta);
    verifica(caixa.has_value() == m.produto.has_value());
    if (!caixa)
        return 0;

    // Fixed positions: the letters, the "%" before the weight, the "g" last.
    verifica(caixa->size() >= 27 && caixa->at(19) == QLatin1Char('R') &&
             caixa->at(20) == QLatin1Char('1') && caixa->at(24) == QLatin1Char('%') &&
             caixa->endsWith(QLatin1Char('g')));
    const CamposCaixa c = CamposCaixa::cortar(*caixa);
    verifica(c.numeroCaixa == preEtiqueta.rightJustified(10, QLatin1Char('0')));
    verifica(c.pecas == texto.mid(17, 2));
    // A negative product names none.
    verifica(c.codigoProduto == (*m.produto >= 0 ? QString::number(*m.produto) : QString()));

    bool ok = false;
    const double kg = texto.mid(20, 5).trimmed().toDouble(&ok);
    verifica(ok);
    verifica(c.gramas && std::isfinite(*c.gramas));
    verifica(std::fabs(*c.gramas - kg * 1000) <= 1e-12 * std::fabs(kg * 1000) + 1e-12);
    return 0;
}
