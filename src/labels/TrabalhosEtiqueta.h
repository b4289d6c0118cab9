#pragma once

#include <memory>

class TGeraEtiquetaTesteira;

// The label jobs running in the process and the label threads they run on.
// The threads live on and take one job after another: a job goes to a thread
// that is free, or to a new one when every thread is busy, so that no job
// waits for another to start (those that print through a port still wait for
// each other on the label lock, and for nothing else). The registry keeps
// every thread until the module stops the jobs and waits for them before it
// unloads: no thread is ever left running the module's code.
//
// Thread-safety: every member may be called from any thread; encerrar()
// belongs to the user-interface thread when there is one.
class TrabalhosEtiqueta {
public:
    // Runs the job at once on a label thread, which frees the job when it
    // ends.
    static void iniciar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho);

    // Jobs not yet finished.
    static int emAndamento();

    // Asks every running job to stop before its next label and waits for
    // them, at most the given time, serving their calls to the
    // user-interface thread meanwhile. True when all have ended; threads of
    // jobs that did not end in time are let go and logged. The threads end
    // with their jobs; a job started afterwards gets a new one.
    static bool encerrar(int milissegundos);
};
