#include "LeituraPeso.h"

#include "TThreadLeitura.h"
#include "platform/core/FormatSettings.h"
#include "platform/ui/OperatorDialogs.h"

#include <chrono>
#include <cmath>
#include <exception>

namespace LeituraPeso {

QString LeituraGenerica(TThreadLeitura &w, const QString &frame)
{
    if (!w.pesagemAtiva)
        return {};
    w.caixa.Peso_Gravar = 0;
    try {
        w.pausa(std::chrono::milliseconds(qMax(0, w.parametroPeriferico.TempoEspera)));
        if (w.Terminated())
            return {};
        w.objBalanca.processarString(frame);
        w.caixa.Peso_Gravar = w.objBalanca.Peso();
        return core::moduleFormat().formatFloat(w.caixa.Peso_Gravar);
    } catch (const std::exception &e) {
        // Shown to the operator; the worker waits until it is closed.
        ui::dialogs().ask({ui::Icon::Error,
                           QStringLiteral("Erro"),
                           QStringLiteral("Erro na Rotina de Pesagem Genérica. Erro:") +
                               QString::fromUtf8(e.what()),
                           {ui::Answer::Ok}});
        return {};
    }
}

double TextoParaReal(const QString &texto, double padrao)
{
    const core::FormatSettings &formato = core::moduleFormat();
    QString t = texto.trimmed();
    if (formato.thousandSeparator != formato.decimalSeparator)
        t.remove(formato.thousandSeparator);
    double valor = 0;
    if (!formato.parseFloat(t, valor) || !std::isfinite(valor))
        return padrao;
    return valor;
}

} // namespace LeituraPeso
