// The line worker's run method: one box per cycle, from the wait for the box
// through its checks to its recording or rejection.

#include "CamposCaixa.h"
#include "ConsoleLinha.h"
#include "ConsultasLinha.h"
#include "ErrosProducao.h"
#include "EtapasCaixa.h"
#include "LeituraPeso.h"
#include "TagsAsuan.h"
#include "TThreadLeitura.h"
#include "base/ComoNumero.h"
#include "base/Utilitarios.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"

#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcCiclo, "producao.worker.cycle")

// How long a source that keeps failing without a box is left alone before
// it is tried again.
constexpr std::chrono::milliseconds kPausaFalhaDaFonte(300);

} // namespace

void TThreadLeitura::run()
{
    try {
        Aguardando();
        FStringAnterior.clear();
        while (!Terminated())
            CicloCaixa();
    } catch (const std::exception &e) {
        m_falhou = true;
        qCWarning(lcCiclo) << "the line worker ends on an unexpected failure:" << e.what();
        m_console.Monitoragem(QString::fromUtf8(e.what()));
        m_console.vErroThread = true;
        m_console.vReiniciaThread = m_console.reiniciaAutomaticamente();
        try {
            GravaErroProducao(VarianteErro::FalhaDoTrabalho);
        } catch (const std::exception &gravacao) {
            qCWarning(lcCiclo) << "its error row could not be written:" << gravacao.what();
        }
        ExecutaBotaoAtualizar();
    }
    if (!m_errosRetidos.isEmpty()) {
        try {
            GravaErrosRetidos();
        } catch (const std::exception &e) {
            qCWarning(lcCiclo) << "held error rows not written:" << e.what();
        }
        // Each one is in the diagnostics since it was held.
        if (!m_errosRetidos.isEmpty())
            qCWarning(lcCiclo) << m_errosRetidos.size()
                               << "held error rows not written: the database still refuses them";
    }
    FimDoTrabalho();
}

void TThreadLeitura::CicloCaixa()
{
    LimpaDadosCaixa();
    m_caixaGravada = false;
    m_bancoRecusou = false;
    // A controller that missed "waiting" would never present its box.
    if (m_aguardandoPendente)
        m_aguardandoPendente = !EscreveTag(kItemTagEscrita, QStringLiteral("1"));
    caixa.FRetorno = m_etapas.LeCaixa(*this);
    // A source that could not be read (a tag) may still hand back what it
    // read before failing: that is no box to check.
    const bool fonteFalhou = ErrosProducao::falhaDaFonte(caixa.vERRO);
    if (!caixa.FRetorno.isEmpty() && !fonteFalhou) {
        try {
            ValidaCaixa();
        } catch (const db::Error &falha) {
            // A database that cannot take the box now (another writer holds
            // it past the busy time-out, the disk is full or failing) rejects
            // this box, which left nothing behind, and the line goes on.
            // Anything else, or a failure after the box was recorded, still
            // ends the worker.
            if (!falha.storageFault() || m_caixaGravada)
                throw;
            BancoRecusouCaixa(falha.message());
        }
    }
    if (caixa.vERRO.isEmpty()) {
        if (!caixa.FRetorno.isEmpty()) {
            m_falhaDaFonte.clear();
            // The database takes writes again: rows it refused go in now.
            if (!m_errosRetidos.isEmpty())
                GravaErrosRetidos();
        }
        return;
    }
    // A source that keeps failing (a tag that cannot be read, with or without
    // part of a box) is recorded once per run of the same failure, with its
    // error pre-label, and then retried at a calm pace, not once per cycle
    // at full speed.
    if (caixa.FRetorno.isEmpty() || fonteFalhou) {
        // Stopping the line closes its sources under a read in progress:
        // that read's failure is the stop's doing, not the line's.
        if (Terminated())
            return;
        if (caixa.vERRO == m_falhaDaFonte) {
            pausa(kPausaFalhaDaFonte);
            return;
        }
        m_falhaDaFonte = caixa.vERRO;
    } else {
        m_falhaDaFonte.clear();
    }
    const double idErro = GravaErroProducao(VarianteErro::CaixaRejeitada);
    // A held row has no id yet to print.
    if (configuracao.vImprimiEtiquetaErro == 1 && idErro > 0)
        m_etapas.ImpressaoErro(*this, 1, core::moduleFormat().formatFloat(idErro),
                               produto.idioma_padrao);
    if (configuracao.esteira == Esteira::Torfresma)
        m_etapas.EnviaControlador(*this, QStringLiteral("400: ") + caixa.vERRO);
    Aguardando();
    ExecutaBotaoAtualizar();
}

void TThreadLeitura::ValidaCaixa()
{
    auto erro = [this](int codigo) { caixa.vERRO = ErrosProducao::texto(codigo); };

    Sincronizar();
    if (configuracao.esteira == Esteira::Asuan)
        FStringAnterior = caixa.FRetorno;

    // Product code without its leading zeros. A code that is no number
    // cannot name a product: it counts as not read. A box the source already
    // rejected (a bar code of the wrong length) keeps the source's error.
    // A box the source rejected may be no box string at all (an "Aplipack"
    // message, a bar code of the wrong length): its pre-label id is the one
    // the source found, if any, never one cut out of the text.
    const bool rejeitadaNaFonte = !caixa.vERRO.isEmpty();
    const CamposCaixa campos = CamposCaixa::cortar(caixa.FRetorno);
    caixa.FCodigoProduto = campos.codigoProduto;
    if (rejeitadaNaFonte)
        return;
    caixa.FNumeroCaixa = campos.numeroCaixa;
    if (caixa.FCodigoProduto.isEmpty() || caixa.FCodigoProduto == QLatin1String("0")) {
        erro(1);
        return;
    }
    if (caixa.FNumeroCaixa.isEmpty() || caixa.FNumeroCaixa == QLatin1String("0000000000")) {
        erro(1);
        return;
    }
    const double idPreEtiqueta = LeituraPeso::TextoParaReal(caixa.FNumeroCaixa, 0);

    Q_Aux.close();
    Q_Aux.setSql(ConsultasLinha::PreEtiquetaUtilizada());
    Q_Aux.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(idPreEtiqueta);
    Q_Aux.open();
    if (!Q_Aux.isEmpty()) {
        erro(5);
        return;
    }

    Q_Aux.close();
    Q_Aux.setSql(ConsultasLinha::PreEtiqueta());
    Q_Aux.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(idPreEtiqueta);
    Q_Aux.open();
    if (Q_Aux.isEmpty()) {
        erro(4);
        return;
    }
    produto.vLinhaProducao = static_cast<int>(
        comoNumero(Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).value()));
    produto.codigoEmpresaCaixa = Q_Aux.fieldByName(QStringLiteral("codigo_empresa")).value();
    const bool amostraSemColeta =
        Q_Aux.fieldByName(QStringLiteral("amostra")).asString() == QLatin1String("S") &&
        Q_Aux.fieldByName(QStringLiteral("data_coleta_amostra")).isNull();
    Q_LinhaProducao.close();
    Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
        .setAsFloat(produto.vLinhaProducao);
    Q_LinhaProducao.open();
    if (!Q_LinhaProducao.isEmpty())
        configuracao.vImprimiEtiquetaErro = static_cast<int>(comoNumero(
            Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro")).value()));
    // A sample still to be collected outweighs a line the plant lacks.
    if (amostraSemColeta) {
        erro(18);
        return;
    }
    if (Q_LinhaProducao.isEmpty()) {
        erro(14);
        return;
    }

    caixa.FTemperatura = campos.temperatura;
    caixa.FTipoLinha = campos.tipoLinha;
    caixa.FPeso = campos.peso;
    if (!campos.gramas) {
        caixa.Peso_Gravar = 0;
        erro(2);
        return;
    }
    caixa.Peso_Gravar = *campos.gramas / 1000;
    if (caixa.Peso_Gravar <= 0) {
        erro(2);
        return;
    }

    caixa.FPecas = campos.pecas;
    // A pieces field that holds no number ("XX", blanks) was not read
    // either: the box is refused here, where it would otherwise end the
    // worker when its tare or its record converts the pieces.
    double pecasLidas = 0;
    const bool semNumero =
        !core::moduleFormat().parseFloat(caixa.FPecas, pecasLidas) || !std::isfinite(pecasLidas);
    if (semNumero ||
        (configuracao.esteira == Esteira::Asuan && caixa.FPecas == QLatin1String("00"))) {
        erro(10);
        return;
    }

    produto.Operacao = Q_LinhaProducao.fieldByName(QStringLiteral("Tipo_Processo")).asString();
    produto.v_origem = produto.Operacao;
    static const QHash<QString, QString> origens = {{QStringLiteral("D"), QStringLiteral("P")},
                                                    {QStringLiteral("E"), QStringLiteral("E")},
                                                    {QStringLiteral("M"), QStringLiteral("M")},
                                                    {QStringLiteral("I"), QStringLiteral("I")},
                                                    {QStringLiteral("T"), QStringLiteral("T")}};
    produto.Origem = origens.value(produto.v_origem, produto.Origem);
    produto.producao = produto.reprocessa = produto.reimpressao = false;
    if (produto.utiliza_rendimento.isNull() || produto.utiliza_rendimento.toString().isEmpty()) {
        const core::Variant configurado = BuscaConfiguracao(QStringLiteral("utiliza_rendimento"));
        produto.utiliza_rendimento = configurado.isNull() ? core::Variant::fromInt(0) : configurado;
    }
    m_etapas.CarregaProduto(*this, caixa.FCodigoProduto);
    if (!caixa.vERRO.isEmpty())
        return;

    const double doProcesso = comoNumero(m_console.consulta(ConsoleLinha::Consulta::Q_Processo)
                                             .fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO"))
                                             .value());
    const core::Variant daLinha =
        Q_LinhaProducao.fieldByName(QStringLiteral("codigo_almoxarifado_producao")).value();
    produto.codigo_almoxarifado = doProcesso > 0      ? doProcesso
                                  : !daLinha.isNull() ? comoNumero(daLinha)
                                                      : comoNumero(produto.codigoAlmoxarifadoOrdem);

    const double pecas = LeituraPeso::TextoParaReal(caixa.FPecas, 0);
    if (pecas < produto.peca_minima) {
        erro(11);
        return;
    }
    if (pecas > produto.peca_maxima) {
        erro(12);
        return;
    }

    caixa.Peso_Gravar -= produto.p_tara;
    if (produto.permitePesoPadrao == 1 && produto.tipoPesoPadrao == QLatin1String("V")) {
        caixa.vPesoPadraoReal = caixa.Peso_Gravar;
        caixa.pesopadraoMinimo = produto.pesoLiquidoPadrao - produto.variacaoPesoPadraoMinimo;
        caixa.pesopadraoMaximo = produto.pesoLiquidoPadrao + produto.variacaoPesoPadraoMaximo;
        const bool dentroDoPadrao = caixa.Peso_Gravar >= caixa.pesopadraoMinimo &&
                                    caixa.Peso_Gravar <= caixa.pesopadraoMaximo;
        if (!dentroDoPadrao) {
            erro(15);
            return;
        }
        caixa.Peso_Gravar = produto.pesoLiquidoPadrao;
    } else if (caixa.Peso_Gravar < produto.peso_minimo) {
        erro(8);
        return;
    } else if (caixa.Peso_Gravar > produto.peso_maximo) {
        erro(9);
        return;
    }

    if (!caixa.FCodigoProduto.trimmed().isEmpty() && produto.utilizaControlePC &&
        LeituraPeso::TextoParaReal(caixa.FPecas, 0) > m_etapas.pecasRestantes(*this)) {
        erro(17);
        return;
    }

    m_etapas.LoteSeparacao(*this);
    if (!caixa.vERRO.isEmpty())
        return;

    m_etapas.GravaCaixa(*this);
    m_caixaGravada = true;
    m_etapas.ImprimeEtiquetaCaixa(*this, 1, caixa.numeroCaixaGerado);
    if (configuracao.esteira == Esteira::Torfresma)
        m_etapas.EnviaControlador(*this, QStringLiteral("200: Transação OK"));
    Aguardando();
    ExecutaBotaoAtualizar();
}

void TThreadLeitura::BancoRecusouCaixa(const QString &motivo)
{
    m_bancoRecusou = true;
    // The box was not taken: when the controller sends it again it is a new
    // attempt, not a repeat to ignore.
    m_console.vControleValor.limpar();
    FStringAnterior.clear();
    caixa.vIdLoteEntrada = 0;
    caixa.vERRO = ErrosProducao::texto(9999) + QStringLiteral(": ") + motivo;
    qCWarning(lcCiclo).noquote() << "box" << caixa.FRetorno
                                 << "not recorded, the database refused it:" << motivo;
    m_console.status(QStringLiteral("Banco de dados indisponível - caixa não gravada: ") + motivo);
}

void TThreadLeitura::Aguardando()
{
    switch (configuracao.esteira) {
    case Esteira::Aplipack:
        m_console.status(QStringLiteral("ERP Disponível - Aguardando Retorno Server Aplipack..."));
        break;
    case Esteira::Asuan:
        m_aguardandoPendente = !EscreveTag(kItemTagEscrita, QStringLiteral("1"));
        m_console.Monitoragem(QStringLiteral("Aguardando: ") + configuracao.TagWrite +
                              QStringLiteral(" = 1"));
        break;
    case Esteira::Torfresma:
    case Esteira::LeitorBalanca:
        m_console.status(QStringLiteral("ERP Disponível - Aguardando..."));
        break;
    }
}

void TThreadLeitura::Sincronizar()
{
    switch (configuracao.esteira) {
    case Esteira::Aplipack:
        m_console.status(QStringLiteral("Executando Processo..."));
        break;
    case Esteira::Asuan:
        EscreveTag(kItemTagEscrita, QStringLiteral("0"));
        m_console.Monitoragem(QStringLiteral("Aguardando: ") + configuracao.TagWrite +
                              QStringLiteral(" = 0"));
        break;
    case Esteira::Torfresma:
    case Esteira::LeitorBalanca:
        m_console.status(QStringLiteral("Lendo Peso..."));
        break;
    }
}

void TThreadLeitura::ExecutaBotaoAtualizar()
{
    m_console.atualizarGrade();
}
