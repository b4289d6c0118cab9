#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The last text a device handler received, shared between the handler on the
// user-interface thread, which replaces it whole, and the line worker, which
// reads it. A read sees the old or the new text, never a mixture.
//
// A waiter sleeps until the text is set again or someone wakes it (a stop
// request), so waiting for a device costs nothing.
//
// Thread-safety: every member may be called from any thread.
class TextoRecebido {
public:
    using Relogio = std::chrono::steady_clock;

    void definir(const QString &texto);
    void limpar() { definir(QString()); }
    QString texto() const;

    // Counts the sets and wake-ups; a waiter passes the count it saw.
    quint64 geracao() const;
    // Sleeps until the count moves past `vista` or the deadline passes.
    // Returns whether it moved.
    bool aguardar(quint64 vista, Relogio::time_point limite) const;
    // Wakes every waiter without touching the text.
    void acordar();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_mudou;
    QString m_texto;
    quint64 m_geracao = 0;
};
