#pragma once

#include "ModeloMainTable.h"

#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "worker/ConsoleLinha.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QTimer>
#include <memory>

#include <atomic>
#include <mutex>
#include <optional>

class EtapasCaixa;
class QEventLoop;
class TThreadLeitura;

// What the production console is without its screen: its statements, the
// line and date chosen, the state of the start/stop button, the worker it
// runs and the handlers that start, stop and restart it. The console form
// and the headless console both build on it and only show what it holds.
//
// The worker's notifications (status, grid refresh, diagnostics) may arrive
// on the worker's thread; they are handed to the user-interface thread in
// the order they came, where the show* hooks run. Everything else runs on
// the user-interface thread.
class NucleoConsole : public ConsoleLinha {
public:
    // The line's box steps come from the creator of the console and must
    // outlive it; without them the line cannot start.
    explicit NucleoConsole(EtapasCaixa *etapas = nullptr);
    ~NucleoConsole() override;
    NucleoConsole(const NucleoConsole &) = delete;
    NucleoConsole &operator=(const NucleoConsole &) = delete;

    void definirEtapas(EtapasCaixa *etapas) { m_etapas = etapas; }
    // The same, owned by the console: they go after its last worker.
    void possuirEtapas(std::unique_ptr<EtapasCaixa> etapas);

    // --- ConsoleLinha -------------------------------------------------------
    core::Variant linhaAtual(const QString &campo) const override;
    QString estacao() const override;
    bool reiniciaAutomaticamente() const override;
    db::Query &consulta(Consulta qual) override;
    void status(const QString &texto) override;
    void atualizarGrade() override;
    void Monitoragem(const QString &mensagem) override;
    void pararLinha() override;

    // --- Handlers (user-interface thread; they throw, callers guard) -------
    // Opens the console's statements and sets its starting state.
    void FormShow();
    // Chooses the line at a position of linhas() (-1: none) and moves
    // Q_Empresa there.
    // Refused (false, nothing changes) while a worker of the line runs or
    // is still ending: it reads the line's statements.
    bool selecionarLinha(int indice);
    // Chooses a line by its id; false when the user may not run it, or
    // while a worker runs.
    bool selecionarLinhaPorId(double idLinha);
    void definirDataProducao(std::optional<QDate> data);
    // cbReiniciaThread.
    void definirReiniciaAutomaticamente(bool reinicia) { m_reinicia = reinicia; }
    void AtualizaBotaoInicio();
    void Q_EmpresaAfterScroll();
    void btnInicioClick();
    virtual void btnatualizarClick();
    void ControlaProcesso(bool iniciar);
    void TimerThreadTimer();
    void FormKeyDown(int tecla);
    void FormClose();
    // Asks every worker of this console to stop and waits until each has
    // ended, so that none outlives the console. The derived consoles call it
    // first in their destructors.
    void encerrarTrabalhos();

    // Tries a TCP connection (200 ms); never throws.
    static bool PortIsOpen(int porta, const QString &endereco);

    // --- State shown by the screens -----------------------------------------
    struct LinhaDaLista {
        double id = 0;
        QString descricao;
    };
    const QList<LinhaDaLista> &linhas() const { return m_linhas; }
    int linhaEscolhida() const { return m_indiceLinha; }
    std::optional<QDate> dataProducao() const { return m_dataProducao; }
    QString textoStatus() const { return m_status; }
    QString titulo() const { return m_titulo; }
    // btnInicio's caption is "Parar".
    bool emExecucao() const { return m_emExecucao; }
    QString legendaInicio() const;
    QColor corInicio() const { return m_corInicio; }
    bool inicioHabilitado() const { return m_inicioHabilitado; }
    // Line and date may be changed.
    bool selecaoHabilitada() const { return m_selecaoHabilitada; }
    // The window keeps its close box (system menu).
    bool podeFechar() const { return m_podeFechar; }
    // Workers started by this console whose end it has not handled yet.
    int trabalhosAtivos() const;

    static const QColor kVerde;
    static const QColor kVermelho; // colour 204
    static const QColor kCinza;

    // --- Components --------------------------------------------------------
    db::Query Q_Empresa;
    db::Query Q_Processo;
    db::Query Q_Parametros;
    db::Query Q_ParametrosProducao;
    db::Query Q_ValidaTodasLinhasAplipack;
    db::Query Q_ParametrosPLC;
    db::Query MainTable;
    ModeloMainTable DS_MainTable;
    QTimer TimerThread;
    // The worker of the line; cleared when it ends.
    QPointer<TThreadLeitura> ThreadLeitura;
    int codControleConexao = 0;

    static constexpr int kIntervaloTimer = 1'500'000;

protected:
    // Hooks the screens fill in; each runs on the user-interface thread.
    virtual void mostrarStatus(const QString &) {}
    virtual void mostrarEstado() {}
    virtual void mostrarLinhas() {}
    virtual void mostrarDiagnostico(const QString &) {}
    // After a worker ended and the console reacted.
    virtual void trabalhoTerminou() {}
    // The workstation name FormShow shows.
    virtual QString nomeDaEstacao() const;

    void definirStatus(const QString &texto);

private:
    void criarTrabalho();
    void ExecutarDepoisThread(quint64 terminou);
    void esquecerTrabalhoAtual();
    template <typename F> void naInterface(F &&f);

    EtapasCaixa *m_etapas = nullptr;
    std::unique_ptr<EtapasCaixa> m_etapasProprias;
    // Receives what the workers queue for the user-interface thread.
    QObject m_contexto;
    std::atomic<bool> m_reinicia{false};
    bool m_encerrando = false;

    QList<LinhaDaLista> m_linhas;
    int m_indiceLinha = -1;
    // The current row of Q_Empresa, as the worker reads it from its thread.
    mutable std::mutex m_mutexLinha;
    QHash<QString, core::Variant> m_linhaAtual;
    QString m_estacao;
    std::optional<QDate> m_dataProducao;

    QString m_status;
    QString m_titulo;
    bool m_emExecucao = false;
    QColor m_corInicio;
    bool m_inicioHabilitado = false;
    bool m_selecaoHabilitada = true;
    bool m_podeFechar = true;
    // Workers built by this console whose end has not been handled yet. A
    // worker is known by a number of its own, never by its address: a worker
    // that ended may already be freed, and a new one built at the same
    // address, when its end is handled.
    struct Trabalho {
        quint64 id = 0;
        QPointer<TThreadLeitura> trabalho;
    };
    QList<Trabalho> m_trabalhos;
    quint64 m_ultimoTrabalho = 0;
    // The number of the worker in ThreadLeitura; 0 when there is none.
    quint64 m_trabalhoAtual = 0;
    // Set while encerrarTrabalhos waits for the workers to end.
    QEventLoop *m_esperaFim = nullptr;
};
