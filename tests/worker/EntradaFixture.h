#pragma once

#include "plantdb/PlantFixture.h"
#include "platform/print/LoopbackReceiver.h"
#include "support/QtPrinters.h"

#include "console/ConsoleSemTela.h"
#include "labels/GravadorMensagemPadrao.h"
#include "labels/MensagemPadrao.h"
#include "base/ExceptionGuard.h"
#include "base/Utilitarios.h"
#include "platform/net/TcpServer.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"
#include "worker/AquisicaoCaixa.h"
#include "worker/ErrosProducao.h"
#include "worker/EtapasPlanta.h"
#include "worker/TThreadLeitura.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace entrada::test {

// One event row of the line as the console without a screen prints it.
struct Evento {
    QString preEtiqueta;
    QString caixa;
    QString mensagem;
    bool operator==(const Evento &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Evento &e)
{
    return os << '{' << e.preEtiqueta.toStdString() << ", " << e.caixa.toStdString() << ", "
              << e.mensagem.toStdString() << '}';
}

inline bool esperar(const std::function<bool()> &condicao, int ms = 10000)
{
    return QTest::qWaitFor(condicao, ms);
}

// A "Torfresma" controller written by the test: it connects to the line's
// server, writes raw bytes and collects the replies, which come without a
// terminator, each starting with its status.
class ControladorTorfresma {
public:
    explicit ControladorTorfresma(quint16 porta)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, porta);
        m_socket.waitForConnected(5000);
    }
    bool conectado() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QTcpSocket &socket() { return m_socket; }

    void envia(const QByteArray &dados)
    {
        m_socket.write(dados);
        esperar([this] { return m_socket.bytesToWrite() == 0 || !conectado(); });
    }
    // The replies so far, one per entry.
    QStringList respostas()
    {
        m_recebido += m_socket.readAll();
        return QString::fromLatin1(m_recebido)
            .split(QRegularExpression(QStringLiteral("(?=[24]00: )")), Qt::SkipEmptyParts);
    }
    // Waits (bounded) until n replies have come.
    QStringList aguardaRespostas(qsizetype n, int ms = 10000)
    {
        esperar([&] { return respostas().size() >= n; }, ms);
        return respostas();
    }

private:
    QTcpSocket m_socket;
    QByteArray m_recebido;
};

// The demo plant with a line running as "Iniciar" (or run-line) runs it: the
// console without a screen, the plant's own box steps and devices, labels
// going to a loopback printer and operator messages recorded. Tests feed the
// line through its real sources and read back the event rows it prints.
class LinhaFixture : public plantdb::test::PlantFixture {
protected:
    void SetUp() override
    {
        PlantFixture::SetUp();
        setEnvironmentForTests([] { return std::optional<QString>(QStringLiteral("DEMO")); },
                               [] { return QStringLiteral("COMPUTADOR"); });
        m_dialogosAnteriores = ui::setDialogs(&dialogos);
        setApplicationExceptionHandler([this](const QString &m) { errosDaInterface.append(m); });
        m_mensagemAnterior = InstalarMensagemPadrao(&mensagensOperador);
        execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); "
                                "END;")});
        execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = :p")},
                {{QStringLiteral("p"), str(impressora.address())}});
        // The line's server listens on a port the system picks.
        portaAutomacao(kLinhaTorfresma, 0);
    }

    void TearDown() override
    {
        // The console waits for its workers; its box steps go after them.
        console.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        InstalarMensagemPadrao(m_mensagemAnterior);
        setApplicationExceptionHandler(nullptr);
        ui::setDialogs(m_dialogosAnteriores);
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }

    // Starts the line and waits (bounded) until its worker waits for a box.
    void inicia(int linha)
    {
        saida.close();
        saida.setData(QByteArray());
        saida.open(QIODevice::ReadWrite);
        diagnostico.close();
        diagnostico.setData(QByteArray());
        diagnostico.open(QIODevice::ReadWrite);
        ConsoleSemTela::Opcoes opcoes;
        opcoes.linha = linha;
        opcoes.estacao = QStringLiteral("DEMO");
        console = std::make_unique<ConsoleSemTela>(opcoes, saida, diagnostico);
        auto planta = std::make_unique<EtapasPlanta>(*console);
        etapas = planta.get();
        console->possuirEtapas(std::move(planta));
        QObject::connect(console.get(), &ConsoleSemTela::encerrado, console.get(),
                         [this](int c) { encerramento = c; });
        console->iniciar();
        ASSERT_TRUE(console->ThreadLeitura);
        ASSERT_TRUE(esperar([this] {
            return diagnosticos().contains(QStringLiteral("Aguardando"));
        })) << diagnosticos().toStdString();
    }

    // The line still runs its first worker: nothing ended it.
    bool rodando() const
    {
        return console && console->ThreadLeitura && console->emExecucao() && !encerramento &&
               !console->vErroThread;
    }

    AquisicaoCaixa &aquisicao() { return etapas->aquisicao(); }
    quint16 portaTorfresma() { return aquisicao().ssServerAutomatizacao()->serverPort(); }

    QList<Evento> eventos() const
    {
        QList<Evento> out;
        for (const QString &l :
             QString::fromUtf8(saida.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList c = l.split(QLatin1Char('\t'));
            out.append({c.value(1), c.value(2), c.value(3)});
        }
        return out;
    }
    QList<Evento> aguardaEventos(qsizetype n, int ms = 10000)
    {
        esperar([&] { return eventos().size() >= n; }, ms);
        return eventos();
    }
    QString diagnosticos() const { return QString::fromUtf8(diagnostico.data()); }

    void portaAutomacao(int linha, int porta)
    {
        execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = :p "
                                "WHERE ID_LINHA_PRODUCAO = :l")},
                {{QStringLiteral("p"), num(porta)}, {QStringLiteral("l"), num(linha)}});
    }

    // A good box of the demo's line 2 for the n-th of its pre-labels (0 to
    // 19): product 12345 at 21 kg with 10 pieces, then the standard-weight
    // product 23456 at 10.5 kg with 5 pieces.
    static QString caixaBoa(int n)
    {
        const int preEtiqueta = 2001 + n;
        return n < 10 ? QStringLiteral("000012345%1R1010%21000g")
                            .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
                      : QStringLiteral("000023456%1R1005%10500g")
                            .arg(preEtiqueta, 10, 10, QLatin1Char('0'));
    }

    static QString erro(int codigo) { return ErrosProducao::texto(codigo); }
    static QString recusa(int codigo) { return QStringLiteral("400: ") + erro(codigo); }
    static QString aceite() { return QStringLiteral("200: Transação OK"); }

    LoopbackReceiver impressora;
    GravadorMensagemPadrao mensagensOperador;
    ui::RecordingDialogs dialogos;
    QStringList errosDaInterface;
    QBuffer saida;
    QBuffer diagnostico;
    std::unique_ptr<ConsoleSemTela> console;
    EtapasPlanta *etapas = nullptr;
    std::optional<int> encerramento;

private:
    ui::OperatorDialogs *m_dialogosAnteriores = nullptr;
    ExibidorMensagemPadrao *m_mensagemAnterior = nullptr;
};

} // namespace entrada::test
