#pragma once

#include "TLoteAbate.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db {
class Query;
}

// The slaughter-lot shares handed with a label: a text per entry and the
// entry's object.
using TListaLoteAbate = std::vector<std::pair<QString, std::unique_ptr<TLoteAbate>>>;

// One label job as the caller describes it. Copying copies every value; the
// references (screen objects, data sets, the slaughter-lot list) are shared,
// so the caller keeps those objects alive until the job reports completion.
//
// Screen objects are held as QObject references and driven through their
// properties and slots on the user-interface thread: the gauge by "maximum"
// and "value", the status bar by showMessage(), the panel by "visible" and
// repaint().
struct TEtiqueta {
    QPointer<QObject> BarraProgressao;
    QPointer<QObject> BarraStatus;
    db::Query *Q_Rastreabilidade = nullptr;
    db::Query *Q_Resumo = nullptr;
    db::Query *Q_BuscaPallet = nullptr;
    db::Query *Q_SaldoProducao = nullptr;
    qint32 iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;
    bool geraProducaoAutomatica = false;
    bool validaTesteira = false;
    bool seta2ViaImpressa = false;
    core::Variant idMotivoSegundaVia;
    bool validaPcPrdRastreabilidade = false;
    bool atualizaPrateleira = false;
    bool usaSpoolImpressora = false;
    bool imprimeTesteira = false;
    bool utilizaRendimento = false;
    bool OrdemProducaoGenerica = false;
    bool retornoValidacaoTesteira = false;
    qint32 qtdEtiquetas = 0;
    bool validaQtdMinima = false;
    qint32 qtdPcMinima = 0;
    bool validaQtdMaxima = false;
    qint32 qtdPcMaxima = 0;
    bool validaPesoMinimoMaximo = false;
    long double pesoMinimo = 0;
    long double pesoMaximo = 0;
    bool ImprimePallet = false;
    double PreEtiquetaID = 0;
    double PreEtiquetaQtdePecas = 0;
    QString PreEtiquetasLeitura;
    core::Variant idLoteEntradaGerado;
    QString origemProcessoLinha;
    QString operacaoProcessoTela;
    double sequencialProduto = 0;
    QString codigoProduto;
    QString unidadeMedidaProduto;
    QString tipoPrateleira;
    QString portaImpressora;
    qint32 qtdPC = 0;
    bool validaTara = false;
    long double tara = 0;
    long double taraEmbalagem = 0;
    long double taraCaixa = 0;
    bool validaPeso = false;
    long double pesoLiquido = 0;
    long double pesoBruto = 0;
    core::DateTime dataProducao;
    core::DateTime dataImpressa;
    bool validarDataValidade = false;
    core::DateTime dataValidade;
    core::Variant dataAbate;
    core::Variant dataCongelamento;
    core::Variant sexo;
    qint32 producao = 0;
    qint32 reimpressao = 0;
    qint32 reprocessamento = 0;
    qint32 reclassificacao = 0;
    double tipoMovimento = 0;
    QString especieMovimento;
    QString numeroCaixa;
    QString codigoSif;
    double numeroLote = 0;
    double idParametroLote = 0;
    core::Variant idLocalProducao;
    core::Variant tipoEmbalagem;
    core::Variant idOrdemVenda;
    core::Variant idTabelaPcp;
    core::Variant idItemTabelaPcp;
    core::Variant idLoteAnteriorRep;
    QString cracha;
    core::Variant idCarcacaPesagem;
    core::Variant idLoteEntrada;
    qint32 banda = 0;
    long double idLinhaProducao = 0;
    core::Variant codigoEmpresa;
    bool validaIdiomaProduto = false;
    core::Variant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    bool imprimeCodigoFabricaCodBar = false;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao;
    core::Variant codigoCliente;
    core::Variant codigoProdutoSimilar;
    core::Variant sequencialProdutoSimilar;
    core::Variant idPallet;
    core::Variant idGancheira;
    qint16 atualizaLoteAbate = 0;
    QString nomeTerminal;
    // The job takes the entries when it records the box's shares: the list
    // is empty afterwards, whatever the outcome.
    TListaLoteAbate *listaLoteAbate = nullptr;
    double pesoPadraoReal = 0;
    bool utilizaProcessoProducao = false;
    double idProcesso = 0;
    QString agruparProcesso;
    QPointer<QObject> pnlConfirmaPesagem;
    QPointer<QObject> TimerConfirmaPesagem;
    double qtdeVara = 0;
    double idRecipienteIndustrial = 0;
    double taraTotalVara = 0;
    double pesoRecipiente = 0;
    db::Query *Q_EtiquetaInterna = nullptr;
    QString rastreabilidade;
    db::Query *Q_ParametrosAdicionais = nullptr;
    bool etiquetaInterna = false;
    bool atualizarQuantidadeEtiquetasInternasImpressas = false;
    QString dataBaseName;
    bool setaImpressaoClassificacaoFinalRastreabilidade = false;
    QString codigoBarrasEtiquetaInterna;
    core::Variant idRecepcaoOrigem;
    core::Variant idRastreioOrigem;
};
