#pragma once

#include "labels/TEtiqueta.h"
#include "platform/db/Query.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ConclusaoEtiqueta;
class TThreadLeitura;

// The labels of the line: the box label of a recorded box, which the line
// worker waits for before it turns to the next box, and the error pre-label
// of a rejected box, which nobody waits for. Both are handed to the label
// engine as a filled TEtiqueta; the layout of a box label comes from its
// order item or, failing that, from the product's material.
//
// One per console. Every job it starts is tracked until it has ended, so
// that the console can join the jobs still running when it closes.
//
// Thread-safety: ImprimeEtiquetaCaixa, ImpressaoErro and BuscaLayoutEtiqueta
// run on a line worker's thread (two workers of the same console may overlap
// while one restarts); encerrar runs on the user-interface thread. The
// tracked jobs and the layout statements are guarded.
class DespachoEtiqueta {
public:
    // Starts one label job and returns its completion; throws when the job
    // cannot be started.
    using CriaTrabalho =
        std::function<std::shared_ptr<ConclusaoEtiqueta>(const TEtiqueta &etq, bool etqInterna)>;

    // How long the console's close waits for the label jobs still running.
    static constexpr std::chrono::milliseconds kPrazoEncerramento{15000};

    // criaTrabalho: the label engine's CriarEtq unless a test hands in another.
    explicit DespachoEtiqueta(CriaTrabalho criaTrabalho = {});
    ~DespachoEtiqueta();
    DespachoEtiqueta(const DespachoEtiqueta &) = delete;
    DespachoEtiqueta &operator=(const DespachoEtiqueta &) = delete;

    // Prints the label of the box just recorded and waits until its job has
    // ended. A label that cannot be handed over sets ERROR_9992 and writes the
    // label-failure row; the box stays recorded and the cycle rejects it.
    void ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade, const QString &numeroCaixa);
    // Starts the error pre-label of a rejected box (numero: the id of its
    // error row) without waiting for it; false when it could not be started.
    bool ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &numero, double idioma);
    // The layout of the box's label: the order item's, else the material's;
    // 0 when neither gives an active one.
    double BuscaLayoutEtiqueta(TThreadLeitura &w);

    // Called by the console when it closes: waits up to `prazo` for the label
    // jobs still running, serving the user-interface thread meanwhile when
    // called there (a job may be showing a message). Returns whether they all
    // ended; the ones that did not are left to finish on their own. Call it
    // before waiting for a line worker: a worker waiting for its box label
    // may need this thread for the label's message.
    bool encerrar(std::chrono::milliseconds prazo = kPrazoEncerramento);
    // Jobs started and not yet ended.
    int trabalhosPendentes() const;

    // The records as they are handed to the label engine.
    TEtiqueta EtiquetaCaixa(TThreadLeitura &w, int quantidade, const QString &numeroCaixa);
    TEtiqueta EtiquetaErro(TThreadLeitura &w, int quantidade, const QString &numero, double idioma);

    db::Query Q_Layout_Ordem;
    db::Query Q_Layout;

private:
    std::shared_ptr<ConclusaoEtiqueta> iniciar(const TEtiqueta &etq);
    // The first tracked job that has not ended; forgets the ended ones.
    std::shared_ptr<ConclusaoEtiqueta> proximoPendente();

    CriaTrabalho m_criaTrabalho;
    std::mutex m_mutexLayout;
    mutable std::mutex m_mutexTrabalhos;
    std::vector<std::shared_ptr<ConclusaoEtiqueta>> m_trabalhos;
};
