/*
 * Builds the worker for an Asuan line and checks what its constructor does: load the tag library,
 * connect to the controller, register the tags and record whatever fails. The library comes from a
 * factory passed to the constructor, so a test can supply the real one, a counting fake or one
 * that throws. The address and the tag map must be in place before the worker is built. Just one
 * test starts the thread; the others look at the worker as construction left it.
 */
#include "WorkerFixture.h"

#include "platform/tags/Library.h"
#include "platform/tags/LibraryError.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/AsuanSim.h"
#include "support/NomeDoCaso.h"
#include "support/QtPrinters.h"
#include "support/RecordingDialogs.h"
#include "worker/ErrosProducao.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The demo tag map without the lines that `tira` matches.
QString mapaSem(const QTemporaryDir &dir, const std::function<bool(const QString &)> &tira)
{
    QFile origem(AsuanSim::defaultMap());
    // An empty path tells the caller that the map could not be read or written.
    if (!origem.open(QIODevice::ReadOnly))
        return {};
    QString texto;
    for (const QString &linha : QString::fromUtf8(origem.readAll()).split(QLatin1Char('\n')))
        if (!tira(linha))
            texto += linha + QLatin1Char('\n');
    const QString caminho = dir.filePath(QStringLiteral("mapa.ini"));
    QFile destino(caminho);
    if (!destino.open(QIODevice::WriteOnly))
        return {};
    destino.write(texto.toUtf8());
    // The text reaches the disk when destino is destroyed on return, so the caller can hand the
    // path on at once. The file lives in the caller's directory and goes with it.
    return caminho;
}

// Counts the calls that reach the tag library.
class ClienteContado : public tags::Client {
public:
    int chamadas = 0;
    // Each override counts the call and then, through the comma operator, returns a fixed answer.
    // No controller is needed behind it.
    int connect(const QString &, const QString &, bool) override { return ++chamadas, 7; }
    int addGroup(int, const QString &, int, float) override { return ++chamadas, 3; }
    int itemCount(int) override { return ++chamadas, 0; }
    std::optional<QString> itemName(int, int) override { return ++chamadas, std::nullopt; }
    int addItem(int, int, const QString &) override { return ++chamadas, 5; }
    Reading readItem(int, int, int) override { return ++chamadas, Reading{}; }
    core::DateTime fileTimeToDate(std::uint64_t) override { return ++chamadas, core::DateTime(); }
    bool writeItem(int, int, int, const core::Variant &) override { return ++chamadas, true; }
    bool removeItem(int, int, int) override { return ++chamadas, true; }
    bool removeGroup(int, int) override { return ++chamadas, true; }
    bool disconnect(int) override { return ++chamadas, true; }
};

} // namespace

class ConstrucaoAsuanTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        selecionaLinha(3, QStringLiteral("Asuan"));
        // The previous dialogs are kept so that TearDown can put them back. dialogos is a member
        // of this fixture, and leaving it installed would leave a pointer to a destroyed object
        // for the next test.
        anterior = ui::setDialogs(&dialogos);
    }
    void TearDown() override
    {
        ui::setDialogs(anterior);
        // The environment belongs to the whole process, so a reduced map left here would reach
        // later tests.
        qunsetenv("PRODUCAO_TAG_MAP");
        WorkerFixture::TearDown();
    }

    // Starts the stand-in with the demo map and points the workstation at
    // it; the worker's side reads `mapa`.
    void controlador(const QString &mapa = AsuanSim::defaultMap(), const QStringList &args = {})
    {
        ASSERT_TRUE(sim.start(args));
        qputenv("PRODUCAO_TAG_MAP", mapa.toUtf8());
        servidor(sim.serverName());
    }
    void servidor(const QString &nome)
    {
        // There is no WHERE clause, so whichever parameter row the worker reads, it finds this
        // address.
        executeNative(
            QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET PLC_TAG_SERVER = '%1'")
                .arg(nome));
    }

    static std::shared_ptr<tags::Client> biblioteca()
    {
        return std::make_shared<tags::Library>(QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
    }

    ui::RecordingDialogs dialogos;
    ui::OperatorDialogs *anterior = nullptr;
    AsuanSim sim;
};

TEST_F(ConstrucaoAsuanTest, RegistersTheHandshakeIdentifierAndReadTagsInOrder)
{
    controlador(AsuanSim::defaultMap(),
                {QStringLiteral("--box"), QStringLiteral("0000234560000003011R1005%10500g")});
    // A started worker deletes itself when it ends, so this test only watches it through a
    // QPointer. The tests that never start theirs own it with a unique_ptr.
    QPointer<TThreadLeitura> w = new TThreadLeitura(*console, *etapas, biblioteca);
    EXPECT_TRUE(w->caixa.vERRO.isEmpty()) << w->caixa.vERRO.toStdString();
    EXPECT_FALSE(console->vErroThread);
    EXPECT_EQ(etapas->conexoes, 0) << "an Asuan line opens no serial port or socket";
    // One handshake item (98), one identifier (99) and 32 read tags numbered 0 to 31 make 34. The
    // checks below hold them to that order.
    ASSERT_EQ(w->itensRegistrados.size(), 34);
    EXPECT_EQ(w->itensRegistrados.at(0).item, 98);
    EXPECT_EQ(w->itensRegistrados.at(1).item, 99);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(w->itensRegistrados.at(i + 2).item, i);
    EXPECT_EQ(w->configuracao.TagWrite, QStringLiteral("ESTEIRA.LEITURA_OK"));
    EXPECT_EQ(eventos(), 0);

    // Waiting for the first box writes 1 to the handshake item: the
    // controller presents its box.
    w->start();
    const QString apresentada = QStringLiteral("presented 1: 0000234560000003011R1005%10500g");
    bool viu = false;
    const QDeadlineTimer espera(10000);
    while (!viu && !espera.hasExpired()) {
        esperaUmPouco();
        viu = sim.waitForLine(apresentada, 50);
    }
    EXPECT_TRUE(viu) << sim.lines().join(QLatin1Char('|')).toStdString();
    // Stopping leaves the tag connection to the worker, which takes it down
    // itself as it ends (its deletion waits for this thread's events).
    w->DesconectarThread();
    ASSERT_TRUE(w->wait(10000));
    // This must be read before the loop below lets events run, because from then on w may be null.
    EXPECT_EQ(w->myconnectionhandle, tags::Client::kFailed);
    const QDeadlineTimer prazo(10000);
    while (w && !prazo.hasExpired())
        esperaUmPouco();
    EXPECT_FALSE(w);
}

TEST_F(ConstrucaoAsuanTest, WithoutTheLibraryTheWorkerIsBuiltAndOneErrorIsRecorded)
{
    // The exception is thrown inside the constructor's call to the factory. The worker must still
    // come out built, with the failure in caixa.vERRO instead of passed on to its creator.
    auto semBiblioteca = []() -> std::shared_ptr<tags::Client> {
        throw tags::LibraryError(tags::LibraryError::Kind::FileMissing,
                                 QStringLiteral("libproducao_tags.so not found"));
    };
    std::unique_ptr<TThreadLeitura> w(new TThreadLeitura(*console, *etapas, semBiblioteca));
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(9994));
    EXPECT_TRUE(console->vErroThread);
    EXPECT_FALSE(console->vReiniciaThread);
    EXPECT_EQ(mensagens(), QStringList{ErrosProducao::texto(9994)});
    EXPECT_EQ(executeScalar("SELECT ID_LINHA_PRODUCAO FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA"), 3);
}

TEST_F(ConstrucaoAsuanTest, AControllerThatRefusesStopsTheConsole)
{
    // A port nobody listens on: the stand-in started and stopped again.
    controlador();
    const QString endereco = sim.serverName();
    sim.stop();
    servidor(endereco);
    std::unique_ptr<TThreadLeitura> w(new TThreadLeitura(*console, *etapas, biblioteca));
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(9995));
    EXPECT_TRUE(console->vErroThread);
    EXPECT_EQ(console->paradas, 1);
    ASSERT_EQ(dialogos.asked.size(), 1);
    EXPECT_EQ(dialogos.asked.at(0).caption, ui::kWarningCaption);
    EXPECT_EQ(dialogos.asked.at(0).text, ErrosProducao::texto(9995));
    EXPECT_EQ(dialogos.asked.at(0).icon, ui::Icon::Warning);
    // Nothing was registered on a connection that does not exist.
    EXPECT_TRUE(w->itensRegistrados.isEmpty());
    // A refused connection goes to the operator's dialog and leaves no event, whereas a missing
    // library or tag leaves its message in mensagens().
    EXPECT_EQ(eventos(), 0);
}

namespace {

// A tag map without some of the tags the line needs, the code the worker
// records for it and how many items it registered before it gave up.
struct CasoMapa {
    const char *nome;
    // Returns true for the map lines to drop.
    std::function<bool(const QString &)> tira;
    int codigo;
    qsizetype registrados;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoMapa. Failures then show the case's name.
void PrintTo(const CasoMapa &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoMapa> casosMapa()
{
    // Without the identifier the other items are still registered: 34 - 1 = 33. The second pattern
    // drops tags 16 to 31, which leaves the handshake, the identifier and tags 0 to 15: 2 + 16 =
    // 18.
    return {
        {"IdentifierMissing",
         [](const QString &l) { return l.startsWith(QLatin1String("ESTEIRA.IDENTIFICADOR")); },
         9996, 33},
        {"HalfOfTheReadTagsMissing",
         [](const QString &l) {
             const QRegularExpression alto(
                 QStringLiteral("^ESTEIRA\\.DADOS\\[(1[6-9]|2\\d|3[01])\\]"));
             return alto.match(l).hasMatch();
         },
         9993, 18},
    };
}

// The base is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second testing::Test.
class MapaIncompletoTest : public ConstrucaoAsuanTest,
                           public ::testing::WithParamInterface<CasoMapa> {};

} // namespace

TEST_P(MapaIncompletoTest, TheMissingTagsAreRecorded)
{
    const CasoMapa &c = GetParam();
    // Declared before the worker so that it is destroyed after it, and the map file exists for as
    // long as the worker does.
    QTemporaryDir dir;
    controlador(mapaSem(dir, c.tira));
    std::unique_ptr<TThreadLeitura> w(new TThreadLeitura(*console, *etapas, biblioteca));
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(c.codigo));
    EXPECT_TRUE(console->vErroThread);
    EXPECT_EQ(mensagens(), QStringList{ErrosProducao::texto(c.codigo)});
    EXPECT_EQ(w->itensRegistrados.size(), c.registrados);
    // This worker never ran, so no end of its thread takes the connection down, and the test does
    // it.
    w->DesconectarThread();
}

INSTANTIATE_TEST_SUITE_P(TagsTheControllerDoesNotOffer, MapaIncompletoTest,
                         ::testing::ValuesIn(casosMapa()), NomeDoCaso());

TEST_F(ConstrucaoAsuanTest, BeforeItsFirstBoxTheLinesRowIsTheConsolesForTheErrorPreLabel)
{
    // A tag that cannot be read before any box still prints its error
    // pre-label with the line's error layout.
    executeNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET "
                                 "ID_LAYOUT_PRE_ETQ_ERRO = 77 WHERE ID_LINHA_PRODUCAO = 3"));
    auto cliente = std::make_shared<ClienteContado>();
    std::unique_ptr<TThreadLeitura> w(
        new TThreadLeitura(*console, *etapas, [cliente] { return cliente; }));
    // The row is already open although no box was read. 77 can only come from the update above,
    // which had to precede the constructor that opens the query.
    ASSERT_TRUE(w->Q_LinhaProducao.active());
    EXPECT_EQ(w->Q_LinhaProducao.fieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).asInteger(),
              77);
    w->DesconectarThread();
}

TEST_F(ConstrucaoAsuanTest, DisconnectingTwiceCallsTheLibraryOnce)
{
    auto cliente = std::make_shared<ClienteContado>();
    executeNative(
        QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET PLC_TAG_READ_ITEM1 = NULL"));
    std::unique_ptr<TThreadLeitura> w(
        new TThreadLeitura(*console, *etapas, [cliente] { return cliente; }));
    // Building the worker has already made calls, so only the differences from here on count. The
    // first disconnection must raise the count, which proves there was a connection to drop, and
    // the second must leave it unchanged.
    const int antes = cliente->chamadas;
    w->DesconectarThread();
    EXPECT_GT(cliente->chamadas, antes);
    const int depois = cliente->chamadas;
    w->DesconectarThread();
    EXPECT_EQ(cliente->chamadas, depois);
}
