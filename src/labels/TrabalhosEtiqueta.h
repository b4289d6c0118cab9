#pragma once

#include <memory>

class TGeraEtiquetaTesteira;

// The label jobs running in the process. Each job runs on a thread of its
// own that this registry keeps until the thread has finished, so that the
// module can stop every job and wait for its thread before it unloads: no
// thread is ever left running the module's code.
//
// Thread-safety: every member may be called from any thread; encerrar()
// belongs to the user-interface thread when there is one.
class TrabalhosEtiqueta {
public:
    // Runs the job on a new thread; the thread frees the job when it ends.
    static void iniciar(std::unique_ptr<TGeraEtiquetaTesteira> trabalho);

    // Jobs not yet finished.
    static int emAndamento();

    // Asks every running job to stop before its next label and waits for
    // them, at most the given time, serving their calls to the
    // user-interface thread meanwhile. True when all have ended; threads of
    // jobs that did not end in time are let go and logged.
    static bool encerrar(int milissegundos);
};
