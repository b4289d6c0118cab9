/*
 * Drives the worker of a production line without reader, scale or printer, over a demo plant
 * database. The test thread queues box strings with entregar(); the worker picks them up in
 * LeCaixa() and goes through the other steps, which fill w.produto and w.caixa and write database
 * rows. Failures are switched and results counted through atomics, while the queue itself is
 * guarded by a mutex. ConsoleFixture installs its dialogs, error collector and environment after
 * the base set-up and withdraws them before the base teardown, since two of them point into the
 * fixture.
 */
#pragma once

#include "plantdb/PlantFixture.h"

#include "base/ExceptionGuard.h"
#include "base/Utilitarios.h"
#include "platform/db/Query.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"
#include "worker/ConsoleLinha.h"
#include "worker/ErrosProducao.h"
#include "worker/EtapasCaixa.h"
#include "worker/TThreadLeitura.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>

// The box steps of a line as a test scripts them: boxes are handed in by the
// test, a good box is recorded with its LOTE_ENTRADA row and success row, and
// failures are switched on by flags. LeCaixa sleeps on the console's
// received-text holder, so a stop request wakes it.
class EtapasRoteiro : public EtapasCaixa {
public:
    // Queues a box string and wakes the worker that waits for one.
    void entregar(ConsoleLinha &console, const QString &caixa)
    {
        {
            // Released before acordar(), so the woken worker does not run into a mutex still held
            // here.
            const std::lock_guard trava(m_mutex);
            m_caixas.append(caixa);
        }
        // Comes after the append: woken earlier, the worker could find the queue empty and sleep
        // on until its one-second deadline.
        console.vRetornossServerAutomatizacao.acordar();
    }

    void conectar(TThreadLeitura &) override
    {
        // Counts attempts, failed ones included, as it precedes both throws.
        ++conexoes;
        if (falhaAoConectar == Falha::Erro)
            throw std::runtime_error("Porta COM9 indisponível");
        if (falhaAoConectar == Falha::Silenciosa)
            throw SilentAbort();
    }
    void desconectar(TThreadLeitura &) override { ++desconexoes; }

    QString LeCaixa(TThreadLeitura &w) override
    {
        TextoRecebido &sinal = w.console().vRetornossServerAutomatizacao;
        while (!w.Terminated()) {
            // Taken before the queue is checked. A box appended after the check is signalled after
            // this value was read, so the wait has a change to notice and the wake is not lost.
            const quint64 vista = sinal.geracao();
            {
                const std::lock_guard trava(m_mutex);
                if (!m_caixas.isEmpty())
                    return m_caixas.takeFirst();
            }
            // The deadline brings the loop back to Terminated() and to the queue after a second
            // even when no wake comes.
            sinal.aguardar(vista, TextoRecebido::Relogio::now() + std::chrono::seconds(1));
        }
        // An empty string means that the worker was told to stop, not that a box was read.
        return {};
    }

    void CarregaProduto(TThreadLeitura &w, const QString &) override
    {
        if (falharNoProduto)
            throw std::runtime_error("conversão inválida no produto");
        // The piece limits 0 to 99 span what the two-digit piece field of caixa() can carry. The
        // tare of 0.5 and the order 104 are the values GravaCaixa() writes as literals.
        w.produto.peso_minimo = 0;
        w.produto.peso_maximo = 1000;
        w.produto.peca_minima = 0;
        w.produto.peca_maxima = 99;
        w.produto.p_tara = 0.5;
        w.caixa.numero_op = QStringLiteral("104");
    }
    double pecasRestantes(TThreadLeitura &) override { return 999; }
    void LoteSeparacao(TThreadLeitura &) override {}

    void GravaCaixa(TThreadLeitura &w) override
    {
        // The id is drawn first because the box number, the box row and the event row are all
        // built from it: id 57 gives CX57.
        db::Query seq;
        seq.setSql(QStringLiteral("select ZAVRA_PCP.sq_lote_entrada.nextval from dual"));
        seq.open();
        w.caixa.vIdLoteEntrada = seq.field(0).asFloat();
        w.caixa.numeroCaixaGerado = QStringLiteral("CX%1").arg(w.caixa.vIdLoteEntrada, 0, 'f', 0);
        db::Query le;
        le.setSql(QStringList{
            QStringLiteral("insert into ZAVRA_PCP.lote_entrada (id_lote_entrada, numero_caixa,"),
            QStringLiteral("  sequencial_produto, peso, quantidade, tara_total, id_tabela_pcp)"),
            QStringLiteral("values (:id, :numero, 1, :peso, :pecas, 0.5, 104)")});
        le.paramByName(QStringLiteral("id")).setAsFloat(w.caixa.vIdLoteEntrada);
        le.paramByName(QStringLiteral("numero")).setAsString(w.caixa.numeroCaixaGerado);
        le.paramByName(QStringLiteral("peso")).setAsFloat(w.caixa.Peso_Gravar);
        le.paramByName(QStringLiteral("pecas")).setAsFloat(w.caixa.FPecas.toDouble());
        le.execSql();
        // Written second, as it names the box row by its id.
        db::Query pa;
        pa.setSql(QStringList{
            QStringLiteral("insert into ZAVRA_PCP.producao_automatica (id_producao_automatica,"),
            QStringLiteral("  id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_criacao,"),
            QStringLiteral("  string_plc, mensagem_erro)"),
            QStringLiteral(
                "values (ZAVRA_PCP.sq_producao_automatica.nextval, :linha, :pre, :lote,"),
            QStringLiteral("  sysdate, :string_plc, 'Gerado Lote Entrada')")});
        pa.paramByName(QStringLiteral("linha")).setAsFloat(w.produto.vLinhaProducao);
        pa.paramByName(QStringLiteral("pre")).setAsFloat(w.caixa.FNumeroCaixa.toDouble());
        pa.paramByName(QStringLiteral("lote")).setAsFloat(w.caixa.vIdLoteEntrada);
        pa.paramByName(QStringLiteral("string_plc")).setAsString(w.caixa.FRetorno);
        pa.execSql();
        ++caixasGravadas;
    }
    void ImprimeEtiquetaCaixa(TThreadLeitura &w, int, const QString &) override
    {
        // The failure is left in vERRO and not thrown, unlike the one in CarregaProduto().
        if (falhaNaEtiqueta)
            w.caixa.vERRO = ErrosProducao::texto(9992);
    }
    void ImpressaoErro(TThreadLeitura &, int, const QString &, double) override
    {
        ++etiquetasDeErro;
    }
    void EnviaControlador(TThreadLeitura &, const QString &) override {}

    enum class Falha { Nenhuma, Erro, Silenciosa };
    std::atomic<Falha> falhaAoConectar{Falha::Nenhuma};
    std::atomic<bool> falharNoProduto{false};
    std::atomic<bool> falhaNaEtiqueta{false};
    std::atomic<int> conexoes{0};
    std::atomic<int> desconexoes{0};
    std::atomic<int> caixasGravadas{0};
    std::atomic<int> etiquetasDeErro{0};

private:
    // Guards m_caixas, which the test thread fills and the worker empties.
    std::mutex m_mutex;
    QStringList m_caixas;
};

// The demo plant with the workstation "DEMO", the operator's dialogs
// recorded and the errors that reach the error dialog collected.
class ConsoleFixture : public plantdb::test::PlantFixture {
protected:
    // Line 4 of the demo plant: reader and scale, pre-labels 4001 to 4020.
    static constexpr double kLinhaLeitor = 4;

    void SetUp() override
    {
        PlantFixture::SetUp();
        setEnvironmentForTests([] { return std::optional<QString>(QStringLiteral("DEMO")); },
                               [] { return QStringLiteral("COMPUTADOR"); });
        ui::setDialogs(&dialogos);
        // The handler captures this, so TearDown() has to clear it while the fixture still exists.
        setApplicationExceptionHandler([this](const QString &mensagem) { erros.append(mensagem); });
    }
    void TearDown() override
    {
        // Workers that ended are deleted before the database goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setApplicationExceptionHandler(nullptr);
        ui::setDialogs(nullptr);
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }

    // A box string of the demo plant: product (1-9), pre-label (10-19),
    // temperature and line type (20-21), pieces (23-24), weight in grams
    // from 26.
    static QString caixa(int produto, int preEtiqueta, int pecas = 10, int gramas = 21000)
    {
        // caixa(12345, 4001) gives 000012345, 0000004001, R1010% and 21000g in one string. The
        // widths are minimums: more than 99 pieces would push the weight off position 26.
        return QStringLiteral("%1").arg(produto, 9, 10, QLatin1Char('0')) +
               QStringLiteral("%1").arg(preEtiqueta, 10, 10, QLatin1Char('0')) +
               QStringLiteral("R10%1%").arg(pecas, 2, 10, QLatin1Char('0')) +
               QString::number(gramas) + QLatin1Char('g');
    }

    static bool esperar(const std::function<bool()> &condicao, int ms = 5000)
    {
        // qWaitFor() runs the event loop between checks, which lets signals queued by the worker
        // thread reach objects of the test thread. False means that the time ran out.
        return QTest::qWaitFor(condicao, ms);
    }

    int eventos()
    {
        // The quoted name is one identifier with a dot in it, not a schema and a table. Rows of
        // all lines are counted.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\""))
            .toInt();
    }

    // An event row as the line would write it, at a time of the test's day.
    void registrar(double id, const core::Variant &linha, const core::Variant &preEtiqueta,
                   const QString &mensagem, core::DateTime quando = plantdb::test::testNow(),
                   const core::Variant &lote = {})
    {
        // A null mensagem is bound as a null value and not as an empty text.
        execute(
            {QStringLiteral("insert into ZAVRA_PCP.producao_automatica (id_producao_automatica,"),
             QStringLiteral("  id_linha_producao, id_pre_etiqueta, id_lote_entrada, data_criacao,"),
             QStringLiteral("  string_plc, mensagem_erro)"),
             QStringLiteral("values (:id, :linha, :pre, :lote, :quando, 'CAIXA', :mensagem)")},
            {{QStringLiteral("id"), num(id)},
             {QStringLiteral("linha"), linha},
             {QStringLiteral("pre"), preEtiqueta},
             {QStringLiteral("lote"), lote},
             {QStringLiteral("quando"), core::Variant::fromDateTime(quando)},
             {QStringLiteral("mensagem"), mensagem.isNull() ? core::Variant() : str(mensagem)}});
    }

    ui::RecordingDialogs dialogos;
    QStringList erros;
    EtapasRoteiro etapas;
};
