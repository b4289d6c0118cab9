#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

// SIGINT and SIGTERM, for as long as the object lives, become a call on the
// event loop (through a pipe the handler writes a byte to) instead of ending
// the process, so that what the command owns is stopped in order.
class SinaisDeParada {
public:
    SinaisDeParada();
    ~SinaisDeParada();
    SinaisDeParada(const SinaisDeParada &) = delete;
    SinaisDeParada &operator=(const SinaisDeParada &) = delete;

    // Runs `parar` on the event loop, in `contexto`'s thread, for each
    // signal received.
    void aoParar(QObject *contexto, std::function<void()> parar);

private:
    struct sigaction m_int {};
    struct sigaction m_term {};
    std::unique_ptr<QSocketNotifier> m_notificador;
};
