#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class TThreadLeitura;
class TextoRecebido;

// The controller messages a line received and the worker has not taken yet,
// in the order they came. The receive handler (user-interface thread) hands
// them in and announces each on the received-text field the worker sleeps
// on; the worker takes them one by one. Each connection has its own share
// of kMaximoFila messages: a peer that floods it pushes out its own oldest
// messages, never another's box.
//
// Thread-safety: every member may be called from any thread.
class FilaMensagens {
public:
    static constexpr std::size_t kMaximoFila = 256;

    struct Mensagem {
        QString texto;
        // The connection it came on; 0 for a link that has one.
        quint64 conexao = 0;
    };

    // Queues the messages of one connection and sets the field to each.
    void entrega(const QStringList &mensagens, TextoRecebido &campo, quint64 conexao = 0);
    // Waits on the field for the next message. One equal to the last message
    // consumed (`ultima`) is dropped, after `repetida` is told of it: a
    // repeat is handled once. Nothing when the worker is asked to stop.
    std::optional<Mensagem> aguarda(TThreadLeitura &w, TextoRecebido &campo,
                                    const TextoRecebido &ultima,
                                    const std::function<void(const Mensagem &)> &repetida);
    std::size_t tamanho() const;

private:
    std::optional<Mensagem> retira();

    mutable std::mutex m_mutex;
    std::deque<Mensagem> m_fila;
};
