#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The completion of one label job, shared by the job and whoever waits for
// it, so that it outlives the worker, which frees itself when it ends.
// Waiters on the user-interface thread use the terminado() signal (the job
// may need that thread to show messages); other threads may block in
// aguardar().
//
// Thread-safety: every member may be called from any thread.
class ConclusaoEtiqueta : public QObject {
    Q_OBJECT
public:
    bool processoTerminado() const;
    // Blocks until the job has ended; false when the time ran out first
    // (a negative time waits without limit).
    bool aguardar(int milissegundos = -1) const;

    // Asks the job to stop before its next label.
    void solicitarTermino() { m_terminoSolicitado = true; }
    bool terminoSolicitado() const { return m_terminoSolicitado; }

    // Set by the job as its very last step.
    void concluir();

signals:
    void terminado();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    bool m_terminado = false;
    std::atomic<bool> m_terminoSolicitado{false};
};
