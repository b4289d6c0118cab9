#pragma once

#include "FilaMensagens.h"
#include "FonteCaixa.h"
#include "SeparadorMensagens.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class ConsoleLinha;
namespace db {
class Query;
} // namespace db
namespace net {
class TcpClient;
} // namespace net

// The boxes of an "Aplipack" line: messages on a TCP stream from the
// controller, one per line (or ended by a quiet link), each naming a
// pre-label by its alphanumeric id. A controller that is not there yet, or
// leaves, is looked for again every kIntervaloReconexao while the line runs.
//
// Set-up, closing and the receive handler run on the user-interface thread;
// LeCaixa on the worker's.
class FonteAplipack : public QObject, public FonteCaixa {
    Q_OBJECT
public:
    explicit FonteAplipack(ConsoleLinha &console);
    ~FonteAplipack() override;

    // Connects to the controller at the row's host_automatizacao and
    // port_automatizacao. A link that cannot be opened is a warning.
    void conectar(const db::Query &linha);
    void fechar() override;
    QString LeCaixa(TThreadLeitura &w) override;

    net::TcpClient *ssClientAutomatizacao() const;
    const SeparadorMensagens &separador() const { return m_separador; }
    std::size_t mensagensEmEspera() const { return m_fila.tamanho(); }

    // How long the link must be quiet for text without a line end to count
    // as a message.
    static constexpr std::chrono::milliseconds kSilencioAplipack{200};
    // Pause between two attempts to open again a link that went away.
    static constexpr std::chrono::milliseconds kIntervaloReconexao{1000};

private:
    void ssClientAutomatizacaoRead();
    void silencioAplipack();
    void reconecta();

    ConsoleLinha &m_console;
    QPointer<net::TcpClient> m_ssClientAutomatizacao;
    SeparadorMensagens m_separador{SeparadorMensagens::Regra::FimDeLinha};
    QTimer m_silencio;
    QTimer m_reconexao;
    FilaMensagens m_fila;
};
