#pragma once

#include <QString>

#include <functional>

class TThreadLeitura;

// What the line writes for a good box: its separation lot and samples, its
// LOTE_ENTRADA row with a new box number, the conclusion of its order item
// and its success row in zavra_pcp.producao_automatica.
//
// A box is recorded in one transaction, committed durably before
// GravaCaixa returns: a failure or a crash at any point leaves the whole
// box or nothing of it. The lot step only decides for a good box; its
// writes are made with the recording. A box that the lot step rejects as a
// sample keeps its lot and pre-label writes, made at once.
//
// Keeps nothing of its own between calls (the pending lot writes wait in the
// worker), so one instance may serve any worker. Runs on the worker's thread.
class GravacaoCaixa {
public:
    // Points of a box's recording, in order. Each but Confirmada is reached
    // inside the transaction.
    enum class Etapa { Lote, NumeroCaixa, LoteEntrada, ItemOrdem, Sucesso, Confirmada };
    // Told of each point reached; lets a test fail or stop the recording
    // there.
    using Observador = std::function<void(Etapa)>;

    explicit GravacaoCaixa(Observador observador = {});

    // Separation lot and samples of the box's pre-label; may set ERROR_0018,
    // ERROR_0020, ERROR_0021 or the composed ERROR_0022 text.
    void LoteSeparacao(TThreadLeitura &w);
    // Records the good box and sets w.numeroCaixaGerado and w.vIdLoteEntrada.
    void GravaCaixa(TThreadLeitura &w);

    // The next box number of the worker's line; empty when it cannot be
    // made.
    QString MontaNumeroCaixa(TThreadLeitura &w);
    // Concludes the box's order item once its quantity is reached.
    void VerificaQuantidadeProduzida(TThreadLeitura &w);

private:
    void passou(Etapa etapa) const;

    Observador m_observador;
};
