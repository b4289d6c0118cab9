#pragma once

#include "platform/core/DateTime.h"

#include <QString>

class ConsoleLinha;
class TThreadLeitura;

// Finds the production order a box belongs to and loads what the rest of
// the cycle needs from it and from the product: weight and piece limits,
// dates, lot parameters, tare and the piece control of the raw material.
//
// It keeps nothing of its own: everything it finds goes into the worker's
// fields and statements, so one instance may serve any worker. Runs on the
// worker's thread.
class ResolucaoOrdem {
public:
    // The order, the product details, limits, dates and tare of the box with
    // this product code; may set ERROR_0006 or ERROR_0016. Nothing happens
    // for an empty code or "0".
    void CarregaProduto(TThreadLeitura &w, const QString &codigo);
    // Pieces of the box's product that the raw material of its order still
    // allows.
    double pecasRestantes(TThreadLeitura &w);

    // The production day of a box now: the server's date, or the day before
    // while the time read with the company's parameters (the console's
    // Q_Parametros, as last opened) is earlier than the hour the plant's day
    // starts.
    static core::DateTime DiaProducao(ConsoleLinha &console);

private:
    void BuscaOrdemProducao(TThreadLeitura &w, const QString &codigo);
    void BuscaOrdemPorPrioridade(TThreadLeitura &w);
    void CalculaDatasProducao(TThreadLeitura &w);
    void CalculaTara(TThreadLeitura &w);
    void ControlePecas(TThreadLeitura &w);
};
