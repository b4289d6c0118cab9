/*
 * Runs the routines that open, close, test and search for scales and readers against
 * pseudo-terminals and a loopback TCP server, so no hardware is needed. The base fixture swaps
 * three pieces of process-wide state before each test (the temporary folder, the device name table
 * and the dialog handler) and puts them back afterwards. A test fills a parameter record, calls a
 * routine, then compares what is left behind: the port or socket state, the PORT.INI file, the
 * database row and the recorded dialogs. Warnings are consumed as they are checked, so one test
 * can provoke several in turn. The detection tests add a parameter row and a table in which a
 * single COM name leads to a live terminal.
 */
#include "peripherals/RotinasDispositivo.h"

#include "peripherals/DispositivoSerial.h"
#include "peripherals/DispositivoTcp.h"
#include "peripherals/EstacaoFixture.h"
#include "peripherals/ParametrosPeriferico.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "platform/serial/DeviceTable.h"
#include "platform/serial/PacketSplitter.h"
#include "platform/serial/Port.h"
#include "platform/serial/PtyPair.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scale on the device side of a pseudo-terminal: one frame at once, then
// one every few milliseconds until it is destroyed.
class BalancaSimulada {
public:
    // Keeps a reference to the terminal pair, which must therefore outlive this object; in the
    // tests the pair is a fixture member or a local declared earlier. The first frame is sent
    // before the thread starts, so data is already waiting when a routine opens the port.
    BalancaSimulada(const PtyPair &pty, QByteArray quadro) : m_pty(pty), m_quadro(std::move(quadro))
    {
        m_pty.send(m_quadro);
        m_thread = std::thread([this] {
            while (!m_parar) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                m_pty.send(m_quadro);
            }
        });
    }
    // The flag must be set before the join, or the loop would not end. The join then guarantees
    // that the thread has stopped using the frame and the terminal before they are destroyed.
    ~BalancaSimulada()
    {
        m_parar = true;
        m_thread.join();
    }
    // The thread captures the address of this object, so a copy would not own the running loop.
    BalancaSimulada(const BalancaSimulada &) = delete;
    BalancaSimulada &operator=(const BalancaSimulada &) = delete;

private:
    const PtyPair &m_pty;
    QByteArray m_quadro;
    // Atomic because the destroying thread writes it while the sending thread reads it.
    std::atomic<bool> m_parar{false};
    std::thread m_thread;
};

// Each test gets its own temporary folder (through TMPDIR), its own device
// table and recorded dialogs.
class DispositivoTest : public EstacaoFixture {
protected:
    void SetUp() override
    {
        // The base goes first and the old values are saved before they are replaced, since
        // TearDown needs them. The temporary folder itself was made when the fixture was
        // constructed, before TMPDIR pointed to it.
        EstacaoFixture::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        m_tmpdirAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_tmp.path().toLocal8Bit());
        m_tabelaAntes = serial::deviceTable().overrides();
        m_dialogosAntes = ui::setDialogs(&dialogos);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order, with the base fixture last. The handler has to be
        // restored before the fixture dies because it points to the dialogs member.
        ui::setDialogs(m_dialogosAntes);
        serial::deviceTable().setOverrides(m_tabelaAntes);
        // qgetenv gives an empty value for a variable that was not set, so empty is restored by
        // removing the variable.
        if (m_tmpdirAntes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdirAntes);
        EstacaoFixture::TearDown();
    }

    // Builds the path without creating anything; the folder appears once a routine asks for the
    // temporary folder.
    QString portaIni() const { return m_tmp.path() + QStringLiteral("/BREVANTA/PORT.INI"); }

    static QString indisponivel(const QString &nome)
    {
        return QStringLiteral("Porta de Comunicação parametrizada \"") + nome +
               QStringLiteral("\" não existe ou está indisponível.");
    }

    // Expects exactly one recorded dialog and then clears the list, so that the next call sees
    // just the warnings raised since. The size assertion leaves this helper, not the calling test,
    // and in that case the list is not cleared.
    void esperaAviso(const QString &texto)
    {
        ASSERT_EQ(dialogos.asked.size(), 1);
        EXPECT_EQ(dialogos.asked.first().caption, QStringLiteral(".:: Advertência ::."));
        EXPECT_EQ(dialogos.asked.first().icon, ui::Icon::Warning);
        EXPECT_EQ(dialogos.asked.first().text, texto);
        dialogos.asked.clear();
    }

    static TParametrizacaoPeriferico balancaSerial(const QString &porta)
    {
        TParametrizacaoPeriferico r;
        r.Parametrizado = true;
        r.PortaComunicacao = porta;
        // Rate, stop bits and parity are checked one by one after opening. 19200 also differs from
        // the 9600 that a new port starts with, so a rate that was not applied would show.
        r.BitsSegundos = 19200;
        r.BitsDados = 8;
        r.BitsParada = 2;
        r.Paridade = ppImpar;
        r.ControleFluxo = cfNenhum;
        return r;
    }

    ui::RecordingDialogs dialogos;

private:
    QTemporaryDir m_tmp;
    QByteArray m_tmpdirAntes;
    QHash<QString, QString> m_tabelaAntes;
    ui::OperatorDialogs *m_dialogosAntes = nullptr;
};

TEST_F(DispositivoTest, PastaTemporariaCriadaSoParaOUsuario)
{
    const QString pasta = PastaTemporaria();
    EXPECT_TRUE(pasta.endsWith(QStringLiteral("/BREVANTA/")));
    const QFileInfo info(pasta);
    EXPECT_TRUE(info.isDir());
    // The mask picks out three bits, read for group and others and write for others, and all of
    // them must be off.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
    // A second call must accept the folder that the first one made instead of treating it as
    // foreign.
    EXPECT_EQ(PastaTemporaria(), pasta);
}

// A BREVANTA folder that someone else could fill or replace is not used: the
// files go to a folder of the user's own.
TEST_F(DispositivoTest, PastaTemporariaAlheiaNaoEUsada)
{
    struct Caso {
        const char *nome;
        std::function<bool(const QString &)> prepara; // false: cannot be set up here
    };
    const Caso casos[] = {
        {"gravavel por todos",
         [](const QString &p) {
             // The explicit chmod is needed because the umask would otherwise decide the mode that
             // mkpath leaves.
             return QDir().mkpath(p) && ::chmod(QFile::encodeName(p).constData(), 0777) == 0;
         }},
        {"gravavel pelo grupo",
         [](const QString &p) {
             return QDir().mkpath(p) && ::chmod(QFile::encodeName(p).constData(), 0770) == 0;
         }},
        {"link para outra pasta",
         [](const QString &p) {
             // The link leads to a real, usable folder, so a refusal can come only from the path
             // being a link.
             const QString alvo = p + QStringLiteral("-alvo");
             return QDir().mkpath(alvo) && QFile::link(alvo, p);
         }},
        {"de outro usuario",
         [](const QString &p) {
             // Changing the owner needs root. For other users the first test stops the chain
             // before anything is created and the case is skipped. Mode 0700 leaves the owner as
             // the sole reason for refusal.
             return ::geteuid() == 0 && QDir().mkpath(p) &&
                    ::chown(QFile::encodeName(p).constData(), 65534, 65534) == 0 &&
                    ::chmod(QFile::encodeName(p).constData(), 0700) == 0;
         }},
    };
    const QByteArray cacheAntes = qgetenv("XDG_CACHE_HOME");
    // Read once before the loop because the loop redirects TMPDIR. Asked again in the second
    // round, it would name the first round's folder, which has already been removed.
    const QString raiz = QDir::tempPath();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir tmp(raiz + QStringLiteral("/tmp-XXXXXX"));
        QTemporaryDir cache(raiz + QStringLiteral("/cache-XXXXXX"));
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const QString alheia = tmp.path() + QStringLiteral("/BREVANTA");
        if (!c.prepara(alheia))
            continue;
        const QString pasta = PastaTemporaria();
        // With the shared folder refused, the result must lie under the cache folder set for this
        // case.
        EXPECT_EQ(pasta, cache.path() + QStringLiteral("/producao/BREVANTA/"));
        const QFileInfo info(pasta);
        EXPECT_TRUE(info.isDir());
        EXPECT_EQ(info.ownerId(), ::geteuid());
        EXPECT_EQ(info.permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);
        EXPECT_EQ(PastaTemporaria(), pasta);
    }
    // The fixture restores TMPDIR but not this variable, so the test does it. The loop has no
    // fatal assertions that could leave early and skip this step.
    if (cacheAntes.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", cacheAntes);
}

TEST_F(DispositivoTest, BalancaSerialAbreComAConfiguracao)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    DispositivoSerial balanca;
    serial::Device &porta = balanca.porta();
    // The path is passed in upper case, so the routine has to find the device whatever the case of
    // the configured name.
    TParametrizacaoPeriferico r = balancaSerial(pty.slavePath().toUpper());
    EXPECT_TRUE(ConectaBalanca(balanca, r));
    EXPECT_TRUE(porta.isOpen());
    EXPECT_TRUE(dialogos.asked.isEmpty());
    EXPECT_EQ(porta.settings().baudRate, 19200);
    EXPECT_EQ(porta.settings().stopBits, serial::StopBits::Two);
    EXPECT_EQ(porta.settings().parity, serial::Parity::Odd);
    // Read from the terminal itself, which shows that rate and parity reached the line and not
    // just the settings object.
    termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & PARODD);

    // A rate the scale list lacks keeps what the port had; it still opens.
    porta.close();
    // A new device is used so that the rate it had is the initial 9600, not the 19200 applied
    // above. The stop bits from the same record are still applied, so one unlisted value does not
    // discard the rest.
    DispositivoSerial nova;
    r.BitsSegundos = 31250;
    r.BitsParada = 1.5;
    EXPECT_TRUE(ConectaBalanca(nova, r));
    EXPECT_EQ(nova.porta().settings().baudRate, 9600);
    EXPECT_EQ(nova.porta().settings().stopBits, serial::StopBits::OneAndHalf);
}

TEST_F(DispositivoTest, BalancaSerialInexistenteAvisa)
{
    DispositivoSerial porta;
    EXPECT_FALSE(ConectaBalanca(porta, balancaSerial(QStringLiteral("/DEV/NAO-EXISTE"))));
    EXPECT_FALSE(porta.isOpen());
    // The warning quotes the name as configured. In the second half COM12 is mapped to a missing
    // path, and the text must still say COM12, not the path behind it.
    esperaAviso(indisponivel(QStringLiteral("/DEV/NAO-EXISTE")));

    serial::deviceTable().setOverrides(
        {{QStringLiteral("COM12"), QStringLiteral("/dev/nao-existe-12")}});
    EXPECT_FALSE(ConectaBalanca(porta, balancaSerial(QStringLiteral("COM12"))));
    esperaAviso(indisponivel(QStringLiteral("COM12")));
}

TEST_F(DispositivoTest, BalancaSemParametrosLeOIniENaoAbre)
{
    serial::PortSettings lembrada;
    lembrada.portName = QStringLiteral("/dev/ttyUSB7");
    lembrada.baudRate = 4800;
    // Asking for the temporary folder also creates it, so the file can be saved there.
    ASSERT_TRUE(lembrada.saveToIni(PastaTemporaria() + QStringLiteral("PORT.INI")));
    DispositivoSerial porta;
    EXPECT_FALSE(ConectaBalanca(porta, TParametrizacaoPeriferico{}));
    EXPECT_FALSE(porta.isOpen());
    // The remembered settings are loaded, port name included, even though the port stays closed
    // and the call returns false. No warning is given in this case.
    EXPECT_EQ(porta.porta().settings(), lembrada);
    EXPECT_TRUE(dialogos.asked.isEmpty());
}

// A reader reads only from a serial port: on anything else it is an unknown
// device.
TEST_F(DispositivoTest, DispositivoDesconhecido)
{
    DispositivoTcp outro;
    const QString texto =
        QStringLiteral("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
    serial::PacketSplitter divisor;
    EXPECT_FALSE(ConectaLeitor(outro, &divisor, TParametrizacaoPeriferico{}));
    esperaAviso(texto);
    // The splitter must not be left attached to a device that was refused.
    EXPECT_EQ(divisor.device(), nullptr);
    DesconectaDispositivo(&outro);
    // Disconnecting accepts a null pointer, as well as the device above that was not connected,
    // without raising a dialog.
    DesconectaDispositivo(static_cast<Dispositivo *>(nullptr));
    EXPECT_TRUE(dialogos.asked.isEmpty());
}

TEST_F(DispositivoTest, BalancaTcpConectaNoEndereco)
{
    net::TcpServer servidor;
    servidor.setAddress(QHostAddress::LocalHost);
    ASSERT_TRUE(servidor.open());
    DispositivoTcp balanca;
    net::TcpClient &cliente = balanca.cliente();
    TParametrizacaoPeriferico r;
    r.Parametrizado = true;
    r.balancaComunicacao = QStringLiteral("I");
    r.balancaIP = QStringLiteral("127.0.0.1");
    // The parameter row keeps the port in 16 signed bits.
    r.balancaIpPorta = static_cast<qint16>(servidor.serverPort());
    // False does not mean failure for a TCP scale: the call returns the same value with and
    // without a server. VerificaConexaoSocket gives the real outcome.
    EXPECT_FALSE(ConectaBalanca(balanca, r));
    EXPECT_TRUE(VerificaConexaoSocket(cliente));
    EXPECT_TRUE(cliente.isConnected());
    // A port above 32767 is negative in the record, for example 40000 is stored as -25536, and has
    // to be turned back into the unsigned number before connecting.
    EXPECT_EQ(cliente.port(), servidor.serverPort());
    EXPECT_TRUE(dialogos.asked.isEmpty());

    DesconectaDispositivo(&balanca);
    EXPECT_FALSE(cliente.isActive());
    DesconectaDispositivo(&servidor);
    EXPECT_FALSE(servidor.isActive());
}

TEST_F(DispositivoTest, BalancaTcpSemServidorAvisa)
{
    // Opens a server just to learn a port number and lets it go out of scope, so that nothing is
    // listening there when the scale connects.
    quint16 livre = 0;
    {
        net::TcpServer s;
        s.setAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(s.open());
        livre = s.serverPort();
    }
    DispositivoTcp balanca;
    // Neither the parameterised flag nor the communication letter is set here; the TCP path is
    // still taken for a TCP device.
    TParametrizacaoPeriferico r;
    r.balancaIP = QStringLiteral("127.0.0.1");
    r.balancaIpPorta = static_cast<qint16>(livre);
    EXPECT_FALSE(ConectaBalanca(balanca, r));
    EXPECT_FALSE(VerificaConexaoSocket(balanca.cliente()));
    // The text must carry the port as an unsigned number, although the record may hold it as a
    // negative one.
    esperaAviso(indisponivel(QStringLiteral("127.0.0.1:%1").arg(livre)));
}

TEST_F(DispositivoTest, BalancaTcpSemEnderecoAvisaNaAbertura)
{
    DispositivoTcp balanca;
    TParametrizacaoPeriferico r;
    r.balancaIpPorta = 4001;
    EXPECT_FALSE(ConectaBalanca(balanca, r));
    // With no address the failure is reported by the opening call itself, without waiting for
    // VerificaConexaoSocket. The text is compared by its start, so esperaAviso, which needs the
    // full text, is not used.
    ASSERT_EQ(dialogos.asked.size(), 1);
    EXPECT_EQ(dialogos.asked.first().caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_TRUE(dialogos.asked.first().text.startsWith(
        QStringLiteral("Não foi possível abrir a porta de comunicação \":4001\r")));
    EXPECT_GT(dialogos.asked.first().text.size(), 49);
}

TEST_F(DispositivoTest, LeitorEntregaPacotesEntreInicioEFim)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    DispositivoSerial leitor;
    serial::Device &porta = leitor.porta();
    serial::PacketSplitter divisor;
    TParametrizacaoPeriferico r;
    r.Parametrizado = true;
    r.PortaComunicacaoLeitor = pty.slavePath();
    r.BitsSegundosLeitor = 57600;
    r.BitsDadosLeitor = 8;
    r.BitsParadaLeitor = 1;
    r.StringInicioLeitor = QStringLiteral("\x02");
    r.StringFimLeitor = QStringLiteral("\r\n");
    ASSERT_TRUE(ConectaLeitor(leitor, &divisor, r));
    // The record asks for 57600, yet the reader's port stays at 9600 and the call still succeeds.
    EXPECT_EQ(porta.settings().baudRate, 9600);
    EXPECT_EQ(divisor.device(), &porta);

    QStringList pacotes;
    QObject::connect(&divisor, &serial::PacketSplitter::packet, &divisor,
                     [&](const QString &p) { pacotes << p; });
    // The literal is split because a hex escape takes every hex digit that follows; joined, the
    // leading zeros would become part of the escape.
    ASSERT_TRUE(pty.send("\x02"
                         "0012345670"));
    // Waits until the first half has reached the splitter before sending the rest. Otherwise both
    // halves could arrive in one read and joining them would not be tested.
    ASSERT_TRUE(processEventsUntil([&] { return !divisor.pending().isEmpty(); }));
    ASSERT_TRUE(pty.send("123456789012345\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !pacotes.isEmpty(); }));
    // The 10 and 15 digits come out as one packet of 25, without the start character and the line
    // end.
    EXPECT_EQ(pacotes, QStringList{QStringLiteral("0012345670123456789012345")});
}

TEST_F(DispositivoTest, LeitorInexistenteAvisa)
{
    DispositivoSerial porta;
    serial::PacketSplitter divisor;
    TParametrizacaoPeriferico r;
    r.Parametrizado = true;
    // Readers have their own port field in the record, and a missing port gives the same warning
    // text as for a scale.
    r.PortaComunicacaoLeitor = QStringLiteral("/dev/nao-existe");
    EXPECT_FALSE(ConectaLeitor(porta, &divisor, r));
    esperaAviso(indisponivel(QStringLiteral("/dev/nao-existe")));
}

TEST_F(DispositivoTest, FecharGuardaPortIniQueOLeitorSemParametrosUsa)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    DispositivoSerial balanca;
    TParametrizacaoPeriferico r = balancaSerial(pty.slavePath());
    ASSERT_TRUE(ConectaBalanca(balanca, r));
    // Opening must not write the file; closing is what saves the settings.
    EXPECT_FALSE(QFile::exists(portaIni()));
    DesconectaDispositivo(&balanca);
    EXPECT_FALSE(balanca.isOpen());
    ASSERT_TRUE(QFile::exists(portaIni()));
    serial::PortSettings gravada;
    ASSERT_TRUE(gravada.loadFromIni(portaIni()));
    EXPECT_EQ(gravada, balanca.porta().settings());

    // Closing a closed port writes nothing.
    QFile::remove(portaIni());
    // The file was removed first, so a second write would be noticed.
    DesconectaDispositivo(&balanca);
    EXPECT_FALSE(QFile::exists(portaIni()));

    ASSERT_TRUE(gravada.saveToIni(portaIni()));
    DispositivoSerial leitor;
    serial::PacketSplitter divisor;
    // An empty record makes the reader open the port remembered in PORT.INI, whereas a scale given
    // the same record loads the file and stays closed.
    EXPECT_TRUE(ConectaLeitor(leitor, &divisor, TParametrizacaoPeriferico{}));
    EXPECT_TRUE(leitor.isOpen());
    EXPECT_EQ(leitor.porta().settings(), gravada);
    EXPECT_TRUE(dialogos.asked.isEmpty());
}

TEST_F(DispositivoTest, GravaConfiguracaoNaPastaPedida)
{
    QTemporaryDir outra;
    serial::Port porta;
    porta.setPortName(QStringLiteral("COM9"));
    GravaConfiguracaoPorta(porta, outra.path(), QStringLiteral("PORT.INI"));
    QSettings ini(outra.filePath(QStringLiteral("PORT.INI")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("ComPort/Port")).toString(), QStringLiteral("COM9"));
    // A blank folder name stands for the temporary folder, so the file appears where closing a
    // port would put it.
    GravaConfiguracaoPorta(porta, QStringLiteral("  "), QStringLiteral("PORT.INI"));
    EXPECT_TRUE(QFile::exists(portaIni()));
    // A folder that cannot hold the file is ignored.
    QFile bloqueio(outra.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // The folder given is an ordinary file, so nothing can be created below it. The call has to
    // return normally.
    GravaConfiguracaoPorta(porta, bloqueio.fileName(), QStringLiteral("PORT.INI"));
}

TEST_F(DispositivoTest, TestaPortaLeDaBalancaSimulada)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const BalancaSimulada simulada(pty, "\x02S012345\r");
    serial::Port porta;
    const QString lido = TestaPortaBalanca(porta, pty.slavePath());
    // Compared by its start because the simulated scale keeps sending, and more than one frame may
    // have been read.
    EXPECT_TRUE(lido.startsWith(QStringLiteral("\x02S012345\r"))) << lido.toStdString();
    EXPECT_TRUE(porta.isOpen());
    EXPECT_EQ(porta.portName(), pty.slavePath());

    // The port was open from the call above. A name that cannot be opened gives empty text and
    // leaves the port closed.
    EXPECT_TRUE(TestaPortaBalanca(porta, QStringLiteral("/dev/nao-existe")).isEmpty());
    EXPECT_FALSE(porta.isOpen());
}

TEST_F(DispositivoTest, TestaPortaMudaRetornaVazio)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    serial::Port porta;
    // The terminal opens but nothing is sent. An empty result therefore does not tell a silent
    // port from a missing one; isOpen does.
    EXPECT_TRUE(TestaPortaBalanca(porta, pty.slavePath()).isEmpty());
    EXPECT_TRUE(porta.isOpen());
}

class DeteccaoTest : public DispositivoTest {
protected:
    void SetUp() override
    {
        // Must run first: the base saves the device table there, before it is replaced below, and
        // restores it in TearDown.
        DispositivoTest::SetUp();
        estacao(1, QStringLiteral("EST1"));
        // Item 10 says COM3 with detection switched on. COM3 leads nowhere in the table below, so
        // the configured port cannot answer.
        item(10, 1,
             {c("PORTA", s(QStringLiteral("COM3"))), c("COMUNICACAO", s(QStringLiteral("S"))),
              c("DETECTAR_PORTA_SERIAL", n(1)), c("PADRAO", n(1))});
        ASSERT_TRUE(pty.ok());
        // Only COM7 has a device; every other name points nowhere.
        QHash<QString, QString> tabela;
        for (int i = 1; i <= 20; ++i)
            tabela.insert(QStringLiteral("COM%1").arg(i),
                          QStringLiteral("/dev/nao-existe-com%1").arg(i));
        // Inserted after the loop on purpose, since it overwrites the missing path that the loop
        // gave to COM7.
        tabela.insert(QStringLiteral("COM7"), pty.slavePath());
        serial::deviceTable().setOverrides(tabela);
    }

    // Reads the column straight from the database, so the tests see what was stored and not what a
    // record in memory holds.
    QString portaDoItem()
    {
        return valor(QStringLiteral("SELECT PORTA FROM \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" WHERE "
                                    "ID_PARAMETRO_BALANCA_ITEM = 10"))
            .toString();
    }

    PtyPair pty;
};

TEST_F(DeteccaoTest, BalancaNoutraPortaGravaOItem)
{
    const BalancaSimulada simulada(pty, "\x02S000500\r");
    const TParametrizacaoPeriferico r = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10);
    serial::Port porta;
    porta.setPortName(r.PortaComunicacao);
    DetectaPortaSerialBalanca(r, porta);
    // The search moves from the silent COM3 to COM7 and stores the COM name, not the terminal path
    // behind it. The record is const, so the new name shows in the row and the port.
    EXPECT_EQ(portaDoItem(), QStringLiteral("COM7"));
    EXPECT_TRUE(porta.isOpen());
    EXPECT_EQ(porta.portName(), QStringLiteral("COM7"));
    EXPECT_TRUE(dialogos.asked.isEmpty());
}

TEST_F(DeteccaoTest, PortaAtualRespondeNadaGrava)
{
    const BalancaSimulada simulada(pty, "\x02S000500\r");
    TParametrizacaoPeriferico r = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10);
    serial::Port porta;
    // The port already points to the answering terminal, although the row says COM3. A search
    // would have stored COM7, so an unchanged row shows that none took place.
    porta.setPortName(pty.slavePath());
    DetectaPortaSerialBalanca(r, porta);
    EXPECT_EQ(portaDoItem(), QStringLiteral("COM3"));
    EXPECT_EQ(porta.portName(), pty.slavePath());
}

TEST_F(DeteccaoTest, NenhumaBalancaAvisa)
{
    TParametrizacaoPeriferico r = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10);
    serial::Port porta;
    porta.setPortName(r.PortaComunicacao);
    // No scale is simulated here. COM7 can still be opened, so this also shows that a port has to
    // send something to count as found.
    DetectaPortaSerialBalanca(r, porta);
    esperaAviso(
        QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está ligada e "
                       "conectada na Estação de Trabalho!!"));
    EXPECT_EQ(portaDoItem(), QStringLiteral("COM3"));

    // With detection switched off the same silent port raises no warning. The earlier one was
    // cleared by esperaAviso, so the empty list refers to this call.
    r.detectar_porta_serial = 0;
    DetectaPortaSerialBalanca(r, porta);
    EXPECT_TRUE(dialogos.asked.isEmpty());
}

TEST_F(DeteccaoTest, NomeEmBrancoNaoGrava)
{
    const TParametrizacaoPeriferico r = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10);
    // A name of blanks leaves the row as it was, while the next call shows that names other than
    // COM ones are stored unchanged.
    GravaPortaSerialBalanca(r, QStringLiteral("  "));
    EXPECT_EQ(portaDoItem(), QStringLiteral("COM3"));
    GravaPortaSerialBalanca(r, QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(portaDoItem(), QStringLiteral("/dev/ttyACM0"));
}

} // namespace
