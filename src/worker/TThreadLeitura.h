#pragma once

#include "CaixaEmAndamento.h"
#include "ConfiguracaoLinha.h"
#include "ContextoProduto.h"
#include "peripherals/TBalanca.h"
#include "peripherals/TParametrizacaoPeriferico.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class ConsoleLinha;
class EtapasCaixa;
class FonteAsuan;
class FonteCaixa;
namespace tags {
class Client;
} // namespace tags

// The line worker: one thread per running line. It is built on the
// user-interface thread, which opens the line's devices (or, on "Asuan"
// lines, the controller's tags), and then handles one box after another
// until it is asked to stop or an unexpected failure ends it. It deletes
// itself once it has ended and its console has been told (ExecutarDepoisThread
// is connected to finished() before the deletion).
//
// Fields carry their names from the line's design, grouped: the line's
// settings, the box in progress and the product and order it is made for.
class TThreadLeitura : public QThread {
    Q_OBJECT
public:
    // Loads the tag client library of "Asuan" lines; throws on failure.
    using CarregaBibliotecaTags = std::function<std::shared_ptr<tags::Client>()>;

    // Builds the worker for the console's selected line (not yet started).
    // Throws when the line's devices cannot be opened; tag set-up failures
    // of "Asuan" lines are recorded instead and the worker is still built.
    TThreadLeitura(ConsoleLinha &console, EtapasCaixa &etapas,
                   CarregaBibliotecaTags carregaTags = {});
    ~TThreadLeitura() override;

    // Asks the worker to stop and wakes it if it sleeps waiting for a box.
    void Terminate();
    bool Terminated() const { return isInterruptionRequested(); }

    void LimpaDadosCaixa();
    // Closes the line's devices or the tag connection of a worker that is not
    // running (never started, or ended); a running worker is asked to stop
    // instead and closes them itself as it ends, once nothing reads them.
    // User-interface thread.
    void DesconectarThread();
    // Writes a text to a registered tag item ("Asuan" lines only); false
    // when the controller did not take it. The tag connection is used by one
    // thread at a time: the worker's while it runs.
    bool EscreveTag(int item, const QString &texto);

    // An error row in zavra_pcp.producao_automatica for the box in
    // progress; returns the row's id. A row the database cannot take now
    // (locked by another writer, disk full, I/O error) is not lost: it goes
    // to the diagnostics and is held, to be written, oldest first, once the
    // database takes writes again; the result is then 0.
    enum class VarianteErro { CaixaRejeitada, FalhaDoTrabalho, FalhaNaEtiqueta, Construcao };
    double GravaErroProducao(VarianteErro variante, const core::Variant &linha = {});

    ConsoleLinha &console() { return m_console; }
    // Sleeps up to `duracao` or until Terminate().
    void pausa(std::chrono::milliseconds duracao);
    // Tells the console (or the controller) that a box is being handled.
    void Sincronizar();
    // Whether the worker ended through its failure handler.
    bool terminouComFalha() const { return m_falhou; }

    ConfiguracaoLinha configuracao;
    // The box in progress, fresh for every box (LimpaDadosCaixa).
    CaixaEmAndamento caixa;
    // The last box string taken, so that a controller's repeat of it is
    // not taken twice.
    QString FStringAnterior;
    ContextoProduto produto;

    // The worker's statements.
    db::Query Q_LinhaProducao;
    db::Query Q_InsereProducao_Automatica;
    db::Query Q_Aux;
    // The box's order and product (their texts are set by the step that
    // runs them, on first use); they keep their rows and bindings from box
    // to box, and later steps read the product details.
    db::Query Q_OrdemProducaoDefault;
    db::Query Q_Prioridade_OP;
    db::Query Q_OrdemProducao;
    db::Query Q_DetalhesProduto;
    db::Query Q_Tara;
    db::Query Q_ValidarEtiqueta;
    // Separation lots, samples and the box's LOTE_ENTRADA row.
    db::Query Q_DestinoOP;
    db::Query Q_LoteSeparacao;
    db::Query Q_PreEtiqueta;
    db::Query Q_PreEtiquetaEmLote;
    db::Query Q_PreEtiquetaQtdAmostra;
    db::Query Q_BuscaOPAtiva;
    db::Query Q_InsereLoteSeparacao;
    db::Query Q_AlteraPreEtiqueta;
    db::Query Q_InsereLoteEntrada;
    // The separation-lot writes of a good box, made with its recording in
    // the same transaction; empty when the box has none.
    std::function<void()> gravacaoLotePendente;

    // Peripheral set-up of reader-and-scale lines: the station's parameters
    // with its default scale item, and the scale frame parser. pesagemAtiva
    // is true while a weighing window is open; the user-interface thread
    // clears it when the line is disconnected.
    TParametrizacaoPeriferico parametroPeriferico;
    TBalanca objBalanca;
    bool parametrizado = false;
    bool vHabilitado_UE = false;
    std::atomic<bool> pesagemAtiva{false};

    // Automation tags of "Asuan" lines.
    // Read by the cycle while the user-interface thread may disconnect.
    std::atomic<int> myconnectionhandle{0};
    int mygrouphandle = 0;
    int mynumselecteditems = 0;
    // Handle registered at each position, with its item number.
    struct ItemRegistrado {
        int item;
        int handle;
    };
    QList<ItemRegistrado> itensRegistrados;
    QStringList myitemlist;
    std::shared_ptr<tags::Client> bibliotecaTags;

    // Where the line's boxes come from: on "Asuan" lines the controller's
    // tags, which the worker sets up itself; on other lines what the box
    // acquisition opened for it. Null until then.
    std::shared_ptr<FonteCaixa> fonteCaixa;

protected:
    void run() override;

private:
    void CriaConsultas();
    void CicloCaixa();
    void ValidaCaixa();
    void FimDoTrabalho();
    void Aguardando();
    void ExecutaBotaoAtualizar();
    void BancoRecusouCaixa(const QString &motivo);
    // The values of one error row, by parameter name (its id excepted).
    using ValoresErro = QList<std::pair<QString, core::Variant>>;
    // Writes an event row; antes runs first, in the same transaction.
    double InsereErro(const ValoresErro &valores, const std::function<void()> &antes = {});
    void RetemErro(const ValoresErro &valores, const QString &motivo);
    // Writes the held error rows, oldest first; false while the database
    // still refuses them.
    bool GravaErrosRetidos();

    ConsoleLinha &m_console;
    EtapasCaixa &m_etapas;
    // The tag link of an "Asuan" line (also its fonteCaixa).
    std::shared_ptr<FonteAsuan> m_tags;
    bool m_falhou = false;
    // The controller has not yet taken the "waiting for a box" handshake:
    // it is written again before the next look for a box.
    bool m_aguardandoPendente = false;
    // The error of the last cycle in which the box source failed without a
    // box, so that a failure that persists is recorded once.
    QString m_falhaDaFonte;
    // The box in progress was recorded (its transaction committed).
    bool m_caixaGravada = false;
    // The database refused the box in progress: its error row is held at
    // once rather than made to wait for the database a second time.
    bool m_bancoRecusou = false;
    QList<ValoresErro> m_errosRetidos;
    std::mutex m_mutexPausa;
    std::condition_variable m_fimDaPausa;
};
