#pragma once

#include "plantdb/PlantFixture.h"

#include "plantdb/DemoPlant.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "worker/ConsoleLinha.h"
#include "worker/EtapasCaixa.h"
#include "worker/GravacaoCaixa.h"
#include "worker/ResolucaoOrdem.h"
#include "worker/TThreadLeitura.h"

#include "support/QtPrinters.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace ordem::test {

// The production console as far as a box's order and recording need it:
// the selected line's row, its process steps and the company's parameters,
// with the statements the console form runs.
class ConsoleOrdem : public ConsoleLinha {
public:
    ConsoleOrdem()
    {
        m_parametros.setSql(QStringList{
            QStringLiteral(
                "SELECT NVL(t.producao, '') PRODUCAO, NVL(t.reprocessamento, '') REPROCESSAMENTO,"),
            QStringLiteral(
                "       NVL(t.reclassificacao, '') RECLASSIFICACAO, t.miudos, t.desossa,"),
            QStringLiteral("       TO_CHAR(t.hora_inicio_dia, 'HH24:MI') hora_inicio_dia,"),
            QStringLiteral("       TO_CHAR(SYSDATE, 'HH24:MI') hora_transacao,"),
            QStringLiteral(
                "       t.tara_carretilha, t.tara_gancheira, t.informar_layout_reprocesso,"),
            QStringLiteral("       p.imprime_empresa, e.sif"),
            QStringLiteral("  FROM ZAVRA_PCP.parametros t, ZAVRA_PCP.parametro_numero_etiqueta p,"),
            QStringLiteral("       ZAVRA_FIS.empresa e"),
            QStringLiteral(" WHERE t.codigo_empresa = :codigo_empresa"),
            QStringLiteral("   AND p.codigo_empresa = t.codigo_empresa"),
            QStringLiteral("   AND e.codigo_empresa = t.codigo_empresa")});
        m_processo.setSql(QStringList{
            QStringLiteral(
                "SELECT lp.ID_LINHA_PRODUCAO_PROCESSO, lp.ID_LINHA_PRODUCAO, lp.ID_PROCESSO,"),
            QStringLiteral("       p.DESCRICAO DESCRICAO_PROCESSO, lp.SEQUENCIA, lp.AGRUPAR,"),
            QStringLiteral("       lp.IMPRIMIR_ETIQUETA, lp.CODIGO_ALMOXARIFADO"),
            QStringLiteral("  FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO lp"),
            QStringLiteral("  JOIN ZAVRA_PCP.PROCESSO p ON p.ID_PROCESSO = lp.ID_PROCESSO"),
            QStringLiteral(" WHERE lp.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"),
            QStringLiteral("   AND lp.PESAGEM_SAIDA = 'M'"),
            QStringLiteral(" ORDER BY lp.SEQUENCIA")});
    }

    // Selects a line: its row, its process steps and its company's
    // parameters, opened as the console opens them.
    void selecionaLinha(int linha)
    {
        db::Query q;
        q.setSql(
            QStringLiteral("SELECT * FROM ZAVRA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :ID"));
        q.paramByName(QStringLiteral("ID")).setAsFloat(linha);
        q.open();
        m_linha.clear();
        for (const QString &campo : q.fieldNames())
            m_linha.insert(campo.toUpper(), q.fieldByName(campo).value());
        m_processo.close();
        m_processo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO")).setAsFloat(linha);
        m_processo.open();
        m_parametros.close();
        m_parametros.paramByName(QStringLiteral("codigo_empresa"))
            .setValue(m_linha.value(QStringLiteral("CODIGO_EMPRESA")));
        m_parametros.open();
    }

    core::Variant linhaAtual(const QString &campo) const override
    {
        return m_linha.value(campo.toUpper());
    }
    QString estacao() const override { return QStringLiteral("DEMO"); }
    bool reiniciaAutomaticamente() const override { return false; }
    db::Query &consulta(Consulta qual) override
    {
        if (qual == Consulta::Q_Parametros)
            return m_parametros;
        if (qual == Consulta::Q_Processo)
            return m_processo;
        throw db::Error(QStringLiteral("no such console statement in this fixture"));
    }
    void status(const QString &) override {}
    void atualizarGrade() override {}
    void Monitoragem(const QString &) override {}
    void pararLinha() override {}

    QHash<QString, core::Variant> m_linha;
    db::Query m_parametros;
    db::Query m_processo;
};

// A box's steps: order and recording by the plant's classes; the box comes
// from a list, labels and replies are only remembered.
class EtapasOrdem : public EtapasCaixa {
public:
    EtapasOrdem(ResolucaoOrdem &resolucao, GravacaoCaixa &gravacao)
        : m_resolucao(resolucao), m_gravacao(gravacao)
    {
    }

    void conectar(TThreadLeitura &) override {}
    void desconectar(TThreadLeitura &) override {}
    // The next box of the list; the worker stops once the list is done.
    QString LeCaixa(TThreadLeitura &w) override
    {
        if (caixas.isEmpty()) {
            w.Terminate();
            return {};
        }
        return caixas.takeFirst();
    }
    void CarregaProduto(TThreadLeitura &w, const QString &codigo) override
    {
        m_resolucao.CarregaProduto(w, codigo);
    }
    double pecasRestantes(TThreadLeitura &w) override { return m_resolucao.pecasRestantes(w); }
    void LoteSeparacao(TThreadLeitura &w) override { m_gravacao.LoteSeparacao(w); }
    void GravaCaixa(TThreadLeitura &w) override { m_gravacao.GravaCaixa(w); }
    void ImprimeEtiquetaCaixa(TThreadLeitura &, int, const QString &numeroCaixa) override
    {
        etiquetas.append(numeroCaixa);
    }
    void ImpressaoErro(TThreadLeitura &, int, const QString &, double) override {}
    void EnviaControlador(TThreadLeitura &, const QString &texto) override
    {
        respostas.append(texto);
    }

    QStringList caixas;
    QStringList etiquetas;
    QStringList respostas;

private:
    ResolucaoOrdem &m_resolucao;
    GravacaoCaixa &m_gravacao;
};

// A box as the line delivers it.
struct Caixa {
    int linha = 2;
    QString produto = QStringLiteral("12345");
    double preEtiqueta = 2001;
    int pecas = 10;
    int gramas = 21000;

    // Its box string: product, pre-label, temperature, line type, pieces,
    // weight in grams.
    QString texto() const
    {
        return QStringLiteral("%1").arg(produto.toInt(), 9, 10, QLatin1Char('0')) +
               QStringLiteral("%1").arg(static_cast<qlonglong>(preEtiqueta), 10, 10,
                                        QLatin1Char('0')) +
               QStringLiteral("R1 ") + QStringLiteral("%1").arg(pecas, 2, 10, QLatin1Char('0')) +
               QLatin1Char('%') + QString::number(gramas) + QLatin1Char('g');
    }
};

// The demo plant with a console on one of its lines and a worker built for
// it (not started), whose box fields the tests fill as the cycle does.
class OrdemFixture : public plantdb::test::PlantFixture {
protected:
    void SetUp() override
    {
        PlantFixture::SetUp();
        execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
        console = std::make_unique<ConsoleOrdem>();
        etapas = std::make_unique<EtapasOrdem>(resolucao, gravacao);
    }

    void TearDown() override
    {
        w.reset();
        etapas.reset();
        console.reset();
        PlantFixture::TearDown();
    }

    // The server clock at a time of the test day.
    void relogio(int hora, int minuto)
    {
        engine->setClock(
            [hora, minuto] { return core::DateTime::fromDate(2024, 3, 15, hora, minuto, 0); });
    }

    static core::DateTime hoje() { return plantdb::test::testNow().wholeDay(); }

    // A worker for the line, built as the console builds it. "Asuan" lines
    // are built without their tags and then told their supplier.
    TThreadLeitura &trabalhador(int linha)
    {
        w.reset();
        console->selecionaLinha(linha);
        const QString fornecedor =
            console->m_linha.value(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString();
        if (fornecedor == QLatin1String("Asuan"))
            console->m_linha.insert(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT"), core::Variant());
        w = std::make_unique<TThreadLeitura>(*console, *etapas);
        w->configuracao.vEsteira = fornecedor;
        w->configuracao.esteira = EsteiraDoFornecedor(fornecedor);
        return *w;
    }

    // The box's fields as the cycle cuts them, with its line looked up
    // (the checks before the order is resolved are the cycle's own).
    void recebe(const Caixa &c)
    {
        if (!w || console->linhaAtual(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() != c.linha)
            trabalhador(c.linha);
        w->LimpaDadosCaixa();
        w->caixa.FRetorno = c.texto();
        w->caixa.FCodigoProduto = c.produto;
        w->caixa.FNumeroCaixa = w->caixa.FRetorno.mid(9, 10);
        w->caixa.FPecas = w->caixa.FRetorno.mid(22, 2);
        w->caixa.Peso_Gravar = c.gramas / 1000.0;
        w->produto.vLinhaProducao = c.linha;
        w->produto.codigoEmpresaCaixa = core::Variant::fromDouble(1);
        w->Q_LinhaProducao.close();
        w->Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(c.linha);
        w->Q_LinhaProducao.open();
        w->produto.Operacao =
            w->Q_LinhaProducao.fieldByName(QStringLiteral("tipo_processo")).asString();
        w->produto.v_origem = w->produto.Operacao;
        static const QHash<QString, QString> origens = {{QStringLiteral("D"), QStringLiteral("P")},
                                                        {QStringLiteral("E"), QStringLiteral("E")},
                                                        {QStringLiteral("M"), QStringLiteral("M")},
                                                        {QStringLiteral("I"), QStringLiteral("I")},
                                                        {QStringLiteral("T"), QStringLiteral("T")}};
        w->produto.Origem = origens.value(w->produto.v_origem, w->produto.Origem);
    }

    // The order and product of the received box, and its net weight.
    void resolve()
    {
        resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
        w->caixa.Peso_Gravar -= w->produto.p_tara;
    }

    // A good box through the lot step and the recording; whether it was
    // recorded.
    bool grava(const Caixa &c)
    {
        recebe(c);
        resolve();
        if (w->caixa.vERRO.isEmpty())
            gravacao.LoteSeparacao(*w);
        if (!w->caixa.vERRO.isEmpty()) {
            // As the cycle does: what the lot rules wrote before rejecting
            // the box goes in with its error row.
            if (w->gravacaoLotePendente)
                w->GravaErroProducao(TThreadLeitura::VarianteErro::CaixaRejeitada);
            return false;
        }
        gravacao.GravaCaixa(*w);
        return true;
    }

    // Rows of a table; the boxes the demo plant keeps for its label records
    // (received and in stock) are not the line's.
    int contagem(const QString &tabela, const QString &condicao = QStringLiteral("1 = 1"))
    {
        QString onde = condicao;
        if (tabela == QLatin1String("ZAVRA_PCP.LOTE_ENTRADA"))
            onde += QStringLiteral(" AND ID_LOTE_ENTRADA NOT IN (%1, %2)")
                        .arg(plantdb::DemoPlant::kReceivedBox)
                        .arg(plantdb::DemoPlant::kStockBox);
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2").arg(tabela, onde))
            .toInt();
    }

    ResolucaoOrdem resolucao;
    GravacaoCaixa gravacao;
    std::unique_ptr<ConsoleOrdem> console;
    std::unique_ptr<EtapasOrdem> etapas;
    std::unique_ptr<TThreadLeitura> w;
};

} // namespace ordem::test
