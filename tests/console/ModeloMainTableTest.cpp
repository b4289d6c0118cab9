// The grid's model over MainTable: which records a day and line show, how
// they read, and the paging and refreshing that keep a long day cheap.

#include "ConsoleFixture.h"

#include "console/ConsoleStatements.h"
#include "console/ModeloMainTable.h"
#include "plantdb/PlantDatabase.h"
#include "platform/core/FormatSettings.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using plantdb::test::testNow;

// Globals because a Qt message handler is a plain function and carries no context of its own. The
// list belongs to the running fixture; null means that nothing is being collected.
QStringList *g_avisosDoTestador = nullptr;
QtMessageHandler g_tratadorAnterior = nullptr;

// Diverts messages of the category qt.modeltest into the list and hands the others to the handler
// that was installed before, so ordinary test output is not swallowed.
void capturarAvisos(QtMsgType tipo, const QMessageLogContext &contexto, const QString &mensagem)
{
    if (g_avisosDoTestador && contexto.category &&
        QLatin1String(contexto.category) == QLatin1String("qt.modeltest"))
        g_avisosDoTestador->append(mensagem);
    else if (g_tratadorAnterior)
        g_tratadorAnterior(tipo, contexto, mensagem);
}

// Counts the rows that the statements of a connection hand back while it
// lives.
class LinhasDevolvidas {
public:
    // Counting starts at once. SQLite keeps one trace callback per connection, so two counters on
    // the same engine must not overlap: the later would replace the earlier, and its end would
    // leave the connection untraced.
    explicit LinhasDevolvidas(db::Engine &engine) : m_conexao(engine.handle())
    {
        sqlite3_trace_v2(m_conexao, SQLITE_TRACE_ROW, &contar, this);
    }
    // The registered context is this object, so the callback has to be removed before the object
    // goes.
    ~LinhasDevolvidas() { sqlite3_trace_v2(m_conexao, 0, nullptr, nullptr); }
    // A copy would not be registered itself, and its destructor would cut off the counting of the
    // original.
    LinhasDevolvidas(const LinhasDevolvidas &) = delete;
    LinhasDevolvidas &operator=(const LinhasDevolvidas &) = delete;

    int total() const { return m_total; }

private:
    // SQLite calls this once for each row a statement yields, whichever code ran the statement.
    // The second argument is the pointer given at registration.
    static int contar(unsigned, void *contexto, void *, void *)
    {
        ++static_cast<LinhasDevolvidas *>(contexto)->m_total;
        return 0;
    }

    // Borrowed from the engine, which has to outlive the counter.
    sqlite3 *m_conexao;
    int m_total = 0;
};

// Puts ModeloMainTable over the console's own MainTable statement, with Qt's model tester watching
// its signals. What the tester reports fails the test in TearDown(), so each test here also checks
// the model's row bookkeeping without saying so.
class ModeloMainTableTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        mainTable.setSql(ConsoleStatements::MainTable());
        modelo = std::make_unique<ModeloMainTable>(mainTable);
        // Set before the handler goes in, so that no tester message finds the list missing.
        g_avisosDoTestador = &avisos;
        g_tratadorAnterior = qInstallMessageHandler(capturarAvisos);
        // Warning mode turns a broken model rule into a logged message that capturarAvisos() can
        // collect, where the fatal mode would end the process. Built before the first abrir(), so
        // it follows the model from its empty state.
        testador = std::make_unique<QAbstractItemModelTester>(
            modelo.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester goes while its model still exists and the handler is still in place. The
        // collected messages are judged after that, when no more can arrive.
        testador.reset();
        qInstallMessageHandler(g_tratadorAnterior);
        g_avisosDoTestador = nullptr;
        EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
        modelo.reset();
        ConsoleFixture::TearDown();
    }

    // The day handed to abrir(), without a time; the records themselves sit at 10:30 on it.
    static core::DateTime hoje() { return testNow().wholeDay(); }

    // Unidentified records (no pre-label) of line 4, ids first..last.
    void registrarVarios(int primeiro, int ultimo)
    {
        // The records share one time, so their order on screen rests on the id. The text repeats
        // the id, which lets a test tell from a row which record it holds.
        for (int id = primeiro; id <= ultimo; ++id)
            registrar(id, num(kLinhaLeitor), {}, QStringLiteral("evento %1").arg(id));
    }

    QString celula(int linha, int coluna) const
    {
        return modelo->data(modelo->index(linha, coluna)).toString();
    }
    QString mensagem(int linha) const { return celula(linha, ModeloMainTable::colunaMensagem()); }
    static QStringList mensagens(const ModeloMainTable &m)
    {
        // Reads the loaded rows and fetches nothing, so right after abrir() a long day gives one
        // page.
        QStringList texto;
        for (int r = 0; r < m.rowCount(); ++r)
            texto.append(m.data(m.index(r, ModeloMainTable::colunaMensagem())).toString());
        return texto;
    }
    static QStringList eventos(std::initializer_list<int> ids)
    {
        // The texts come in the order of the ids given. This name hides the eventos() of
        // ConsoleFixture, which counts table rows.
        QStringList texto;
        for (int id : ids)
            texto.append(QStringLiteral("evento %1").arg(id));
        return texto;
    }

    QStringList avisos;
    // Declared in order of dependence: the model is built on mainTable and the tester on the
    // model, so destruction in reverse order takes the dependent one first.
    db::Query mainTable;
    std::unique_ptr<ModeloMainTable> modelo;
    std::unique_ptr<QAbstractItemModelTester> testador;
};

// A page is 100 records, so 250 come in as 100, 200 and 250. Row r holds record 250 - r: row 199
// shows 51 and row 249 shows 1. The total covers the whole day from the start, however little is
// loaded.
TEST_F(ModeloMainTableTest, ALongDayOpensWithItsFirstPageAndLoadsTheRestPageByPage)
{
    registrarVarios(1, 250);
    modelo->abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(modelo->totalDeRegistros(), 250);
    ASSERT_EQ(modelo->rowCount(), ModeloMainTable::kPagina);
    EXPECT_EQ(mensagem(0), QStringLiteral("evento 250")); // newest first
    ASSERT_TRUE(modelo->canFetchMore({}));
    modelo->fetchMore({});
    EXPECT_EQ(modelo->rowCount(), 200);
    EXPECT_EQ(mensagem(199), QStringLiteral("evento 51"));
    modelo->fetchMore({});
    EXPECT_EQ(modelo->rowCount(), 250);
    EXPECT_EQ(mensagem(249), QStringLiteral("evento 1"));
    EXPECT_FALSE(modelo->canFetchMore({}));
}

TEST_F(ModeloMainTableTest, RefreshWithTheSameRecordsKeepsTheOperatorsPlace)
{
    registrarVarios(1, 250);
    QTableView vista;
    vista.setModel(modelo.get());
    vista.resize(800, 400);
    vista.show();
    modelo->abrir(hoje(), kLinhaLeitor);
    // Row 200 has to be loaded before the view can scroll to it; the first page ends at row 99.
    while (modelo->canFetchMore({}))
        modelo->fetchMore({});
    QCoreApplication::processEvents(); // the view lays out its rows
    vista.scrollTo(modelo->index(200, 0), QAbstractItemView::PositionAtTop);
    const int lugar = vista.verticalScrollBar()->value();
    // With the scroll bar at 0, the comparisons below would pass even if the view had jumped back
    // to the top.
    ASSERT_GT(lugar, 0);

    // The spies start after the first load, so they count what the refreshes do and nothing
    // earlier.
    QSignalSpy recomecos(modelo.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy mudancas(modelo.get(), &QAbstractItemModel::dataChanged);
    modelo->abrir(hoje(), kLinhaLeitor);
    QCoreApplication::processEvents();
    EXPECT_EQ(recomecos.count(), 0);
    EXPECT_EQ(mudancas.count(), 0);
    EXPECT_EQ(modelo->rowCount(), 250);
    EXPECT_EQ(vista.verticalScrollBar()->value(), lugar);

    // A loaded record that changed is redrawn in place.
    execute({QStringLiteral("update ZAVRA_PCP.producao_automatica set mensagem_erro = 'mudou'"),
             QStringLiteral(" where id_producao_automatica = 30")});
    modelo->abrir(hoje(), kLinhaLeitor);
    QCoreApplication::processEvents();
    EXPECT_EQ(recomecos.count(), 0);
    // The count runs since the spy was made: the unchanged refresh gave none and this one gives
    // one, for row 250 - 30 = 220.
    ASSERT_EQ(mudancas.count(), 1);
    EXPECT_EQ(mudancas.first().first().value<QModelIndex>().row(), 220);
    EXPECT_EQ(mensagem(220), QStringLiteral("mudou"));
    EXPECT_EQ(vista.verticalScrollBar()->value(), lugar);
}

TEST_F(ModeloMainTableTest, RecordsThatArriveGoOnTopOfThoseShown)
{
    // Of these, 150 down to 51 get loaded, so the refresh below works on a partly loaded day.
    registrarVarios(1, 150);
    modelo->abrir(hoje(), kLinhaLeitor);
    ASSERT_EQ(modelo->rowCount(), 100);
    registrarVarios(151, 152);

    QSignalSpy recomecos(modelo.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy insercoes(modelo.get(), &QAbstractItemModel::rowsInserted);
    modelo->abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(recomecos.count(), 0);
    // Both records come in one insertion, rows 0 to 1. The arguments of rowsInserted are the
    // parent, the first row and the last row.
    ASSERT_EQ(insercoes.count(), 1);
    EXPECT_EQ(insercoes.first().at(1).toInt(), 0);
    EXPECT_EQ(insercoes.first().at(2).toInt(), 1);
    // The loaded rows grow to 102; the two oldest are not pushed out to keep the page at 100. The
    // former top row is now row 2.
    EXPECT_EQ(modelo->rowCount(), 102);
    EXPECT_EQ(mensagem(0), QStringLiteral("evento 152"));
    EXPECT_EQ(mensagem(2), QStringLiteral("evento 150"));
    EXPECT_EQ(modelo->totalDeRegistros(), 152);
}

TEST_F(ModeloMainTableTest, ARefreshReadsWhatWasWrittenSinceAndNotTheWholeDay)
{
    registrarVarios(1, 400);
    modelo->abrir(hoje(), kLinhaLeitor);
    modelo->abrir(hoje(), kLinhaLeitor); // every statement of a refresh prepared
    ASSERT_EQ(modelo->rowCount(), ModeloMainTable::kPagina);
    registrarVarios(401, 402);
    registrar(403, num(1), {}, QStringLiteral("outra linha"));
    {
        // The block limits the counting to this one refresh. Another query on the same engine
        // inside it would add to the total.
        LinhasDevolvidas linhas(*engine);
        modelo->abrir(hoje(), kLinhaLeitor);
        // The events from the last one read on (400 to 403) and the two new
        // records: none of the 400 before.
        EXPECT_LE(linhas.total(), 4 + 2);
    }
    EXPECT_EQ(mensagens(*modelo).first(3), eventos({402, 401, 400}));
    EXPECT_EQ(modelo->totalDeRegistros(), 402);
    {
        // With 102 rows loaded by now the bound comes to 103, well under the 402 records of the
        // day.
        LinhasDevolvidas linhas(*engine);
        modelo->abrir(hoje(), kLinhaLeitor);
        // Nothing new: the last event read, and the loaded records read again
        // for changes.
        EXPECT_LE(linhas.total(), 1 + modelo->rowCount());
    }
}

// Two stations on one plant file: the box that took its id first is
// committed last.
TEST_F(ModeloMainTableTest, ARecordCommittedAfterANewerOneStillComesInItsPlace)
{
    // A file lets two separate connections work on one database, each committing on its own.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("planta.db"));
    const auto estaEstacao = plantdb::open(arquivo);
    estaEstacao->setClock(testNow);
    plantdb::create(*estaEstacao, plantdb::test::testRolePassword(), false);
    const auto outraEstacao = plantdb::open(arquivo);
    const QString esta = QStringLiteral("Esta_Estacao");
    const QString outra = QStringLiteral("Outra_Estacao");
    // Queries find their connection by these names. The Database objects are declared after the
    // engines and are therefore destroyed before them.
    db::Database bancoDesta(esta);
    bancoDesta.setHandle(estaEstacao.get());
    db::Database bancoDaOutra(outra);
    bancoDaOutra.setHandle(outraEstacao.get());
    // Takes an id from the sequence without writing a record, which lets the test put other work
    // between taking an id and committing it.
    auto proximoId = [](const QString &banco) {
        db::Query q(banco);
        q.setSql(QStringLiteral("select ZAVRA_PCP.sq_producao_automatica.nextval from dual"));
        q.open();
        return q.field(0).asInteger();
    };
    auto gravar = [](const QString &banco, int id) {
        db::Query q(banco);
        q.setSql(QStringList{
            QStringLiteral("insert into ZAVRA_PCP.producao_automatica (id_producao_automatica,"),
            QStringLiteral("  id_linha_producao, data_criacao, string_plc, mensagem_erro)"),
            QStringLiteral("values (:id, 4, :quando, 'CAIXA', :mensagem)")});
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        q.paramByName(QStringLiteral("quando")).setAsDateTime(testNow());
        q.paramByName(QStringLiteral("mensagem")).setAsString(QStringLiteral("evento %1").arg(id));
        q.execSql();
    };

    db::Query mainTableDesta(esta);
    mainTableDesta.setSql(ConsoleStatements::MainTable());
    ModeloMainTable grade(mainTableDesta);
    // This grid needs a tester of its own. Its messages reach the same list, which TearDown()
    // checks.
    QAbstractItemModelTester testadorDaGrade(
        &grade, QAbstractItemModelTester::FailureReportingMode::Warning);
    const int a = proximoId(esta);
    gravar(esta, a);
    const int b = proximoId(outra);
    gravar(outra, b);
    grade.abrir(hoje(), kLinhaLeitor);
    ASSERT_EQ(mensagens(grade), eventos({b, a}));

    const int tardio = proximoId(esta); // this station's box takes its id...
    const int c = proximoId(outra);     // ...the other takes the next and commits first
    // tardio is taken but has no record yet, so the refresh shows c straight above b.
    gravar(outra, c);
    grade.abrir(hoje(), kLinhaLeitor);
    ASSERT_EQ(mensagens(grade), eventos({c, b, a}));

    QSignalSpy recomecos(&grade, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy insercoes(&grade, &QAbstractItemModel::rowsInserted);
    // The lower id becomes visible after the higher c has been shown. A refresh that asked just
    // for ids above c would not find it.
    gravar(esta, tardio);
    grade.abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(mensagens(grade), eventos({c, tardio, b, a}));
    EXPECT_EQ(recomecos.count(), 0);
    ASSERT_EQ(insercoes.count(), 1);
    // One row goes in at position 1, under c, and nothing is rebuilt.
    EXPECT_EQ(insercoes.first().at(1).toInt(), 1);
    EXPECT_EQ(insercoes.first().at(2).toInt(), 1);

    // A further refresh must not add the late record a second time.
    grade.abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(mensagens(grade), eventos({c, tardio, b, a}));
    EXPECT_EQ(grade.totalDeRegistros(), 4);
}

TEST_F(ModeloMainTableTest, ALateRecordGoesAmongTheRowsShownOrWaitsForItsPage)
{
    // Writes 148 records, with gaps at 20 and 120 to be filled late.
    for (int id = 1; id <= 150; ++id)
        if (id != 20 && id != 120)
            registrarVarios(id, id);
    // As 120 is absent, the 100 rows reach from 150 down to 50, and 20 lies well below them.
    modelo->abrir(hoje(), kLinhaLeitor);
    ASSERT_EQ(modelo->rowCount(), ModeloMainTable::kPagina); // 150 to 52

    QSignalSpy recomecos(modelo.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy insercoes(modelo.get(), &QAbstractItemModel::rowsInserted);
    // One record of each kind: 120 falls inside the loaded range, 20 below it and 151 above it.
    registrarVarios(120, 120);
    registrarVarios(20, 20);
    registrarVarios(151, 151);
    modelo->abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(recomecos.count(), 0);
    ASSERT_EQ(insercoes.count(), 2); // 151 on top, 120 among the rows shown
    EXPECT_EQ(modelo->rowCount(), ModeloMainTable::kPagina + 2);
    // 148 + 3: record 20 is counted although its row is not loaded.
    EXPECT_EQ(modelo->totalDeRegistros(), 151);
    // 151 down to 119 makes 33 rows, enough to see 120 between 121 and 119.
    EXPECT_EQ(mensagens(*modelo).first(33), [] {
        QStringList texto;
        for (int id = 151; id >= 119; --id)
            texto.append(QStringLiteral("evento %1").arg(id));
        return texto;
    }());

    // The later pages must bring 20 in its place. The rows added by the refresh must not shift the
    // next page either, or a record would be repeated or left out; the loop below checks each row
    // for that.
    while (modelo->canFetchMore({}))
        modelo->fetchMore({});
    ASSERT_EQ(modelo->rowCount(), 151);
    for (int r = 0; r < 151; ++r)
        ASSERT_EQ(mensagem(r), QStringLiteral("evento %1").arg(151 - r)) << "row " << r;
}

// Two rounds. In the first, evento 6 takes the position that evento 4 had, so reading on from the
// last known position would pass over it. The deleted rows must leave the grid as well.
TEST_F(ModeloMainTableTest, RecordsWrittenAfterTheNewestWereDeletedAreNotMissed)
{
    // The newest events' positions in the table are given again to the next
    // ones written once those events are deleted.
    registrarVarios(1, 5);
    modelo->abrir(hoje(), kLinhaLeitor);
    execute({QStringLiteral(
        "delete from ZAVRA_PCP.producao_automatica where id_producao_automatica >= 4")});
    registrarVarios(6, 6);
    modelo->abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(mensagens(*modelo), eventos({6, 3, 2, 1}));

    // In the second round 3 and 6 go, and 7 and 8 take their positions. The day has four records
    // before and after, so neither the count nor the highest position gives the change away.
    execute({QStringLiteral(
        "delete from ZAVRA_PCP.producao_automatica where id_producao_automatica in (3, 6)")});
    registrarVarios(7, 8);
    modelo->abrir(hoje(), kLinhaLeitor);
    EXPECT_EQ(mensagens(*modelo), eventos({8, 7, 2, 1}));
}

TEST_F(ModeloMainTableTest, AnotherDayOrLineStartsOver)
{
    registrarVarios(1, 3);
    registrar(4, num(1), {}, QStringLiteral("outra linha"));
    modelo->abrir(hoje(), kLinhaLeitor);
    QSignalSpy recomecos(modelo.get(), &QAbstractItemModel::modelAboutToBeReset);
    modelo->abrir(hoje(), 0);
    EXPECT_EQ(recomecos.count(), 1);
    EXPECT_EQ(modelo->rowCount(), 4);
    // The next day has no records, yet it still starts over. The spy's count is cumulative, hence
    // 2.
    modelo->abrir(core::DateTime(hoje().days() + 1), 0);
    EXPECT_EQ(recomecos.count(), 2);
    EXPECT_EQ(modelo->rowCount(), 0);
    // Once closed, the model must also stop offering pages, or a view would go on asking for them.
    modelo->fechar();
    EXPECT_EQ(modelo->rowCount(), 0);
    EXPECT_FALSE(modelo->canFetchMore({}));
}

// The records are built to pass or fail one rule of the statement each. Those that stay out
// whatever the line have a message beginning with fora.
TEST_F(ModeloMainTableTest, ShowsTheBoxesAndUnidentifiedRecordsOfTheDayAndLine)
{
    const double dia = hoje().days();
    // Times are counted in days, so a second is 1/86400.
    const double segundo = 1.0 / 86400;
    // Product 2 gets a tare of its own and product 1 none, so the rows below show both sources of
    // the tare.
    execute({QStringLiteral(
        "update ZAVRA_VEN.produto set tara_producao = 0.7 where sequencial_produto = 2")});
    execute({QStringLiteral(
        "update ZAVRA_VEN.produto set tara_producao = 0 where sequencial_produto = 1")});
    execute({QStringLiteral(
        "update ZAVRA_PCP.pre_etiqueta set peso_liquido = 12.345 where id_pre_etiqueta = 4003")});
    // Writes a box. peso is its net weight, to which the grid adds the tare for the gross.
    auto lote = [this](double id, double peso, double tara, double pecas, double ordem,
                       const char *numero) {
        execute(
            {QStringLiteral("insert into ZAVRA_PCP.lote_entrada (id_lote_entrada, numero_caixa,"),
             QStringLiteral(" peso, tara_total, quantidade, id_tabela_pcp)"),
             QStringLiteral("values (:id, :numero, :peso, :tara, :pecas, :ordem)")},
            {{QStringLiteral("id"), num(id)},
             {QStringLiteral("numero"), str(QLatin1String(numero))},
             {QStringLiteral("peso"), num(peso)},
             {QStringLiteral("tara"), num(tara)},
             {QStringLiteral("pecas"), num(pecas)},
             {QStringLiteral("ordem"), num(ordem)}});
    };
    lote(501, 1234.5, 0.5, 10, 104, "CX501");
    lote(502, 10, 0.5, 4, 104, "CX502");
    lote(503, -1, 0.5, 1, 104, "CX503");
    const core::DateTime agora = testNow();
    registrar(1, num(4), num(4001), QStringLiteral("Gerado Lote Entrada"), agora, num(501));
    registrar(2, num(4), {}, QStringLiteral("ERROR_0004: sem pré-etiqueta"), agora);
    registrar(3, num(4), num(4002), QStringLiteral("fora: não automática"), agora);
    execute({QStringLiteral("update ZAVRA_PCP.producao_automatica set origem_automatica = 0"),
             QStringLiteral(" where id_producao_automatica = 3")});
    // A pre-label that does not exist keeps a record out, while having none at all, as in record
    // 2, does not.
    registrar(4, num(4), num(999999), QStringLiteral("fora: pré-etiqueta inexistente"), agora);
    // Records 5 to 8 mark the limits of the day: one second before midnight is out, midnight is
    // in, the last second is in and the next midnight is out.
    registrar(5, num(4), {}, QStringLiteral("fora: ontem"), core::DateTime(dia - segundo));
    registrar(6, num(4), {}, QStringLiteral("meia-noite"), core::DateTime(dia));
    registrar(7, num(4), {}, QStringLiteral("fora: amanhã"), core::DateTime(dia + 1));
    registrar(8, num(4), {}, QStringLiteral("último segundo"), core::DateTime(dia + 1 - segundo));
    registrar(9, num(1), {}, QStringLiteral("linha 1"), agora);
    registrar(10, {}, {}, QStringLiteral("sem linha"), agora);
    registrar(11, num(4), num(4011), QStringLiteral("Gerado Lote Entrada"), agora, num(502));
    registrar(12, num(4), num(4003), QStringLiteral("ERROR_0009: acima"), agora);
    registrar(13, num(4), num(4004), QStringLiteral("Gerado Lote Entrada"), agora, num(503));

    auto mensagens = [this] {
        QStringList m;
        for (int r = 0; r < modelo->rowCount(); ++r)
            m.append(mensagem(r));
        return m;
    };
    modelo->abrir(hoje(), kLinhaLeitor);
    // These are ids 13, 12, 11, 8, 6, 2 and 1. The order follows the id and not the time: record 6
    // of midnight stands above record 2 of 10:30.
    EXPECT_EQ(
        mensagens(),
        (QStringList{QStringLiteral("Gerado Lote Entrada"), QStringLiteral("ERROR_0009: acima"),
                     QStringLiteral("Gerado Lote Entrada"), QStringLiteral("último segundo"),
                     QStringLiteral("meia-noite"), QStringLiteral("ERROR_0004: sem pré-etiqueta"),
                     QStringLiteral("Gerado Lote Entrada")}));
    modelo->abrir(hoje(), 0);
    EXPECT_EQ(modelo->rowCount(), 9); // every line, and the record without one

    modelo->abrir(hoje(), kLinhaLeitor);
    const QString descricao1 =
        scalar(QStringLiteral(
                   "SELECT DESCRICAO FROM \"ZAVRA_VEN.PRODUTO\" WHERE SEQUENCIAL_PRODUTO = 1"))
            .toString();
    const QString descricao2 =
        scalar(QStringLiteral(
                   "SELECT DESCRICAO FROM \"ZAVRA_VEN.PRODUTO\" WHERE SEQUENCIAL_PRODUTO = 2"))
            .toString();
    struct Esperado {
        int linha;
        QStringList celulas; // Registro .. Número (Mensagem checked above)
    };
    // Rows count from the newest: 6 is record 1, 2 is record 11, 1 is record 12, 0 is record 13
    // and 4 is record 6. Gross is net plus tare: 1234.5 + 0.5 = 1235, then 10 + 0.7 = 10.7
    // although box 502 carries 0.5, and -1 + 0.5 = -0.5.
    const Esperado casos[] = {
        // Tare of the box when the product has none.
        {6,
         {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4001"), QStringLiteral("12345"),
          descricao1, QStringLiteral("1.235,000"), QStringLiteral("0,500"),
          QStringLiteral("1.234,500"), QStringLiteral("10"), QStringLiteral("104"),
          QStringLiteral("CX501")}},
        // The product's own tare wins.
        {2,
         {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4011"), QStringLiteral("23456"),
          descricao2, QStringLiteral("10,700"), QStringLiteral("0,700"), QStringLiteral("10,000"),
          QStringLiteral("4"), QStringLiteral("104"), QStringLiteral("CX502")}},
        // Without a box: the pre-label's net weight.
        {1,
         {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4003"), QStringLiteral("12345"),
          descricao1, QString(), QString(), QStringLiteral("12,345"), QString(), QString(),
          QString()}},
        // Negative figures keep their sign.
        {0,
         {QStringLiteral("15/03/2024 10:30:00"), QStringLiteral("4004"), QStringLiteral("12345"),
          descricao1, QStringLiteral("-0,500"), QStringLiteral("0,500"), QStringLiteral("-1,000"),
          QStringLiteral("1"), QStringLiteral("104"), QStringLiteral("CX503")}},
        // Unidentified: the first columns only; midnight shows the date alone.
        {4,
         {QStringLiteral("15/03/2024"), QString(), QString(), QString(), QString(), QString(),
          QString(), QString(), QString(), QString()}},
    };
    for (const Esperado &e : casos) {
        SCOPED_TRACE(e.linha);
        for (int c = 0; c < e.celulas.size(); ++c)
            EXPECT_EQ(celula(e.linha, c), e.celulas[c]) << "column " << c;
    }

    // The separators are the module's.
    core::FormatSettings &formato = core::moduleFormat();
    // A copy, because formato refers to the shared settings. Left changed, they would alter the
    // texts other tests expect.
    const core::FormatSettings antes = formato;
    formato.decimalSeparator = QLatin1Char('.');
    formato.thousandSeparator = QLatin1Char(',');
    // There is no abrir() in between: the text is made when the cell is asked for, with the
    // separators of that moment.
    EXPECT_EQ(celula(6, 4), QStringLiteral("1,235.000"));
    formato = antes;
}

TEST_F(ModeloMainTableTest, ColumnsCaptionsWidthsAndAlignment)
{
    // Listed in grid order. The component numbers do not follow it: Column11 stands before
    // Column8, so a column's index cannot be worked out from its name.
    const struct {
        const char *componente;
        const char *legenda;
        int largura;
        bool direita;
    } colunas[] = {
        {"cxGrid1DBTableView1Column1", "Registro", 142, false},
        {"cxGrid1DBTableView1Column2", "Serial", 61, false},
        {"cxGrid1DBTableView1Column3", "Produto", 70, false},
        {"cxGrid1DBTableView1Column4", "Descrição", 203, false},
        {"cxGrid1DBTableView1Column5", "Peso Bruto", 96, true},
        {"cxGrid1DBTableView1Column6", "Tara", 65, true},
        {"cxGrid1DBTableView1Column7", "Peso Liquido", 105, true},
        {"cxGrid1DBTableView1Column11", "Qtd", 54, true},
        {"cxGrid1DBTableView1Column8", "OP", 83, true},
        {"cxGrid1DBTableView1Column9", "Número", 89, false},
        {"cxGrid1DBTableView1Column10", "Mensagem", 117, false},
    };
    // Must hold before the loop, which indexes colunas by the model's column count.
    ASSERT_EQ(modelo->columnCount(), int(std::size(colunas)));
    for (int c = 0; c < modelo->columnCount(); ++c) {
        SCOPED_TRACE(colunas[c].componente);
        EXPECT_EQ(
            modelo->headerData(c, Qt::Horizontal, ModeloMainTable::PapelComponente).toString(),
            QLatin1String(colunas[c].componente));
        EXPECT_EQ(modelo->headerData(c, Qt::Horizontal).toString(),
                  QString::fromUtf8(colunas[c].legenda));
        EXPECT_EQ(modelo->headerData(c, Qt::Horizontal, ModeloMainTable::PapelLargura).toInt(),
                  colunas[c].largura);
        const auto alinhamento =
            modelo->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // An alignment can combine several flags, so the right flag is tested by itself.
        EXPECT_EQ(alinhamento.testFlag(Qt::AlignRight), colunas[c].direita);
    }
}

// One case per rule of the colouring.
TEST(CorDaMensagem, FollowsTheCodeAfterError)
{
    using Cor = ModeloMainTable::CorDeErro;
    // The rules the cases pin down: the code follows ERROR_ at the start of the trimmed text, in
    // upper case, and is a number other than 0. Code 5 has its own colour and the other codes here
    // share the general one; a null message gets none.
    const struct {
        core::Variant mensagem;
        Cor cor;
    } casos[] = {
        {core::Variant::fromString(QStringLiteral(
             "ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)")),
         Cor::CaixaUtilizada},
        {core::Variant::fromString(
             QStringLiteral("ERROR_0001: Não leitura de pré-etiqueta na balança")),
         Cor::ErrosGerais},
        {core::Variant::fromString(QStringLiteral("ERROR_0004: Código não gerado no encaixotamento")),
         Cor::ErrosGerais},
        {core::Variant::fromString(QStringLiteral("ERROR_0006: Código sem ordem de produção")),
         Cor::ErrosGerais},
        {core::Variant::fromString(
             QStringLiteral("ERROR_0023: Não leitura de pré-etiqueta na Aplipack")),
         Cor::ErrosGerais},
        {core::Variant::fromString(QStringLiteral("ERROR_9999: Erro geral")), Cor::ErrosGerais},
        {core::Variant::fromString(QStringLiteral("   ERROR_0005: trimmed first  ")),
         Cor::CaixaUtilizada},
        {core::Variant::fromString(QStringLiteral("ERROR_0000: no code")), Cor::Nenhuma},
        {core::Variant::fromString(QStringLiteral("ERROR_ABCD: letters")), Cor::Nenhuma},
        {core::Variant::fromString(QStringLiteral("Falha ERROR_0005 further on")), Cor::Nenhuma},
        {core::Variant::fromString(QStringLiteral("Gerado Lote Entrada")), Cor::Nenhuma},
        {core::Variant::fromString(QStringLiteral("error_0005 lower case")), Cor::Nenhuma},
        {core::Variant(), Cor::Nenhuma},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem.toString().toStdString());
        EXPECT_EQ(ModeloMainTable::corDaMensagem(c.mensagem), c.cor);
    }
}

} // namespace
