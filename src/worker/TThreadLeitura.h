#pragma once

#include "Esteira.h"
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
// Fields carry their names from the line's design: those starting with F and
// the product context hold the box in progress, v* the line's settings.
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

    // Line configuration: the conveyor's supplier as stored, and what it
    // names, read once as the worker is built.
    QString vEsteira;
    Esteira esteira = Esteira::LeitorBalanca;
    int vImprimiEtiquetaErro = 0;
    int vLinhaProducao = 0;
    int vLimite = 0;
    core::Variant codigoEmpresaCaixa;

    // The box in progress.
    QString FRetorno;
    QString FStringAnterior;
    QString FCodigoProduto;
    QString FNumeroCaixa;
    QString FTemperatura;
    QString FTipoLinha;
    QString FPecas;
    QString FPeso;
    QString FSequencialProduto;
    QString vERRO;
    double Peso_Gravar = 0;
    double vPesoPadraoReal = 0;
    double pesopadraoMinimo = 0;
    double pesopadraoMaximo = 0;
    double vIdProcesso = 0;
    double vIdLoteEntrada = 0;
    // The "Torfresma" connection the box in progress came on; its replies
    // go back there. 0 for other sources.
    quint64 conexaoControlador = 0;
    // The number of the label of the box just recorded.
    QString numeroCaixaGerado;
    QString numero_op;
    core::Variant data_producao;
    core::Variant data_Validade;
    core::Variant data_abate;
    core::Variant data_impressa;
    bool layout_padrao = true;

    // Product and order context, set while the box's order is resolved and
    // read when it is recorded and labelled.
    QString Operacao;
    QString v_origem;
    QString Origem;
    core::Variant utiliza_rendimento;
    core::DateTime p_data;
    double generica = 0;
    double idioma_padrao = 0;
    double idioma = 0;
    double parametro_lote = 0;
    QString numero_lote;
    QString operacao_lote;
    QString sexo;
    double peso_minimo = 0;
    double peso_maximo = 0;
    double peca_minima = 0;
    double peca_maxima = 0;
    double tipo_movimento = 0;
    QString v_especieMovimento;
    QString v_especieReprocessamento;
    QString v_especieReclassificacao;
    bool producao = false;
    bool reprocessa = false;
    bool reimpressao = false;
    bool reclassifica = false;
    bool utilizaControlePC = false;
    double codigo_almoxarifado = 0;
    double layout_impressao = 0;
    bool validaPesoMinimoMaximo = false;
    double p_tara = 0;
    double p_pesoCarretilha = 0;
    double p_pesoGancheira = 0;
    double vTaraTotalRecipiente = 0;
    double peso_embalagem_externa = 0;
    double tara_embalagem = 0;
    double peso_embalagem_agregado = 0;
    double taraAgregada = 0;
    double vUtilizaEmbalagemPlastica = 0;
    double id_lote_anterior = 0;
    double p_quantidade = 0;
    // The order and item bound into the product details, and the details
    // the cycle checks: permite_peso_padrao, tipo_peso_padrao, peso_liquido,
    // variacao_peso_padrao_minimo/maximo, and the chosen order's
    // codigo_almoxarifado.
    core::Variant idTabelaPcp;
    core::Variant idItemTabelaPcp;
    double permitePesoPadrao = 0;
    QString tipoPesoPadrao;
    double pesoLiquidoPadrao = 0;
    double variacaoPesoPadraoMinimo = 0;
    double variacaoPesoPadraoMaximo = 0;
    core::Variant codigoAlmoxarifadoOrdem;
    // The row of the box's product details (Q_DetalhesProduto) by column name
    // in upper case; empty while the details have no row. The box's label
    // reads its columns from here.
    QHash<QString, core::Variant> detalhesProduto;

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
    QString TagServer;
    QString TagIdent;
    QString TagRead;
    QString TagWrite;
    int QtdeTagLeitura = 31;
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
    double InsereErro(const ValoresErro &valores);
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
