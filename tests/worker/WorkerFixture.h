#pragma once

#include "plantdb/PlantFixture.h"
#include "platform/db/Error.h"
#include "support/TextosAnotados.h"
#include "worker/ConsoleLinha.h"
#include "worker/EtapasCaixa.h"
#include "worker/TThreadLeitura.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <functional>

// A console without a screen that records what the worker tells it.
class ConsoleGravada : public ConsoleLinha {
public:
    ConsoleGravada()
    {
        m_processo.setSql(QStringLiteral(
            "SELECT ID_LINHA_PRODUCAO, CODIGO_ALMOXARIFADO FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO "
            "WHERE ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"));
        m_plc.setSql(QStringLiteral(
            "SELECT PLC_COMUNICACAO, PLC_TAG_SERVER, PLC_TAG_IDENTIFICADOR, PLC_TAG_READ_ITEM1, "
            "PLC_TAG_WRITE_ITEM1 FROM ZAVRA_PCP.PARAMETRO_BALANCA "
            "WHERE CODIGO_EMPRESA = :codigo_empresa AND UPPER(ESTACAO) = UPPER(:estacao)"));
    }

    QHash<QString, core::Variant> linha;
    std::atomic<bool> reinicia{false};

    core::Variant linhaAtual(const QString &campo) const override
    {
        return linha.value(campo.toUpper());
    }
    QString estacao() const override { return QStringLiteral("DEMO"); }
    bool reiniciaAutomaticamente() const override { return reinicia; }
    db::Query &consulta(Consulta qual) override
    {
        if (qual == Consulta::Q_Processo) {
            if (!m_processo.active()) {
                m_processo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
                    .setValue(linha.value(QStringLiteral("ID_LINHA_PRODUCAO")));
                m_processo.open();
            }
            return m_processo;
        }
        if (qual == Consulta::Q_ParametrosPLC)
            return m_plc;
        throw db::Error(QStringLiteral("no such console statement in this fixture"));
    }
    void status(const QString &texto) override { m_status.anota(texto); }
    void atualizarGrade() override { m_grade.anota(QStringLiteral("refresh")); }
    void Monitoragem(const QString &mensagem) override { m_diagnosticos.anota(mensagem); }
    void pararLinha() override { ++paradas; }

    QStringList statusRecebidos() const { return m_status.textos(); }
    QStringList diagnosticos() const { return m_diagnosticos.textos(); }
    int atualizacoes() const { return static_cast<int>(m_grade.textos().size()); }
    int paradas = 0;

private:
    TextosAnotados m_status;
    TextosAnotados m_diagnosticos;
    TextosAnotados m_grade;
    db::Query m_processo;
    db::Query m_plc;
};

// Box steps from a script: the boxes to deliver, the limits the order gives
// and what each later step does. Runs on the worker's thread; the test reads
// what was recorded after the worker ended.
class EtapasRoteiro : public EtapasCaixa {
public:
    QStringList caixas;
    // Set by CarregaProduto.
    double pesoMinimo = 5;
    double pesoMaximo = 30;
    double pecaMinima = 1;
    double pecaMaxima = 20;
    double tara = 0;
    bool pesoPadrao = false;
    double restantes = 1000;
    QString erroCarga;
    QString erroLote;
    bool falhaNaGravacao = false;
    // Recordings the database refuses for now (locked), first ones first.
    int recusasDoBanco = 0;
    // What a read that set an error hands back (part of a box, or nothing).
    QString lidoComErro;
    std::function<void(TThreadLeitura &)> aoLer;

    QStringList gravadas;
    QStringList etiquetas;
    QStringList etiquetasErro;
    QStringList respostas;
    // The script is spent and the worker waits for a box.
    std::atomic<bool> ocioso{false};
    int conexoes = 0;
    int desconexoes = 0;
    bool recusarConexao = false;

    void conectar(TThreadLeitura &) override
    {
        if (recusarConexao)
            throw std::runtime_error("porta do leitor ocupada");
        ++conexoes;
    }
    void desconectar(TThreadLeitura &) override { ++desconexoes; }

    QString LeCaixa(TThreadLeitura &w) override
    {
        if (aoLer)
            aoLer(w);
        if (!w.caixa.vERRO.isEmpty())
            return lidoComErro;
        if (!caixas.isEmpty())
            return caixas.takeFirst();
        // Nothing more to deliver: sleep like a real source until stopped.
        TextoRecebido &fonte = w.console().vRetornossServerAutomatizacao;
        const quint64 vista = fonte.geracao();
        ocioso = true;
        if (!w.Terminated())
            fonte.aguardar(vista, TextoRecebido::Relogio::now() + std::chrono::seconds(30));
        return {};
    }
    void CarregaProduto(TThreadLeitura &w, const QString &) override
    {
        w.produto.peso_minimo = pesoMinimo;
        w.produto.peso_maximo = pesoMaximo;
        w.produto.peca_minima = pecaMinima;
        w.produto.peca_maxima = pecaMaxima;
        w.produto.p_tara = tara;
        w.caixa.numero_op = QStringLiteral("77");
        if (pesoPadrao) {
            w.produto.permitePesoPadrao = 1;
            w.produto.tipoPesoPadrao = QStringLiteral("V");
            w.produto.pesoLiquidoPadrao = 10;
            w.produto.variacaoPesoPadraoMinimo = 0.5;
            w.produto.variacaoPesoPadraoMaximo = 0.5;
        }
        w.produto.utilizaControlePC = true;
        if (!erroCarga.isEmpty())
            w.caixa.vERRO = erroCarga;
    }
    double pecasRestantes(TThreadLeitura &) override { return restantes; }
    void LoteSeparacao(TThreadLeitura &w) override
    {
        if (!erroLote.isEmpty())
            w.caixa.vERRO = erroLote;
    }
    void GravaCaixa(TThreadLeitura &w) override
    {
        if (falhaNaGravacao)
            throw db::Error(QStringLiteral("disk I/O error"));
        if (recusasDoBanco > 0) {
            --recusasDoBanco;
            // SQLITE_BUSY: another writer holds the file past the time-out.
            throw db::Error(QStringLiteral("database is locked"), 5);
        }
        gravadas.append(w.caixa.FRetorno);
        w.caixa.numeroCaixaGerado = QStringLiteral("000%1").arg(gravadas.size());
    }
    void ImprimeEtiquetaCaixa(TThreadLeitura &, int quantidade, const QString &numero) override
    {
        etiquetas.append(QStringLiteral("%1x%2").arg(quantidade).arg(numero));
    }
    void ImpressaoErro(TThreadLeitura &, int, const QString &id, double) override
    {
        etiquetasErro.append(id);
    }
    void EnviaControlador(TThreadLeitura &, const QString &texto) override
    {
        respostas.append(texto);
    }
};

// A demo plant, a recording console on one of its lines and a way to run a
// worker until it has handled its script.
class WorkerFixture : public plantdb::test::PlantFixture {
public:
    void SetUp() override
    {
        PlantFixture::SetUp();
        console = std::make_unique<ConsoleGravada>();
        etapas = std::make_unique<EtapasRoteiro>();
    }
    void TearDown() override
    {
        etapas.reset();
        console.reset();
        PlantFixture::TearDown();
    }

    void executeNative(const QString &sql) { engine->execNative(sql); }

protected:
    void selecionaLinha(int id, const QString &fornecedor)
    {
        console->linha = {
            {QStringLiteral("ID_LINHA_PRODUCAO"), core::Variant::fromInt(id)},
            {QStringLiteral("CODIGO_EMPRESA"), core::Variant::fromInt(1)},
            {QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT"),
             fornecedor.isEmpty() ? core::Variant() : core::Variant::fromString(fornecedor)},
            {QStringLiteral("IMPRIME_ETIQUETA_ERRO"), core::Variant::fromInt(0)},
        };
    }

    // Starts the worker, waits (bounded) until its script is spent and it
    // sleeps waiting for a box, stops it and waits until it has ended.
    bool executa(TThreadLeitura *w, int ms = 10000)
    {
        QPointer<TThreadLeitura> vivo(w);
        w->start();
        const QDeadlineTimer prazo(ms);
        while (!etapas->ocioso && vivo && !prazo.hasExpired())
            esperaUmPouco();
        if (vivo)
            vivo->Terminate();
        while (vivo && !prazo.hasExpired())
            esperaUmPouco();
        return !vivo;
    }

    static void esperaUmPouco()
    {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }

    qint64 executeScalar(const char *sql) { return scalarInt(QString::fromLatin1(sql)); }

    int eventos()
    {
        return static_cast<int>(
            scalarInt(QStringLiteral("SELECT COUNT(*) FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA")));
    }

    qint64 scalarInt(const QString &sql)
    {
        db::Query q;
        q.setSql(sql);
        q.open();
        return q.field(0).value().toInt();
    }

    // The messages of the rows the worker wrote, oldest first.
    QStringList mensagens()
    {
        db::Query q;
        q.setSql(QStringLiteral("SELECT MENSAGEM_ERRO FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA WHERE "
                                "ID_PRODUCAO_AUTOMATICA > 0 "
                                "ORDER BY ID_PRODUCAO_AUTOMATICA"));
        q.open();
        QStringList m;
        for (q.first(); !q.eof(); q.next())
            m.append(q.field(0).asString());
        return m;
    }

    std::unique_ptr<ConsoleGravada> console;
    std::unique_ptr<EtapasRoteiro> etapas;
};
