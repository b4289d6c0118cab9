#include "CamposCaixa.h"

#include "platform/core/FormatSettings.h"

#include <cmath>

CamposCaixa CamposCaixa::cortar(const QString &caixa)
{
    CamposCaixa c;
    bool codigoOk = false;
    const qlonglong produto = caixa.left(9).toLongLong(&codigoOk);
    if (codigoOk)
        c.codigoProduto = QString::number(produto);
    c.numeroCaixa = caixa.mid(9, 10);
    c.temperatura = caixa.mid(19, 1);
    c.tipoLinha = caixa.mid(20, 1);
    c.pecas = caixa.mid(22, 2);
    c.peso = caixa.mid(25);
    const qsizetype g = c.peso.indexOf(QLatin1Char('g'));
    if (g >= 0)
        c.peso.remove(g, 1);
    double gramas = 0;
    // "nan" and "inf" read as numbers, but weigh nothing.
    if (core::moduleFormat().parseFloat(c.peso, gramas) && std::isfinite(gramas))
        c.gramas = gramas;
    return c;
}
