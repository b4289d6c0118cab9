/*
 * Runs the label dispatch against the demo database, with a real worker but a replaced console,
 * box source, label jobs and printer address. A test either puts the worker by hand in the state
 * that follows a recorded box, or starts its thread and feeds it strings through a queue. In the
 * second case the steps fill in the product, insert the box rows, pass labels to the dispatch and
 * collect the replies the test waits for. The test thread and the worker thread share the queue,
 * the replies and the recorded jobs, each kept under a mutex. Console, dispatch, steps and worker
 * are built in that order and hold references backwards, so they are released in reverse.
 */
#pragma once

#include "plantdb/PlantFixture.h"
#include "platform/print/LoopbackReceiver.h"

#include "labels/ConclusaoEtiqueta.h"
#include "labels/GravadorMensagemPadrao.h"
#include "labels/MensagemPadrao.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "base/Utilitarios.h"
#include "plantdb/DemoPlant.h"
#include "platform/db/Error.h"
#include "worker/ConsoleLinha.h"
#include "worker/DespachoEtiqueta.h"
#include "worker/EtapasCaixa.h"
#include "worker/TThreadLeitura.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace etiqueta::test {

// The console as the line's labels see it: the selected line row, the
// workstation "DEMO" and the three console statements the labels read,
// opened for the demo company, the workstation and the selected line.
class ConsoleEtiqueta : public ConsoleLinha {
public:
    // Only the SQL text is set here. The statements have no parameters and no rows until
    // selecionar has run, so a line must be selected before anything reads them.
    ConsoleEtiqueta()
    {
        Q_Parametros.setSql(QStringList{
            QStringLiteral("SELECT t.PRODUCAO, t.REPROCESSAMENTO, t.RECLASSIFICACAO,"),
            QStringLiteral("       t.informar_layout_reprocesso, t.tara_carretilha,"),
            QStringLiteral("       t.tara_gancheira, p.imprime_empresa, e.sif"),
            QStringLiteral("  FROM ZAVRA_PCP.parametros t"),
            QStringLiteral("  JOIN ZAVRA_PCP.parametro_numero_etiqueta p"),
            QStringLiteral("    ON p.codigo_empresa = t.codigo_empresa"),
            QStringLiteral("  JOIN ZAVRA_FIS.empresa e ON e.codigo_empresa = t.codigo_empresa"),
            QStringLiteral(" WHERE t.codigo_empresa = :codigo_empresa")});
        Q_ParametrosProducao.setSql(
            QStringList{QStringLiteral("SELECT P.PORTA_IMPRESSORA_1, P.PORTA_IMPRESSORA_2"),
                        QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA P"),
                        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                        QStringLiteral("   AND UPPER(P.ESTACAO) = UPPER(:NOME_ESTACAO)")});
        // POSSUI_PROCESSO_IRMAO counts the row itself, so a process alone in its AGRUPAR gives 1
        // and a pair gives 2, while a null AGRUPAR equals nothing and gives 0. The count covers
        // the line's processes whatever their PESAGEM_SAIDA, though only the 'M' rows are listed.
        Q_Processo.setSql(QStringList{
            QStringLiteral("SELECT lp.ID_PROCESSO, lp.AGRUPAR, lp.CODIGO_ALMOXARIFADO,"),
            QStringLiteral("       (SELECT COUNT(*) FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO x"),
            QStringLiteral("         WHERE x.ID_LINHA_PRODUCAO = lp.ID_LINHA_PRODUCAO"),
            QStringLiteral("           AND x.AGRUPAR = lp.AGRUPAR) POSSUI_PROCESSO_IRMAO"),
            QStringLiteral("  FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO lp"),
            QStringLiteral(" WHERE lp.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"),
            QStringLiteral("   AND lp.PESAGEM_SAIDA = 'M'"),
            QStringLiteral(" ORDER BY lp.SEQUENCIA")});
    }

    // Selects a demo line and (re)opens the statements for it.
    void selecionar(int linhaProducao, const QString &fornecedor)
    {
        // Keys are stored in upper case because linhaAtual looks them up that way. Inserting again
        // replaces the value, so a test can select another line later.
        linha.insert(QStringLiteral("ID_LINHA_PRODUCAO"), core::Variant::fromInt(linhaProducao));
        linha.insert(QStringLiteral("CODIGO_EMPRESA"), core::Variant::fromInt(1));
        linha.insert(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT"),
                     core::Variant::fromString(fornecedor));
        linha.insert(QStringLiteral("IMPRIME_ETIQUETA_ERRO"), core::Variant::fromInt(1));
        reabrir();
    }
    // Closes each statement before binding it, so that the open which follows runs with the
    // current values. A test that changes ID_LINHA_PRODUCAO in linha, or the parameter tables,
    // calls this to make the statements see it.
    void reabrir()
    {
        Q_Parametros.close();
        Q_Parametros.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(1);
        Q_Parametros.open();
        Q_ParametrosProducao.close();
        Q_ParametrosProducao.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
        Q_ParametrosProducao.paramByName(QStringLiteral("NOME_ESTACAO"))
            .setAsString(QStringLiteral("DEMO"));
        Q_ParametrosProducao.open();
        Q_Processo.close();
        Q_Processo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
            .setValue(linha.value(QStringLiteral("ID_LINHA_PRODUCAO")));
        Q_Processo.open();
    }

    core::Variant linhaAtual(const QString &campo) const override
    {
        // A column that was never inserted gives a default Variant, not an error.
        return linha.value(campo.toUpper());
    }
    QString estacao() const override { return QStringLiteral("DEMO"); }
    bool reiniciaAutomaticamente() const override { return false; }
    db::Query &consulta(Consulta qual) override
    {
        if (qual == Consulta::Q_Parametros)
            return Q_Parametros;
        if (qual == Consulta::Q_ParametrosProducao)
            return Q_ParametrosProducao;
        if (qual == Consulta::Q_Processo)
            return Q_Processo;
        // A label that starts reading another console statement fails here at once instead of
        // working on the wrong rows.
        throw db::Error(QStringLiteral("no such console statement in this fixture"));
    }
    void status(const QString &) override {}
    void atualizarGrade() override {}
    void Monitoragem(const QString &) override {}
    void pararLinha() override {}

    QHash<QString, core::Variant> linha;
    db::Query Q_Parametros;
    db::Query Q_ParametrosProducao;
    db::Query Q_Processo;
};

// Fills a worker as the order resolution leaves it for demo product 12345
// (pre-label 2001 of line 2, order 102, item 1021) weighed at 21 kg with ten
// pieces: 20 kg net after the 1 kg tare.
inline void preencherProduto(TThreadLeitura &w)
{
    w.produto.Operacao = QStringLiteral("D");
    w.produto.v_origem = QStringLiteral("D");
    w.produto.Origem = QStringLiteral("P");
    // The day comes from the test clock, so the production date does not move with the day the
    // tests run.
    w.produto.p_data = plantdb::test::testNow().wholeDay();
    w.caixa.data_producao = core::Variant::fromDateTime(w.produto.p_data);
    w.caixa.data_impressa = w.caixa.data_producao;
    w.produto.generica = 0;
    w.produto.idioma = 0;
    w.produto.idioma_padrao = 14;
    w.produto.parametro_lote = 1;
    w.produto.numero_lote = QStringLiteral("1");
    w.produto.operacao_lote = QStringLiteral("PR");
    w.produto.peso_minimo = 5;
    w.produto.peso_maximo = 30;
    w.produto.peca_minima = 1;
    w.produto.peca_maxima = 20;
    w.produto.tipo_movimento = 1;
    w.produto.v_especieMovimento = QStringLiteral("PRD");
    w.produto.p_tara = 1;
    // The two packaging weights add up to the tare above: 0.2 + 0.8 = 1 kg, and 21 kg gross less 1
    // kg gives the 20 kg that caixaGravada puts in Peso_Gravar.
    w.produto.tara_embalagem = 0.2;
    w.produto.peso_embalagem_externa = 0.8;
    w.caixa.numero_op = QStringLiteral("000000102");
    w.produto.idTabelaPcp = core::Variant::fromInt(102);
    w.produto.idItemTabelaPcp = core::Variant::fromInt(1021);
    w.caixa.FSequencialProduto = QStringLiteral("1");
    // Repeats the order, item, sequence and piece limits set above, so a change to one of them has
    // to be made in both places. The entries with an empty Variant keep their key present without
    // a value.
    w.caixa.detalhesProduto = {
        {QStringLiteral("SEQUENCIAL_PRODUTO"), core::Variant::fromInt(1)},
        {QStringLiteral("CODIGO_PRODUTO"), core::Variant::fromString(QStringLiteral("12345"))},
        {QStringLiteral("ID_TABELA_PCP"), core::Variant::fromInt(102)},
        {QStringLiteral("ID_ITEM_TABELA_PCP"), core::Variant::fromInt(1021)},
        {QStringLiteral("ID_ORDEM_VENDA"), core::Variant::fromInt(1)},
        {QStringLiteral("QTD_MINIMA_PECAS"), core::Variant::fromInt(1)},
        {QStringLiteral("QTD_MAXIMA_PECAS"), core::Variant::fromInt(20)},
        {QStringLiteral("TIPO_UNIDADE_MEDIDA"), core::Variant::fromString(QStringLiteral("P"))},
        {QStringLiteral("DIAS_VALIDADE"), core::Variant::fromInt(90)},
        {QStringLiteral("DATA_VALIDADE"), core::Variant()},
        {QStringLiteral("DATA_ABATE"), core::Variant()},
        {QStringLiteral("DIAS_CONGELAMENTO"), core::Variant()},
        {QStringLiteral("SEXO"), core::Variant()},
    };
}

// Records a good box the way the recording step does: its LOTE_ENTRADA row
// and its success row, with the box number it was given.
inline void gravarCaixa(TThreadLeitura &w, double idLoteEntrada, const QString &numeroCaixa)
{
    // The inserts take the net weight, line, pre-label and controller string from the worker, so
    // those fields must be filled before the call.
    db::Query q;
    q.setSql(QStringList{
        QStringLiteral("INSERT INTO ZAVRA_PCP.LOTE_ENTRADA (id_lote_entrada, numero_caixa,"),
        QStringLiteral("  sequencial_produto, peso, producao, id_linha_producao)"),
        QStringLiteral("VALUES (:id, :numero, 1, :peso, 1, :linha)")});
    q.paramByName(QStringLiteral("id")).setAsFloat(idLoteEntrada);
    q.paramByName(QStringLiteral("numero")).setAsString(numeroCaixa);
    q.paramByName(QStringLiteral("peso")).setAsFloat(w.caixa.Peso_Gravar);
    q.paramByName(QStringLiteral("linha")).setAsFloat(w.produto.vLinhaProducao);
    q.execSql();
    db::Query s;
    s.setSql(QStringList{
        QStringLiteral("INSERT INTO ZAVRA_PCP.producao_automatica (id_producao_automatica,"),
        QStringLiteral("  id_linha_producao, id_pre_etiqueta, id_lote_entrada, string_plc,"),
        QStringLiteral("  mensagem_erro)"),
        QStringLiteral("VALUES (ZAVRA_PCP.sq_producao_automatica.nextval, :linha, :pre, :id,"),
        QStringLiteral("  :string_plc, 'Gerado Lote Entrada')")});
    s.paramByName(QStringLiteral("linha")).setAsFloat(w.produto.vLinhaProducao);
    // The pre-label travels as zero-padded text: "0000002001" becomes 2001. Text that is not a
    // number would become 0.
    s.paramByName(QStringLiteral("pre")).setAsFloat(w.caixa.FNumeroCaixa.toDouble());
    s.paramByName(QStringLiteral("id")).setAsFloat(idLoteEntrada);
    s.paramByName(QStringLiteral("string_plc")).setAsString(w.caixa.FRetorno);
    s.execSql();
    // The worker learns the box's id and number only after both rows have been inserted.
    w.caixa.vIdLoteEntrada = idLoteEntrada;
    w.caixa.numeroCaixaGerado = numeroCaixa;
}

// Label jobs as the tests want them: recorded, then run by the label engine,
// refused, or left to the test to end.
class TrabalhosEtiqueta {
public:
    enum class Modo { Engine, Recusar, Manual };

    // Makes the job for one label. The label is recorded before the mode is looked at, so a
    // refused job also shows up in copia. The mode depends on the spooler flag: an error label
    // follows modoErro, a box label modoCaixa.
    std::shared_ptr<ConclusaoEtiqueta> criar(const TEtiqueta &etq, bool interna)
    {
        Modo modo;
        {
            // The lock ends with this block because the Manual case takes the same mutex again,
            // and a std::mutex locked twice by one thread would hang. It also keeps the engine
            // from running under the lock.
            const std::lock_guard trava(m_mutex);
            registros.push_back(etq);
            modo = etq.usaSpoolImpressora ? modoErro : modoCaixa;
        }
        switch (modo) {
        case Modo::Recusar:
            throw std::runtime_error("no thread for the label job");
        case Modo::Manual: {
            auto c = std::make_shared<ConclusaoEtiqueta>();
            // The job is created on the thread that asks for it but may be ended from the test's.
            // Without a thread of its own it is tied to neither, and only the creating thread may
            // detach it like this.
            c->moveToThread(nullptr);
            const std::lock_guard trava(m_mutex);
            manuais.push_back(c);
            return c;
        }
        case Modo::Engine:
            break;
        }
        return TGeraEtiquetaTesteira::CriarEtq(etq, interna);
    }
    // The function keeps a pointer to this object, so the object must outlive the dispatch that
    // receives it.
    DespachoEtiqueta::CriaTrabalho funcao()
    {
        return [this](const TEtiqueta &etq, bool interna) { return criar(etq, interna); };
    }
    std::vector<TEtiqueta> copia() const
    {
        const std::lock_guard trava(m_mutex);
        return registros;
    }

    // Box labels (printed through the port) and error labels (spooler flag).
    Modo modoCaixa = Modo::Engine;
    // Both modes are read as each job is created, so a change affects later labels and not those
    // already made.
    Modo modoErro = Modo::Engine;
    std::vector<std::shared_ptr<ConclusaoEtiqueta>> manuais;

private:
    mutable std::mutex m_mutex;
    std::vector<TEtiqueta> registros;
};

// The steps of a box for a worker that runs its real cycle: the box strings
// come from a queue, the order and the recording are the demo box's, and the
// labels go through the dispatch under test. Replies to the controller are
// kept in order.
class EtapasEtiqueta : public EtapasCaixa {
public:
    explicit EtapasEtiqueta(DespachoEtiqueta &despacho) : m_despacho(despacho) {}

    void entregar(const QString &caixa)
    {
        {
            // The string is queued before the signal is given; the other way round, a woken
            // LeCaixa could find the queue empty.
            const std::lock_guard trava(m_mutex);
            m_caixas.append(caixa);
        }
        m_chegou.definir(caixa);
    }
    // Counts all replies since the object was built, not just new ones, and returns at once if
    // there are already enough. It gives false when the time runs out first.
    bool aguardarRespostas(int quantidade, std::chrono::milliseconds prazo)
    {
        std::unique_lock trava(m_mutex);
        return m_respondeu.wait_for(trava, prazo, [&] { return m_respostas.size() >= quantidade; });
    }
    QStringList respostas() const
    {
        const std::lock_guard trava(m_mutex);
        return m_respostas;
    }
    void acordar() { m_chegou.acordar(); }

    void conectar(TThreadLeitura &) override {}
    void desconectar(TThreadLeitura &) override {}
    // Hands over the oldest queued string, or an empty one when there is none. A box that arrives
    // during the wait is not returned by this call: the wait just ends, and the next call takes
    // it.
    QString LeCaixa(TThreadLeitura &w) override
    {
        // The generation is noted before the queue is checked. A box delivered between the check
        // and the wait has then already changed it, so the wait ends at once instead of lasting up
        // to five seconds.
        const quint64 vista = m_chegou.geracao();
        {
            const std::lock_guard trava(m_mutex);
            if (!m_caixas.isEmpty())
                return m_caixas.takeFirst();
        }
        if (!w.Terminated())
            m_chegou.aguardar(vista, TextoRecebido::Relogio::now() + std::chrono::seconds(5));
        return {};
    }
    void CarregaProduto(TThreadLeitura &w, const QString &) override { preencherProduto(w); }
    // So large that the order never runs out of pieces during a test.
    double pecasRestantes(TThreadLeitura &) override { return 1e9; }
    void LoteSeparacao(TThreadLeitura &) override {}
    void GravaCaixa(TThreadLeitura &w) override
    {
        // The same id and number that caixaGravada uses, so both ways of running a box can be
        // checked against the same values.
        gravarCaixa(w, 500, QStringLiteral("00000042007"));
    }
    void ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade, const QString &numero) override
    {
        m_despacho.ImprimeEtiquetaCaixa(w, quantidade, numero);
    }
    void ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &id, double idioma) override
    {
        m_despacho.ImpressaoErro(w, quantidade, id, idioma);
    }
    void EnviaControlador(TThreadLeitura &, const QString &texto) override
    {
        // Counted before the reply is published: a test that ends a job as soon as it sees the
        // reply cannot change the number noted for it. Both lists grow under one lock, so entry i
        // of one belongs to entry i of the other.
        const int pendentes = m_despacho.trabalhosPendentes();
        {
            const std::lock_guard trava(m_mutex);
            m_respostas.append(texto);
            m_pendentesAoResponder.append(pendentes);
        }
        m_respondeu.notify_all();
    }
    // Label jobs still running at each reply.
    QList<int> pendentesAoResponder() const
    {
        const std::lock_guard trava(m_mutex);
        return m_pendentesAoResponder;
    }

private:
    DespachoEtiqueta &m_despacho;
    mutable std::mutex m_mutex;
    std::condition_variable m_respondeu;
    QStringList m_caixas;
    QStringList m_respostas;
    QList<int> m_pendentesAoResponder;
    TextoRecebido m_chegou;
};

// The demo plant with a console on line 2 ("Torfresma"), a worker built for
// it (not started), the dispatch under test with recorded jobs, the label
// printer stand-in as the workstation's printer and the operator messages
// recorded.
class EtiquetaFixture : public plantdb::test::PlantFixture {
protected:
    void SetUp() override
    {
        PlantFixture::SetUp();
        setEnvironmentForTests([] { return std::optional<QString>(QStringLiteral("DEMO")); },
                               [] { return QStringLiteral("ESTACAO"); });
        m_mensagemAnterior = InstalarMensagemPadrao(&mensagens);
        // Must come before the line is selected, because that opens the statement which reads this
        // port. Without a WHERE, every workstation's first printer points at the receiver.
        execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA"),
                 QStringLiteral("   SET PORTA_IMPRESSORA_1 = :porta")},
                {{QStringLiteral("porta"), str(impressora.address())}});
        console.selecionar(2, QStringLiteral("Torfresma"));
        // The steps take a reference to the dispatch, and the worker takes one to the steps, so
        // this order cannot change.
        despacho = std::make_unique<DespachoEtiqueta>(trabalhos.funcao());
        etapas = std::make_unique<EtapasEtiqueta>(*despacho);
        w = std::make_unique<TThreadLeitura>(console, *etapas);
    }

    void TearDown() override
    {
        // Whatever a test left running ends before the database goes.
        for (const auto &c : trabalhos.manuais)
            if (!c->processoTerminado())
                c->concluir();
        // Jobs in Manual mode end only when someone ends them, so the loop above must run first or
        // this wait could use up its twenty seconds.
        EXPECT_TRUE(despacho->encerrar(std::chrono::seconds(20)));
        // Does nothing after rodarCiclo, which has already given the worker away.
        w.reset();
        etapas.reset();
        despacho.reset();
        // The recorder is a member of the fixture, so the earlier displayer is put back before the
        // fixture is destroyed and the installed pointer goes stale.
        InstalarMensagemPadrao(m_mensagemAnterior);
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }

    // The worker as the cycle leaves it after recording the demo box.
    void caixaGravada()
    {
        // Comes first so that the clearing cannot undo the values set below.
        w->LimpaDadosCaixa();
        w->produto.vLinhaProducao = 2;
        w->Q_LinhaProducao.close();
        w->Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(2);
        w->Q_LinhaProducao.open();
        ASSERT_FALSE(w->Q_LinhaProducao.isEmpty());
        // The fields below repeat what this string holds: nine digits for product 12345, ten for
        // pre-label 2001, and 21000g for the 21 kg gross. A change here needs the same change
        // there.
        w->caixa.FRetorno = QStringLiteral("0000123450000002001R1010%21000g");
        w->caixa.FCodigoProduto = QStringLiteral("12345");
        w->caixa.FNumeroCaixa = QStringLiteral("0000002001");
        w->caixa.FPecas = QStringLiteral("10");
        w->caixa.Peso_Gravar = 20;
        preencherProduto(*w);
        // Comes last, since it reads the line, weight, pre-label and string set above.
        gravarCaixa(*w, 500, QStringLiteral("00000042007"));
    }

    // Runs the worker's own cycle on the boxes until the controller got
    // `respostas` replies, then stops it and lets it free itself.
    void rodarCiclo(const QStringList &caixas, int respostas)
    {
        // The worker deletes itself, so the unique_ptr must let go or it would be freed twice.
        // From here w is empty, which allows one run per test; the QPointer turns null when the
        // worker is gone.
        QPointer<TThreadLeitura> worker = w.release();
        worker->start();
        for (const QString &caixa : caixas)
            etapas->entregar(caixa);
        // The result is kept and asserted only after the thread has stopped; failing here would
        // leave the worker running while the fixture is torn down.
        const bool respondeu = etapas->aguardarRespostas(respostas, std::chrono::seconds(20));
        // Terminate precedes the wake-up, so a worker waiting in LeCaixa finds the flag set when
        // it returns. Woken first, it could go back to waiting for up to five seconds.
        worker->Terminate();
        etapas->acordar();
        ASSERT_TRUE(worker->wait(QDeadlineTimer(20000)));
        ASSERT_TRUE(respondeu);
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone, so they are sent explicitly; without this
        // the check below could find the worker still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(worker.isNull());
    }

    // The rows of the line's event table, oldest first: message and box.
    QList<QPair<QString, double>> linhasProducao()
    {
        auto q = select({QStringLiteral("SELECT mensagem_erro, id_lote_entrada"),
                         QStringLiteral("  FROM ZAVRA_PCP.producao_automatica"),
                         QStringLiteral(" ORDER BY id_producao_automatica")});
        QList<QPair<QString, double>> linhas;
        for (q->first(); !q->eof(); q->next())
            linhas.append({q->field(0).asString(), q->field(1).asFloat()});
        return linhas;
    }

    // Members are destroyed in reverse order, so the receiver, the recorder, the console and the
    // job list outlive the dispatch, the steps and the worker that use them.
    LoopbackReceiver impressora;
    GravadorMensagemPadrao mensagens;
    ConsoleEtiqueta console;
    TrabalhosEtiqueta trabalhos;
    std::unique_ptr<DespachoEtiqueta> despacho;
    std::unique_ptr<EtapasEtiqueta> etapas;
    std::unique_ptr<TThreadLeitura> w;

private:
    // Not owned: kept only to be installed again in TearDown.
    ExibidorMensagemPadrao *m_mensagemAnterior = nullptr;
};

} // namespace etiqueta::test
