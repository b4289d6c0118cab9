#include "GravacaoCaixa.h"

#include "ApoioConsultas.h"
#include "ConsoleLinha.h"
#include "ConsultasGravacao.h"
#include "DecisaoLote.h"
#include "ErrosProducao.h"
#include "ResolucaoOrdem.h"
#include "TThreadLeitura.h"
#include "base/FormatoNumerico.h"
#include "base/Utilitarios.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Transaction.h"

#include <utility>

namespace {

using namespace ApoioConsultas;

core::Variant numeroOuNulo(const core::Variant &v)
{
    return v.isNull() ? core::Variant() : core::Variant::fromDouble(v.toDouble());
}

double proximoValor(db::Query &aux, const db::SqlText &sql)
{
    aux.close();
    aux.setSql(sql);
    aux.open();
    return aux.field(0).asFloat();
}

// The writes of the lot step, decided before any of them is made. A new
// lot's id is taken when the writes are made, inside their transaction.
struct PlanoLote {
    double loteAFechar = 0;
    bool novoLote = false;
    // The new lot's columns but its id, by parameter name.
    QList<std::pair<QString, core::Variant>> novo;
    double loteAtualizado = 0;
    double pesoAcrescido = 0;
    QString situacao;
    // The pre-label's columns but its lot, by parameter name.
    QList<std::pair<QString, core::Variant>> preEtiqueta;
};

void aplica(TThreadLeitura &w, const PlanoLote &plano)
{
    double idLote = plano.loteAtualizado;
    if (plano.novoLote) {
        idLote = ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_LOTE_SEPARACAO"));
        if (plano.loteAFechar != 0) {
            w.Q_Aux.close();
            w.Q_Aux.setSql(ConsultasGravacao::FechaLoteSeparacao());
            w.Q_Aux.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(plano.loteAFechar);
            w.Q_Aux.execSql();
        }
        for (const auto &[nome, valor] : plano.novo)
            w.Q_InsereLoteSeparacao.paramByName(nome).setValue(valor);
        w.Q_InsereLoteSeparacao.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(idLote);
        w.Q_InsereLoteSeparacao.execSql();
    } else {
        w.Q_Aux.close();
        w.Q_Aux.setSql(ConsultasGravacao::AtualizaLoteSeparacao());
        w.Q_Aux.paramByName(QStringLiteral("PESO")).setAsFloat(plano.pesoAcrescido);
        w.Q_Aux.paramByName(QStringLiteral("SITUACAO")).setAsString(plano.situacao);
        w.Q_Aux.paramByName(QStringLiteral("ID_LOTE_SEPARACAO")).setAsFloat(plano.loteAtualizado);
        w.Q_Aux.execSql();
    }
    for (const auto &[nome, valor] : plano.preEtiqueta)
        w.Q_AlteraPreEtiqueta.paramByName(nome).setValue(valor);
    w.Q_AlteraPreEtiqueta.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(idLote);
    w.Q_AlteraPreEtiqueta.execSql();
}

} // namespace

GravacaoCaixa::GravacaoCaixa(Observador observador) : m_observador(std::move(observador)) {}

void GravacaoCaixa::passou(Etapa etapa) const
{
    if (m_observador)
        m_observador(etapa);
}

void GravacaoCaixa::LoteSeparacao(TThreadLeitura &w)
{
    w.gravacaoLotePendente = {};
    if (!w.caixa.vERRO.isEmpty())
        return;
    prepara(w.Q_DestinoOP, ConsultasGravacao::Q_DestinoOP());
    prepara(w.Q_LoteSeparacao, ConsultasGravacao::Q_LoteSeparacao());
    prepara(w.Q_PreEtiqueta, ConsultasGravacao::Q_PreEtiqueta());
    prepara(w.Q_PreEtiquetaEmLote, ConsultasGravacao::Q_PreEtiquetaEmLote());
    prepara(w.Q_PreEtiquetaQtdAmostra, ConsultasGravacao::Q_PreEtiquetaQtdAmostra());
    prepara(w.Q_BuscaOPAtiva, ConsultasGravacao::Q_BuscaOPAtiva());
    prepara(w.Q_InsereLoteSeparacao, ConsultasGravacao::Q_InsereLoteSeparacao());
    prepara(w.Q_AlteraPreEtiqueta, ConsultasGravacao::Q_AlteraPreEtiqueta());

    const double ordem = numero(w.produto.idTabelaPcp);
    // A box without a product sequence finds no destination; it fails when
    // it is recorded.
    const core::Variant produto =
        w.caixa.FSequencialProduto.isEmpty()
            ? core::Variant()
            : core::Variant::fromDouble(textoComoNumero(w.caixa.FSequencialProduto));
    db::Query &destino = w.Q_DestinoOP;
    destino.close();
    destino.paramByName(QStringLiteral("id_tabela_pcp")).setAsFloat(ordem);
    destino.paramByName(QStringLiteral("sequencial_produto")).setValue(produto);
    destino.open();
    if (destino.isEmpty() || numero(destino, QStringLiteral("UTILIZA_SEPARACAO_LOTE")) != 1)
        return;
    auto regra = [&destino](const char *nome) {
        return numero(destino, QString::fromLatin1(nome));
    };
    DecisaoLote::Regras regras;
    regras.quantidadeProduzir = regra("QUANTIDADE_PRODUZIR");
    regras.controlePorOrdem = regra("CONTROLE_LOTE_POR_OP") == 1;
    regras.tempoParadaLote = regra("TEMPO_PARADA_LOTE");
    regras.qtdeMaximaKgLote = regra("QTDE_MAXIMA_KG_LOTE");
    regras.utilizaColeta = regra("UTILIZA_COLETA_LOTE") == 1;
    regras.coletaPrimeira = regra("COLETA_PRIMEIRA_CAIXA_LOTE");
    regras.coletaUltima = regra("COLETA_ULTIMA_CAIXA_LOTE");
    regras.caixasColeta = regra("QTDE_CAIXA_COLETA_LOTE");
    regras.coletaAleatoria = regra("COLETA_ALEATORIA_CAIXA_LOTE") == 1;

    const core::DateTime dia = ResolucaoOrdem::DiaProducao(w.console());
    const double peso = w.caixa.Peso_Gravar;

    // The product's current lot of the day, its samples and the order's
    // newest pre-label in a lot.
    db::Query &lote = w.Q_LoteSeparacao;
    lote.close();
    lote.paramByName(QStringLiteral("sequencial_produto")).setValue(produto);
    lote.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(0);
    lote.paramByName(QStringLiteral("data_producao")).setAsDateTime(dia);
    lote.open();
    DecisaoLote::LoteAtual atual;
    atual.id = numero(lote, QStringLiteral("id_lote_separacao"));
    db::Query &amostras = w.Q_PreEtiquetaQtdAmostra;
    amostras.close();
    amostras.paramByName(QStringLiteral("id_lote_separacao")).setAsFloat(atual.id);
    amostras.open();
    atual.amostrasColetadas = numero(amostras, QStringLiteral("qtd_amostras"));

    db::Query &preEtiquetas = w.Q_PreEtiqueta;
    preEtiquetas.close();
    preEtiquetas.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setValue(produto);
    preEtiquetas.paramByName(QStringLiteral("ID_TABELA_PCP")).setAsFloat(ordem);
    preEtiquetas.paramByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(dia);
    preEtiquetas.open();
    DecisaoLote::PreEtiquetasOrdem daOrdem;
    daOrdem.mediaPeso = numero(preEtiquetas, QStringLiteral("MEDIA_PESO_LIQUIDO"));
    daOrdem.totalPeso = numero(preEtiquetas, QStringLiteral("TOTAL_PESO_LIQUIDO"));
    daOrdem.ultimaSequencia = numero(preEtiquetas, QStringLiteral("ULTIMA_SEQUENCIA"));
    daOrdem.amostrasAutomaticas =
        numero(preEtiquetas, QStringLiteral("TOTAL_AMOSTRA_AUTOMATICA"));
    const core::Variant criacao = campo(preEtiquetas, QStringLiteral("DATA_CRIACAO"));

    // Lots kept per order: the order may not weigh more than programmed,
    // and the day's other orders of the product must be finished first.
    if (regras.controlePorOrdem) {
        if (DecisaoLote::excedeProgramado(peso, regras, atual, daOrdem)) {
            w.caixa.vERRO = ErrosProducao::texto(21);
        } else {
            db::Query &ativas = w.Q_BuscaOPAtiva;
            ativas.close();
            ativas.paramByName(QStringLiteral("id_destino_abate"))
                .setValue(campo(destino, QStringLiteral("id_destino_abate")));
            ativas.paramByName(QStringLiteral("id_linha_producao"))
                .setAsFloat(w.produto.vLinhaProducao);
            ativas.paramByName(QStringLiteral("sequencial_produto")).setValue(produto);
            ativas.paramByName(QStringLiteral("data_producao")).setAsDateTime(dia);
            ativas.open();
            for (ativas.first(); !ativas.eof(); ativas.next())
                if (numero(ativas, QStringLiteral("id_tabela_pcp")) == ordem &&
                    numero(ativas, QStringLiteral("RESTANTE")) - peso < 0)
                    w.caixa.vERRO = ErrosProducao::texto(21);
            if (w.caixa.vERRO.isEmpty()) {
                for (ativas.first(); !ativas.eof(); ativas.next()) {
                    const double restante = numero(ativas, QStringLiteral("RESTANTE"));
                    const double outra = numero(ativas, QStringLiteral("ID_TABELA_PCP"));
                    if (restante - daOrdem.mediaPeso > 0 &&
                        numero(ativas, QStringLiteral("peso_liquido")) > 0 && outra != ordem)
                        w.caixa.vERRO =
                            QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( ") +
                            core::moduleFormat().formatFloat(outra) +
                            QStringLiteral(" ), falta pesar ") +
                            FormatarNumero(QStringLiteral("#,##0.00"), restante) +
                            QStringLiteral(" Kg, é necessário concluir a mesma!");
                }
            }
        }
        if (!w.caixa.vERRO.isEmpty())
            return;
    }

    // The lot of the box and whether the box is the lot's sample.
    atual.pesoLimite = numero(lote, QStringLiteral("PESO_LIMITE_LOTE"));
    atual.pesoProduzido = numero(lote, QStringLiteral("PESO_PRODUZIDO"));
    atual.amostrasPrevistas = numero(lote, QStringLiteral("TOTAL_AMOSTRAS"));
    daOrdem.diasParado = DataHoraServidor().days() - numero(criacao);
    const DecisaoLote::Decisao decisao = DecisaoLote::decide(peso, regras, atual, daOrdem);

    PlanoLote plano;
    if (!decisao.novoLote) {
        plano.loteAtualizado = atual.id;
        plano.pesoAcrescido = peso;
        plano.situacao = decisao.fechaLote ? QStringLiteral("F") : QStringLiteral("A");
    } else {
        w.Q_Aux.close();
        w.Q_Aux.setSql(ConsultasGravacao::UltimaSequenciaLoteDoDia());
        w.Q_Aux.paramByName(QStringLiteral("data_lote")).setAsDateTime(dia);
        w.Q_Aux.open();
        const double ultimaDoDia = w.Q_Aux.field(0).asFloat();
        plano.novoLote = true;
        plano.loteAFechar = atual.id;
        plano.novo = {
            {QStringLiteral("codigo_empresa"), numeroOuNulo(w.produto.codigoEmpresaCaixa)},
            {QStringLiteral("data_lote"), core::Variant::fromDateTime(dia)},
            {QStringLiteral("sequencial_produto"), produto},
            {QStringLiteral("sequencia_lote"), core::Variant::fromDouble(ultimaDoDia + 1)},
            {QStringLiteral("peso_limite_lote"),
             core::Variant::fromDouble(decisao.novoLote->pesoLimite)},
            {QStringLiteral("peso_produzido"), core::Variant::fromDouble(peso)},
            {QStringLiteral("total_amostras"),
             core::Variant::fromDouble(decisao.novoLote->totalAmostras)},
            {QStringLiteral("situacao"), core::Variant::fromString(QStringLiteral("A"))},
        };
    }

    // The pre-label keeps its sample marks unless this box becomes one.
    const double idPreEtiqueta = textoComoNumero(w.caixa.FNumeroCaixa);
    db::Query &daCaixa = w.Q_PreEtiquetaEmLote;
    daCaixa.close();
    daCaixa.paramByName(QStringLiteral("ID_PRE_ETIQUETA")).setAsFloat(idPreEtiqueta);
    daCaixa.paramByName(QStringLiteral("SEQUENCIAL_PRODUTO")).setValue(produto);
    daCaixa.paramByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(dia);
    daCaixa.open();
    core::Variant amostra = core::Variant::fromString(QStringLiteral("N"));
    core::Variant amostraAutomatica = campo(daCaixa, QStringLiteral("AMOSTRA_AUTOMATICA"));
    core::Variant dataSeparacao = campo(daCaixa, QStringLiteral("DATA_SEPARACAO_AMOSTRA"));
    core::Variant usuarioSeparacao = campo(daCaixa, QStringLiteral("USER_SEPARACAO_AMOSTRA"));
    if (decisao.amostra == DecisaoLote::Amostra::Coletada) {
        amostra = core::Variant::fromString(QStringLiteral("S"));
        amostraAutomatica = core::Variant::fromDouble(1);
        dataSeparacao = core::Variant::fromDateTime(DataHoraServidor());
        usuarioSeparacao = core::Variant::fromString(BuscaUsuarioBanco());
        w.caixa.vERRO = ErrosProducao::texto(20);
    } else if (decisao.amostra == DecisaoLote::Amostra::NaoRealizada) {
        w.caixa.vERRO = ErrosProducao::texto(18);
    }

    plano.preEtiqueta = {
        {QStringLiteral("peso_liquido"), core::Variant::fromDouble(peso)},
        {QStringLiteral("tara"), core::Variant::fromDouble(w.produto.p_tara)},
        {QStringLiteral("pecas"), core::Variant::fromDouble(textoComoNumero(w.caixa.FPecas))},
        {QStringLiteral("data_criacao"), core::Variant::fromDateTime(DataHoraServidor())},
        {QStringLiteral("sequencia_etiqueta"), core::Variant::fromDouble(decisao.sequencia)},
        {QStringLiteral("amostra"), amostra},
        {QStringLiteral("amostra_automatica"), amostraAutomatica},
        {QStringLiteral("user_separacao_amostra"), usuarioSeparacao},
        {QStringLiteral("data_separacao_amostra"), dataSeparacao},
        {QStringLiteral("ultima_etiqueta_lote"),
         core::Variant::fromDouble(decisao.ultimaEtiqueta ? 1 : 0)},
        {QStringLiteral("id_tabela_pcp"), core::Variant::fromDouble(ordem)},
        {QStringLiteral("id_pre_etiqueta"), core::Variant::fromDouble(idPreEtiqueta)},
    };

    // A good box's lot is written together with the box itself; a sample's
    // (the box counts in its lot and its pre-label sits there, though the
    // box is not recorded) together with its error row.
    w.gravacaoLotePendente = [&w, plano] { aplica(w, plano); };
}

void GravacaoCaixa::GravaCaixa(TThreadLeitura &w)
{
    // A rejected box's lot writes go in with its error row.
    if (!w.caixa.vERRO.isEmpty())
        return;
    const std::function<void()> lotePendente = std::exchange(w.gravacaoLotePendente, {});
    prepara(w.Q_InsereLoteEntrada, ConsultasGravacao::Q_InsereLoteEntrada());

    // Everything that comes from the console or that may fail on the box's
    // own values is gathered before the transaction begins.
    ConsoleLinha &console = w.console();
    const db::Query &parametros = console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    const core::Variant producao = campo(parametros, QStringLiteral("producao"));
    const core::Variant sif = campo(parametros, QStringLiteral("sif"));
    const QString terminal = console.estacao();
    w.produto.v_especieMovimento =
        BuscaCampo(QStringLiteral("ZAVRA_MAT.TIPO_MOVIMENTACAO"), QStringLiteral("CODIGO_ESPECIE"),
                   QStringLiteral("CODIGO_TIPO_MOVIMENTACAO"), QString(), producao)
            .toString();
    if (w.caixa.data_Validade.isNull())
        throw db::Error(QStringLiteral("The box has no validity date"));
    const db::Query &detalhes = w.Q_DetalhesProduto;
    const double preEtiqueta = textoComoNumero(w.caixa.FNumeroCaixa);

    db::Query &caixa = w.Q_InsereLoteEntrada;
    auto param = [&caixa](const char *nome) -> db::Param & {
        return caixa.paramByName(QString::fromLatin1(nome));
    };
    param("data_producao").setValue(w.caixa.data_producao);
    param("sequencial_produto").setAsFloat(textoComoNumero(w.caixa.FSequencialProduto));
    param("peso").setAsFloat(w.caixa.Peso_Gravar);
    param("tipo_movimento").setValue(numeroOuNulo(producao));
    param("especie_movimento").setAsString(w.produto.v_especieMovimento);
    param("data_validade").setAsDateTime(w.caixa.data_Validade.toDateTime());
    param("quantidade").setAsFloat(textoComoNumero(w.caixa.FPecas));
    param("tipo_embalagem").setAsString(QStringLiteral("1"));
    param("tara_total").setAsFloat(w.produto.p_tara);
    param("reprocessamento").setAsInteger(w.produto.reprocessa ? 1 : 0);
    param("reimpressao").setAsInteger(w.produto.reimpressao ? 1 : 0);
    param("codigo_almoxarifado").setAsFloat(w.produto.codigo_almoxarifado);
    param("tara_embalagem").setAsFloat(w.produto.tara_embalagem);
    param("tara_caixa").setAsFloat(w.produto.peso_embalagem_externa);
    param("data_etiqueta").setAsDateTime(DataHoraServidor());
    param("id_idioma")
        .setAsFloat(w.produto.idioma != 0 ? w.produto.idioma : w.produto.idioma_padrao);
    param("data_impressa").setValue(w.caixa.data_impressa);
    param("sexo").setAsString(w.produto.sexo);
    param("origem").setAsString(w.produto.Origem);
    param("nome_terminal").setAsString(terminal);
    param("id_tabela_pcp").setValue(numeroOuNulo(w.produto.idTabelaPcp));
    param("id_item_tabela_pcp").setValue(numeroOuNulo(w.produto.idItemTabelaPcp));
    param("id_parametro_lote").setAsFloat(w.produto.parametro_lote);
    param("id_linha_producao").setAsFloat(w.produto.vLinhaProducao);
    param("codigo_sif").setValue(sif);
    param("id_ordem_venda")
        .setValue(numeroOuNulo(campo(detalhes, QStringLiteral("id_ordem_venda"))));
    param("data_abate")
        .setValue(w.caixa.data_abate.isNull()
                      ? core::Variant()
                      : core::Variant::fromDateTime(w.caixa.data_abate.toDateTime().wholeDay()));
    param("peso_padrao_real").setAsFloat(w.caixa.vPesoPadraoReal);
    param("id_processo").setAsFloat(w.caixa.vIdProcesso);

    db::Query &sucesso = w.Q_InsereProducao_Automatica;
    auto linha = [&sucesso](const char *nome) -> db::Param & {
        return sucesso.paramByName(QString::fromLatin1(nome));
    };

    // The box is one unit: its lot, number, LOTE_ENTRADA row, order item and
    // success row are kept together or not at all, and are on disk before
    // the controller hears of the box or its label is printed.
    db::Transaction transacao(motor());
    try {
        if (lotePendente) {
            lotePendente();
            passou(Etapa::Lote);
        }
        w.caixa.vIdLoteEntrada = proximoValor(w.Q_Aux, ConsultasGravacao::ProximoLoteEntrada());
        const QString numeroCaixa = MontaNumeroCaixa(w);
        passou(Etapa::NumeroCaixa);
        param("id_lote_entrada").setAsFloat(w.caixa.vIdLoteEntrada);
        param("numero_caixa").setAsString(numeroCaixa);
        caixa.execSql();
        passou(Etapa::LoteEntrada);
        if (w.configuracao.esteira != Esteira::Asuan) {
            VerificaQuantidadeProduzida(w);
            passou(Etapa::ItemOrdem);
        }
        linha("id_producao_automatica")
            .setAsFloat(proximoValor(w.Q_Aux, ConsultasGravacao::ProximaProducaoAutomatica()));
        linha("id_linha_producao").setAsFloat(w.produto.vLinhaProducao);
        linha("id_pre_etiqueta").setAsFloat(preEtiqueta);
        linha("id_lote_entrada").setAsFloat(w.caixa.vIdLoteEntrada);
        linha("data_producao").setValue(w.caixa.data_producao);
        linha("string_plc").setAsString(w.caixa.FRetorno);
        linha("mensagem_erro").setAsString(QStringLiteral("Gerado Lote Entrada"));
        linha("id_tabela_pcp")
            .setValue(w.caixa.numero_op.isEmpty() ? core::Variant()
                                                  : core::Variant::fromString(w.caixa.numero_op));
        sucesso.execSql();
        passou(Etapa::Sucesso);
        transacao.commit();
        w.caixa.numeroCaixaGerado = numeroCaixa;
    } catch (...) {
        // Nothing of the box stays: no error row may point at it.
        w.caixa.vIdLoteEntrada = 0;
        throw;
    }
    passou(Etapa::Confirmada);
}

QString GravacaoCaixa::MontaNumeroCaixa(TThreadLeitura &w)
{
    QString fabrica;
    try {
        const core::Variant codigo =
            BuscaCampo(QStringLiteral("ZAVRA_PCP.linha_producao"), QStringLiteral("codigo_fabrica"),
                       QStringLiteral("id_linha_producao"), QString(),
                       core::Variant::fromDouble(w.produto.vLinhaProducao));
        fabrica = codigo.toString();
    } catch (const std::exception &) {
        // The number is made without the factory, if the company allows it.
    }
    try {
        const core::Variant empresa =
            BuscaCampo(QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                       QStringLiteral("ID_LINHA_PRODUCAO"), QString(),
                       core::Variant::fromDouble(w.produto.vLinhaProducao));
        db::Query &q = w.Q_Aux;
        q.close();
        q.setSql(QStringList{
            QStringLiteral("select /*PRG# 4902*/ p.formato_numero_caixa, p.imprime_empresa, e.sif"),
            QStringLiteral("  from zavra_pcp.parametro_numero_etiqueta p"),
            QStringLiteral("  join zavra_fis.empresa e on e.codigo_empresa = p.codigo_empresa"),
            QStringLiteral(" where p.codigo_empresa = :codigo_empresa")});
        q.paramByName(QStringLiteral("codigo_empresa")).setValue(numeroOuNulo(empresa));
        q.open();
        const QString formato = q.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
        const bool imprimeEmpresa = numero(q, QStringLiteral("imprime_empresa")) == 1;
        const double sequencia = ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_NUMERO_CAIXA"));
        QString numeroCaixa =
            FormatarNumero(formato.isEmpty() ? QStringLiteral("00000000") : formato, sequencia);
        if (imprimeEmpresa)
            numeroCaixa += FormatarNumero(QStringLiteral("000"), textoComoNumero(fabrica));
        return numeroCaixa;
    } catch (const std::exception &) {
        return {};
    }
}

void GravacaoCaixa::VerificaQuantidadeProduzida(TThreadLeitura &w)
{
    const db::Query &detalhes = w.Q_DetalhesProduto;
    db::Query &q = w.Q_Aux;
    q.close();
    q.setSql(ConsultasGravacao::QuantidadeProduzida());
    q.paramByName(QStringLiteral("tipo_unidade_medida"))
        .setAsString(detalhes.fieldByName(QStringLiteral("tipo_unidade_medida")).asString());
    q.paramByName(QStringLiteral("id_item_tabela_pcp"))
        .setValue(campo(detalhes, QStringLiteral("id_item_tabela_pcp")));
    q.paramByName(QStringLiteral("codigo_produto")).setAsString(w.caixa.FCodigoProduto);
    q.open();
    if (q.isEmpty())
        return;
    if (numero(q, QStringLiteral("quantidade_produzir")) >
        numero(q, QStringLiteral("quantidade_produzida")))
        return;
    const core::Variant sequencial = campo(q, QStringLiteral("sequencial_produto"));
    q.close();
    q.setSql(ConsultasGravacao::ConcluiItem());
    q.paramByName(QStringLiteral("id_item_tabela_pcp"))
        .setValue(campo(detalhes, QStringLiteral("id_item_tabela_pcp")));
    q.paramByName(QStringLiteral("sequencial_produto")).setValue(sequencial);
    q.execSql();
}
