#pragma once

#include "plantdb/PlantFixture.h"
#include "platform/serial/PtyPair.h"

#include "console/ConsoleStatements.h"
#include "plantdb/DemoPlant.h"
#include "platform/db/Error.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/MorreComOTeste.h"
#include "support/RecordingDialogs.h"
#include "worker/AquisicaoCaixa.h"
#include "worker/ConsoleLinha.h"
#include "worker/EtapasCaixa.h"
#include "worker/TThreadLeitura.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

namespace aquisicao::test {

using Relogio = std::chrono::steady_clock;

inline qint64 milissegundos(Relogio::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// The console of a line without a screen: the selected line is a row of the
// console's own line list, the other statements are small stand-ins, and the
// notifications are recorded.
class ConsoleFalso : public ConsoleLinha {
public:
    ConsoleFalso()
    {
        m_empresa.setSql(ConsoleStatements::Q_Empresa());
        m_parametros.setSql(
            QStringLiteral("select nvl(habilitado_ue, 0) habilitado_ue from zavra_pec.parametros "
                           "where codigo_empresa = :codigo_empresa"));
        m_todasAplipack.setSql(
            QStringLiteral("select id_linha_producao, codigo_empresa, descricao, timeout_pesagem, "
                           "host_automatizacao, port_automatizacao from zavra_pcp.linha_producao "
                           "where fornecedor_esteira_automat = 'Aplipack' and ativa = 1"));
        m_processo.setSql(QStringLiteral("select 0 codigo_almoxarifado from dual"));
        m_plc.setSql(QStringLiteral(
            "select plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, "
            "plc_tag_write_item1 from zavra_pcp.parametro_balanca "
            "where codigo_empresa = :codigo_empresa and estacao = :estacao"));
    }

    // Selects a line of the list (0 is "TODAS"), as the operator does.
    void selecionaLinha(int id)
    {
        m_empresa.close();
        m_empresa.open();
        while (!m_empresa.eof() &&
               m_empresa.fieldByName(QStringLiteral("id_linha_producao")).asInteger() != id)
            m_empresa.next();
        if (m_empresa.eof())
            throw std::runtime_error("line not in the console's list");
        m_parametros.close();
        m_parametros.paramByName(QStringLiteral("codigo_empresa"))
            .setAsFloat(m_empresa.fieldByName(QStringLiteral("codigo_empresa")).asFloat());
        m_parametros.open();
        m_todasAplipack.close();
        m_todasAplipack.open();
        m_processo.close();
        m_processo.open();
    }

    core::Variant linhaAtual(const QString &campo) const override
    {
        return m_empresa.fieldByName(campo).value();
    }
    QString estacao() const override
    {
        return QString::fromLatin1(plantdb::DemoPlant::kWorkstation);
    }
    bool reiniciaAutomaticamente() const override { return false; }
    db::Query &consulta(Consulta qual) override
    {
        switch (qual) {
        case Consulta::Q_Parametros:
            return m_parametros;
        case Consulta::Q_ValidaTodasLinhasAplipack:
            return m_todasAplipack;
        case Consulta::Q_Processo:
            return m_processo;
        case Consulta::Q_ParametrosPLC:
            return m_plc;
        case Consulta::Q_ParametrosProducao:
            break;
        }
        throw db::Error(QStringLiteral("no such console statement in this fixture"));
    }
    void status(const QString &texto) override
    {
        const std::lock_guard trava(m_mutex);
        m_status.append(texto);
    }
    void atualizarGrade() override {}
    void Monitoragem(const QString &mensagem) override
    {
        const std::lock_guard trava(m_mutex);
        m_monitoragem.append(mensagem);
    }
    void pararLinha() override { ++paradas; }

    QStringList statusVistos() const
    {
        const std::lock_guard trava(m_mutex);
        return m_status;
    }
    QStringList monitoragem() const
    {
        const std::lock_guard trava(m_mutex);
        return m_monitoragem;
    }

    std::atomic<int> paradas{0};

private:
    db::Query m_empresa;
    db::Query m_parametros;
    db::Query m_todasAplipack;
    db::Query m_processo;
    db::Query m_plc;
    mutable std::mutex m_mutex;
    QStringList m_status;
    QStringList m_monitoragem;
};

// The steps of the plant around the box acquisition under test: the
// acquisition's own steps go to it, the order, recording and labels only
// note what reached them, with limits any box of the tests passes.
class EtapasAquisicao : public EtapasCaixa {
public:
    explicit EtapasAquisicao(AquisicaoCaixa &aquisicao) : m_aquisicao(aquisicao) {}

    // False: a worker is built without opening devices.
    bool conectarDispositivos = true;

    void conectar(TThreadLeitura &w) override
    {
        if (conectarDispositivos)
            m_aquisicao.conectar(w);
    }
    void desconectar(TThreadLeitura &w) override { m_aquisicao.desconectar(w); }
    QString LeCaixa(TThreadLeitura &w) override { return m_aquisicao.LeCaixa(w); }
    void CarregaProduto(TThreadLeitura &w, const QString &) override
    {
        {
            const std::lock_guard trava(m_mutex);
            m_produtos.append(w.caixa.FRetorno);
        }
        w.produto.peca_minima = 0;
        w.produto.peca_maxima = 99;
        w.produto.peso_minimo = 0;
        w.produto.peso_maximo = 1000;
        w.produto.utilizaControlePC = false;
    }
    double pecasRestantes(TThreadLeitura &) override { return 99; }
    void LoteSeparacao(TThreadLeitura &) override {}
    void GravaCaixa(TThreadLeitura &w) override
    {
        const std::lock_guard trava(m_mutex);
        m_gravadas.append(w.caixa.FRetorno);
        w.caixa.numeroCaixaGerado = QString::number(m_gravadas.size());
    }
    void ImprimeEtiquetaCaixa(TThreadLeitura &, int, const QString &) override {}
    void ImpressaoErro(TThreadLeitura &, int, const QString &, double) override {}
    void EnviaControlador(TThreadLeitura &w, const QString &texto) override
    {
        m_aquisicao.EnviaControlador(w, texto);
    }

    // Box strings that reached the order step / were recorded.
    QStringList produtos() const
    {
        const std::lock_guard trava(m_mutex);
        return m_produtos;
    }
    QStringList gravadas() const
    {
        const std::lock_guard trava(m_mutex);
        return m_gravadas;
    }

private:
    AquisicaoCaixa &m_aquisicao;
    mutable std::mutex m_mutex;
    QStringList m_produtos;
    QStringList m_gravadas;
};

// What a test worker's LeCaixa calls gave. It outlives the worker, which
// deletes itself once its thread has ended.
class RegistroLeituras {
public:
    struct Leitura {
        QString caixa;
        QString erro;
        Relogio::time_point fim;
    };

    void anota(Leitura leitura)
    {
        const std::lock_guard trava(m_mutex);
        m_leituras.push_back(std::move(leitura));
    }
    // The next reading, running the event loop meanwhile; nothing after msecs.
    std::optional<Leitura> proxima(int msecs = 5000)
    {
        processEventsUntil(
            [this] {
                const std::lock_guard trava(m_mutex);
                return !m_leituras.empty();
            },
            msecs);
        const std::lock_guard trava(m_mutex);
        if (m_leituras.empty())
            return std::nullopt;
        Leitura out = m_leituras.front();
        m_leituras.pop_front();
        return out;
    }

private:
    std::mutex m_mutex;
    std::deque<Leitura> m_leituras;
};

// A worker whose thread only reads boxes through the acquisition, one after
// another, and notes what each read gave; then it waits for its stop.
class TrabalhoDeTeste : public TThreadLeitura {
public:
    TrabalhoDeTeste(ConsoleLinha &console, EtapasCaixa &etapas, AquisicaoCaixa &aquisicao,
                    CarregaBibliotecaTags tags = {})
        : TThreadLeitura(console, etapas, std::move(tags)), m_aquisicao(aquisicao)
    {
    }

    // Boxes read before the thread waits for its stop.
    int caixas = 1;
    // Runs on the worker's thread after each read, before it is noted, as
    // the cycle would answer the box.
    std::function<void(TThreadLeitura &)> aposLeitura;
    const std::shared_ptr<RegistroLeituras> leituras = std::make_shared<RegistroLeituras>();

    std::optional<RegistroLeituras::Leitura> proxima(int msecs = 5000)
    {
        return leituras->proxima(msecs);
    }
    // Whether the thread is inside LeCaixa.
    bool lendo() const { return m_lendo; }

protected:
    void run() override
    {
        for (int i = 0; i < caixas && !Terminated(); ++i) {
            LimpaDadosCaixa();
            m_lendo = true;
            const QString lida = m_aquisicao.LeCaixa(*this);
            m_lendo = false;
            if (aposLeitura)
                aposLeitura(*this);
            leituras->anota({lida, caixa.vERRO, Relogio::now()});
        }
        while (!Terminated())
            pausa(std::chrono::minutes(1));
    }

private:
    AquisicaoCaixa &m_aquisicao;
    std::atomic<bool> m_lendo{false};
};

// A stand-in program of sim/ run as a child process. Its output is read
// while the event loop runs, so the line's devices keep working meanwhile.
// Every wait is bounded; the process is killed with the object.
class ProcessoSimulado {
public:
    static QString caminho(const char *programa)
    {
        return QStringLiteral(PRODUCAO_BINARY_DIR "/bin/") + QString::fromLatin1(programa);
    }

    ProcessoSimulado()
    {
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        morreComOTeste(m_processo);
    }
    ~ProcessoSimulado() { para(); }
    ProcessoSimulado(const ProcessoSimulado &) = delete;
    ProcessoSimulado &operator=(const ProcessoSimulado &) = delete;

    // Starts it and waits for its first line beginning with `prefixo`;
    // returns the rest of that line (empty when it did not come).
    QString inicia(const char *programa, const QStringList &argumentos, const QString &prefixo)
    {
        m_processo.start(caminho(programa), argumentos);
        if (!m_processo.waitForStarted(5000))
            return {};
        QString resto;
        aguarda([&](const QString &l) {
            if (!l.startsWith(prefixo))
                return false;
            resto = l.mid(prefixo.size());
            return true;
        });
        return resto;
    }

    void envia(const QByteArray &entrada)
    {
        m_processo.write(entrada);
        m_processo.waitForBytesWritten(5000);
    }
    void fechaEntrada() { m_processo.closeWriteChannel(); }

    bool aguardaLinha(const QString &linha, int msecs = 5000)
    {
        return aguarda([&](const QString &l) { return l == linha; }, msecs);
    }
    template <typename Condicao> bool aguarda(Condicao condicao, int msecs = 5000)
    {
        return processEventsUntil(
            [&] {
                le();
                for (const QString &l : std::as_const(m_linhas))
                    if (condicao(l))
                        return true;
                return false;
            },
            msecs);
    }
    bool aguardaFim(int msecs = 5000)
    {
        return processEventsUntil([&] { return m_processo.state() == QProcess::NotRunning; },
                                  msecs);
    }
    int codigoSaida() const { return m_processo.exitCode(); }
    QStringList linhas()
    {
        le();
        return m_linhas;
    }
    void para()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(5000);
        }
    }

private:
    void le()
    {
        m_parcial += m_processo.readAllStandardOutput();
        qsizetype fim;
        while ((fim = m_parcial.indexOf('\n')) >= 0) {
            m_linhas.append(QString::fromUtf8(m_parcial.left(fim)));
            m_parcial.remove(0, fim + 1);
        }
    }

    QProcess m_processo;
    QStringList m_linhas;
    QByteArray m_parcial;
};

// A serial scale on a pseudo-terminal that sends the demo station's frame
// (STX, "S" or "M", six digits of grams, CR) every few milliseconds.
class BalancaPty {
public:
    BalancaPty()
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (!m_quadro.isEmpty())
                m_pty.send(m_quadro);
        });
        m_timer.start(20);
    }
    const QString &caminho() const { return m_pty.slavePath(); }
    void peso(int gramas, bool estavel = true)
    {
        m_quadro = QByteArray("\x02") + (estavel ? "S" : "M") +
                   QByteArray::number(gramas).rightJustified(6, '0') + "\r";
    }

private:
    PtyPair m_pty;
    QByteArray m_quadro;
    QTimer m_timer;
};

class AquisicaoFixture : public plantdb::test::PlantFixture {
protected:

    void SetUp() override
    {
        PlantFixture::SetUp();
        m_dialogosAnteriores = ui::setDialogs(&dialogos);
        console = std::make_unique<ConsoleFalso>();
        aquisicao = std::make_unique<AquisicaoCaixa>(*console);
        etapas = std::make_unique<EtapasAquisicao>(*aquisicao);
    }

    void TearDown() override
    {
        for (const QPointer<TThreadLeitura> &w : std::as_const(m_trabalhos)) {
            if (!w)
                continue;
            if (!w->isRunning() && !w->isFinished()) {
                delete w.data();
                continue;
            }
            w->Terminate();
            EXPECT_TRUE(processEventsUntil([&] { return w.isNull(); }, 5000))
                << "a worker did not end";
        }
        etapas.reset();
        aquisicao.reset();
        console.reset();
        ui::setDialogs(m_dialogosAnteriores);
        PlantFixture::TearDown();
    }

    // A worker that reads boxes on the given line; the acquisition opens its
    // devices (and may throw) while it is built.
    TrabalhoDeTeste *trabalho(int linha, TThreadLeitura::CarregaBibliotecaTags tags = {})
    {
        console->selecionaLinha(linha);
        auto *w = new TrabalhoDeTeste(*console, *etapas, *aquisicao, std::move(tags));
        m_trabalhos.append(w);
        return w;
    }
    // The line's real worker, running the box cycle.
    TThreadLeitura *trabalhoCompleto(int linha, TThreadLeitura::CarregaBibliotecaTags tags = {})
    {
        console->selecionaLinha(linha);
        auto *w = new TThreadLeitura(*console, *etapas, std::move(tags));
        m_trabalhos.append(w);
        return w;
    }
    // Asks a worker to stop and waits until it has deleted itself.
    bool encerra(TThreadLeitura *w)
    {
        QPointer<TThreadLeitura> p(w);
        w->Terminate();
        return processEventsUntil([&] { return p.isNull(); }, 5000);
    }

    void atualiza(const QString &sql, const QList<std::pair<QString, core::Variant>> &params = {})
    {
        execute(sql.split(QLatin1Char('\n')), params);
    }

    // The station's reader on a device, and its scale on a serial device or at
    // a TCP port of loopback.
    void leitorEm(const QString &dispositivo)
    {
        atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA set PORTA_LEITOR = :p"),
                 {{QStringLiteral("p"), str(dispositivo)}});
    }
    void balancaSerialEm(const QString &dispositivo)
    {
        // The serial packet arrives without STX and CR: 7 characters.
        atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set COMUNICACAO = 'S', "
                                "PORTA = :p, TAMANHO_BUFFER = 0"),
                 {{QStringLiteral("p"), str(dispositivo)}});
    }
    void balancaTcpEm(quint16 porta)
    {
        atualiza(QStringLiteral("update ZAVRA_PCP.PARAMETRO_BALANCA_ITEM set COMUNICACAO = 'I', "
                                "IP = '127.0.0.1', IP_PORTA = :p"),
                 {{QStringLiteral("p"), num(porta)}});
    }
    void tempoPesagem(int linha, int ms)
    {
        atualiza(QStringLiteral("update ZAVRA_PCP.LINHA_PRODUCAO set TIMEOUT_PESAGEM = :ms "
                                "where ID_LINHA_PRODUCAO = :l"),
                 {{QStringLiteral("ms"), num(ms)}, {QStringLiteral("l"), num(linha)}});
    }
    void portaAutomacao(int linha, int porta)
    {
        atualiza(QStringLiteral("update ZAVRA_PCP.LINHA_PRODUCAO set PORT_AUTOMATIZACAO = :p "
                                "where ID_LINHA_PRODUCAO = :l"),
                 {{QStringLiteral("p"), num(porta)}, {QStringLiteral("l"), num(linha)}});
    }
    void desativaLinha(int linha)
    {
        atualiza(QStringLiteral("update ZAVRA_PCP.LINHA_PRODUCAO set ATIVA = 0 "
                                "where ID_LINHA_PRODUCAO = :l"),
                 {{QStringLiteral("l"), num(linha)}});
    }

    QStringList avisos() const
    {
        QStringList out;
        for (const ui::Prompt &p : dialogos.asked)
            out.append(p.text);
        return out;
    }

    ui::RecordingDialogs dialogos;
    std::unique_ptr<ConsoleFalso> console;
    std::unique_ptr<AquisicaoCaixa> aquisicao;
    std::unique_ptr<EtapasAquisicao> etapas;

private:
    ui::OperatorDialogs *m_dialogosAnteriores = nullptr;
    QList<QPointer<TThreadLeitura>> m_trabalhos;
};

} // namespace aquisicao::test
