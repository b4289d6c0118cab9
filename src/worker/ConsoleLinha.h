#pragma once

#include "TextoRecebido.h"
#include "platform/db/Query.h"
#include "platform/core/Variant.h"

#include <QString>

#include <atomic>

// What the line worker sees of the console that runs it: the selected line,
// the console's statements and workstation, the fields they share, and the
// notifications the worker sends back. The console form implements it, and
// so does the headless console that runs a line without a screen.
//
// The shared fields are safe to touch from any thread. The notifications are
// called on the worker's thread and must not block it: implementations hand
// them to the user-interface thread, in the order they were called.
class ConsoleLinha {
public:
    virtual ~ConsoleLinha() = default;

    // A column of the selected line (the current row of Q_Empresa).
    virtual core::Variant linhaAtual(const QString &campo) const = 0;
    // The workstation name the console shows.
    virtual QString estacao() const = 0;
    // Whether the operator asked for the line to restart by itself after a
    // failure (cbReiniciaThread).
    virtual bool reiniciaAutomaticamente() const = 0;
    // The console's own statements that the worker reads.
    enum class Consulta {
        Q_Processo,
        Q_Parametros,
        Q_ParametrosProducao,
        Q_ValidaTodasLinhasAplipack,
        Q_ParametrosPLC,
    };
    // One of them, open on the selected line. The console opens them on the
    // user-interface thread when it starts and when the operator chooses a
    // line, and refuses to change line while a worker runs; a worker only
    // reads them, from its own thread, so nobody reopens one under its read.
    virtual db::Query &consulta(Consulta qual) = 0;

    // The status line (FEdit).
    virtual void status(const QString &texto) = 0;
    // Refreshes the grid of the day's records (ExecutaBotaoAtualizar).
    virtual void atualizarGrade() = 0;
    // The worker's diagnostics.
    virtual void Monitoragem(const QString &mensagem) = 0;
    // Puts the console in the stopped state (ControlaProcesso stop); called
    // on the user-interface thread while the worker is being built.
    virtual void pararLinha() = 0;

    // Fields shared with the worker.
    std::atomic<bool> vErroThread{false};
    std::atomic<bool> vReiniciaThread{false};
    TextoRecebido vRetornoComPortLeitor;
    TextoRecebido vRetornoComPortBalanca;
    TextoRecebido vRetornossClientBalanca;
    TextoRecebido vRetornossClientAutomatizacao;
    TextoRecebido vRetornossServerAutomatizacao;
    TextoRecebido vControleValor;

    // Wakes every worker that sleeps on one of the received texts.
    void acordarEsperas()
    {
        for (TextoRecebido *t :
             {&vRetornoComPortLeitor, &vRetornoComPortBalanca, &vRetornossClientBalanca,
              &vRetornossClientAutomatizacao, &vRetornossServerAutomatizacao, &vControleValor})
            t->acordar();
    }
};
