#pragma once

#include "FilaMensagens.h"
#include "FonteAplipack.h"
#include "FonteAsuan.h"
#include "FonteLeitorBalanca.h"
#include "FonteTorfresma.h"
#include "SeparadorMensagens.h"
#include "platform/core/DateTime.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class ConsoleLinha;
class Dispositivo;
class TThreadLeitura;
namespace net {
class TcpClient;
class TcpServer;
} // namespace net

// Box acquisition of a console's lines: on the user-interface thread it
// sets up the box source of each worker's conveyor supplier (FonteCaixa:
// the "Aplipack" link, the "Torfresma" server, the reader and scale; an
// "Asuan" worker reads its own tags), and on the worker's thread it hands
// the worker one box string per box, whatever the source.
//
// The devices and their receive handlers live on the user-interface thread,
// where the object is built and conectar/desconectar run. The handlers put
// what arrives into the console's received-text fields; the worker sleeps on
// those fields in LeCaixa, so a wait costs nothing and a stop request
// (TThreadLeitura::Terminate wakes them) ends it at once.
//
// One object serves the successive workers of a console: conectar closes
// the source of the worker before and sets up the new worker's, and the
// calls of an earlier worker that is still ending leave the new one alone.
// Each worker holds its source until it is deleted, so one that is ending
// never reads from a source that is gone.
class AquisicaoCaixa : public QObject {
    Q_OBJECT
public:
    explicit AquisicaoCaixa(ConsoleLinha &console, QObject *parent = nullptr);
    ~AquisicaoCaixa() override;

    // VerificarPerifericos, on the user-interface thread: opens what the
    // line's conveyor needs. Device problems are warnings and the line starts
    // without that device; throws SilentAbort after its warning when the
    // station has no scale or no serial port, and passes database errors on.
    void conectar(TThreadLeitura &w);
    // Closes the worker's devices; never throws. Ends any weighing.
    void desconectar(TThreadLeitura &w);

    // On the worker's thread: waits for the next box and returns its box
    // string; empty when the worker is asked to stop (a box being weighed
    // is then dropped), or when an "Asuan" controller has no new box (after
    // a short pause). May set w.vERRO.
    QString LeCaixa(TThreadLeitura &w);
    // A reply to the "Torfresma" controller, as 8-bit text without a
    // terminator, on the connection the box in progress came on. Throws
    // when that connection is gone (the reply is kept: a controller that
    // comes back and sends the box again gets it).
    void EnviaControlador(TThreadLeitura &w, const QString &texto);

    // The station's scale device at a position of its list; throws
    // std::out_of_range for a position the list does not have.
    Dispositivo *BalancaDaLista(int indice) const;

    // Milliseconds since the moment's midnight.
    static int MilissegundosDoDia(const core::DateTime &momento);
    // The text left-padded with "0" to `tamanho` characters.
    static QString CompletaComZeros(const QString &texto, int tamanho);

    // The wall clock that stamps the scale's TCP readings; set it before the
    // line starts.
    void setRelogio(std::function<core::DateTime()> relogio);

    // The devices of the current worker; null when its line has none.
    Dispositivo *ComPortLeitor() const;
    Dispositivo *ComPortBalanca() const;
    net::TcpClient *ssClientBalanca() const;
    net::TcpClient *ssClientAutomatizacao() const;
    net::TcpServer *ssServerAutomatizacao() const;

    // What the controller links hold for the line, so that its bounds can be
    // watched: the "Aplipack" stream's cutter and the characters the
    // "Torfresma" connections sent without ending their box string yet,
    // and the messages waiting for the worker (user-interface thread).
    const SeparadorMensagens &separadorAplipack() const;
    qsizetype textoSemFimTorfresma() const;
    std::size_t mensagensEmEspera() const;

    // The bounds and pauses of the sources.
    static constexpr std::chrono::milliseconds kSilencioAplipack = FonteAplipack::kSilencioAplipack;
    static constexpr std::size_t kMaximoFila = FilaMensagens::kMaximoFila;
    static constexpr qsizetype kMaximoBlocoBalanca = FonteLeitorBalanca::kMaximoBlocoBalanca;
    static constexpr std::chrono::milliseconds kIntervaloTags = FonteAsuan::kIntervaloTags;
    static constexpr int kMaximoConexoesPadrao = FonteTorfresma::kMaximoConexoesPadrao;
    static constexpr std::chrono::milliseconds kIntervaloReconexao =
        FonteLeitorBalanca::kIntervaloReconexao;
    static_assert(FonteAplipack::kIntervaloReconexao == FonteLeitorBalanca::kIntervaloReconexao);

private:
    void VerificarPerifericos(TThreadLeitura &w);
    // Closes the current source / closes it and lets it go.
    void fechaFonte();
    void descartaFonte();
    bool atual(const TThreadLeitura &w) const { return m_trabalhoAtual.load() == &w; }

    ConsoleLinha &m_console;
    std::function<core::DateTime()> m_relogio;
    std::atomic<TThreadLeitura *> m_trabalhoAtual{nullptr};

    // The current worker's source, and the same under its own kind (one of
    // them at most).
    std::shared_ptr<FonteCaixa> m_fonte;
    std::shared_ptr<FonteAplipack> m_aplipack;
    std::shared_ptr<FonteTorfresma> m_torfresma;
    std::shared_ptr<FonteLeitorBalanca> m_leitorBalanca;
    // What separadorAplipack shows while no "Aplipack" link is set up.
    const SeparadorMensagens m_semAplipack{SeparadorMensagens::Regra::FimDeLinha};
};
