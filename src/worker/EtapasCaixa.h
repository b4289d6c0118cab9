#pragma once

#include <QString>

class TThreadLeitura;

// The steps of a box that the line worker's cycle hands to the line's
// sources and to the plant: opening the devices, waiting for the box,
// resolving its order, the separation lot, recording it, its labels and the
// controller's answer. The plant's implementation works on the worker's
// fields; a test hands in a scripted one.
//
// Every step runs on the worker's thread except conectar and desconectar,
// which run on the user-interface thread.
class EtapasCaixa {
public:
    virtual ~EtapasCaixa() = default;

    // Opens the line's reader, scale or automation socket (lines other than
    // "Asuan"); throws to refuse the worker.
    virtual void conectar(TThreadLeitura &w) = 0;
    // Closes what conectar opened; never throws.
    virtual void desconectar(TThreadLeitura &w) = 0;

    // Waits for the next box and returns its box string; empty when nothing
    // arrived, a repeat was ignored or the worker is stopping. May set vERRO.
    // It sleeps while it waits: the cycle calls it again at once.
    virtual QString LeCaixa(TThreadLeitura &w) = 0;
    // The box's order, product details, limits, dates and tare.
    virtual void CarregaProduto(TThreadLeitura &w, const QString &codigoProduto) = 0;
    // Pieces the raw material of the box's order still allows.
    virtual double pecasRestantes(TThreadLeitura &w) = 0;
    // Separation lot and samples.
    virtual void LoteSeparacao(TThreadLeitura &w) = 0;
    // Records the good box (number, LOTE_ENTRADA row, order item, success
    // row) and sets numeroCaixaGerado.
    virtual void GravaCaixa(TThreadLeitura &w) = 0;
    virtual void ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade,
                                      const QString &numeroCaixa) = 0;
    // The error pre-label of a rejected box.
    virtual void ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &idProducao,
                               double idioma) = 0;
    // A reply to a "Torfresma" controller.
    virtual void EnviaControlador(TThreadLeitura &w, const QString &texto) = 0;

    // The console is closing and has asked its workers to stop: work that
    // nobody waits for (error labels) gets a bounded time to end. Runs on the
    // user-interface thread.
    virtual void encerrar() {}
};
