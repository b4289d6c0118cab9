#pragma once

#include <QString>

class TThreadLeitura;

// Reading the weight of a box from the scale's text, on the line worker's
// thread.
namespace LeituraPeso {

// Runs one scale frame through the worker's frame parser after the scale's
// configured wait (TempoEspera, cut short by a stop request) and returns the
// parser's current weight in kilograms as text in the module's number
// format; it also keeps that weight in Peso_Gravar. Stable or not, the
// current weight is returned. Empty when no weighing is in progress (nothing
// is waited for or parsed then) or when the worker is asked to stop.
QString LeituraGenerica(TThreadLeitura &w, const QString &frame);

// A number written in the module's number format: thousands separators are
// ignored, the module's decimal separator marks the decimals. Independent of
// the process locale. `padrao` when the text is not a finite number.
double TextoParaReal(const QString &texto, double padrao);

} // namespace LeituraPeso
