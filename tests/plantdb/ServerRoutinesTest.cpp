/*
 * Runs Oracle-style statements and PL/SQL blocks against the plant database and checks what its
 * server routines return, store or leave alone. A test usually prepares rows, calls a routine
 * through execute or select, and reads the result back through the same query layer. Native
 * statements go straight to the engine and name a table as one quoted identifier with a dot
 * inside, where the Oracle-style ones write schema.table. The session's company, NLS settings,
 * pending entries, package variables and clock live on between statements, so the order of steps
 * inside a test is part of what it proves.
 */
#include "PlantFixture.h"

#include "platform/db/Error.h"

#include <QTemporaryDir>

using namespace plantdb::test;

namespace {

// Adds a one-value shortcut to the plant fixture, whose engine, execute, select and value helpers
// the tests below rely on.
class ServerRoutines : public PlantFixture {
protected:
    // Gives the first field of the first row. With no row it gives a default Variant, the same
    // value these tests bind for NULL, so an isNull check on the result cannot tell an empty
    // result from a null column.
    core::Variant selectOne(const QString &sql, const QList<std::pair<QString, core::Variant>> &params = {})
    {
        // select takes a statement as a list of lines, so the text is wrapped as a list of one.
        auto q = select({sql}, params);
        return q->isEmpty() ? core::Variant() : q->field(0).value();
    }
};

} // namespace

// Two engines opened on one database file play two sessions. The company set in one must not show
// in the other, although both share the file.
TEST_F(ServerRoutines, CompanyIsKeptPerSession)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    auto first = plantdb::open(path, QStringLiteral("First"));
    // Only the first engine creates the schema. The second is opened afterwards and finds it in
    // the same file.
    plantdb::create(*first, testRolePassword(), true);
    auto second = plantdb::open(path, QStringLiteral("Second"));

    // Reads the company through the engine's native function, whose name is the Oracle one with
    // each dot written as two underscores and ora_ in front.
    auto company = [](db::Engine &e) {
        return e.queryNative(QStringLiteral("SELECT ora_ZAVRA__PKG_ZAVRA__GET_EMPRESA()")).first().first();
    };
    // Before any SET_EMPRESA the company is null, not zero, which shows that the values read later
    // come from the calls below.
    EXPECT_TRUE(company(*first).isNull());

    // A Query finds its database by name alone, so these objects must stay alive while the queries
    // run. They get plain pointers to the engines and are declared after them, hence destroyed
    // before them.
    db::Database a(QStringLiteral("First_Base"), QStringLiteral("First"));
    a.setHandle(first.get());
    db::Database b(QStringLiteral("Second_Base"), QStringLiteral("Second"));
    b.setHandle(second.get());
    // Both companies are set before either is read. If the value were shared, the second call
    // would leave 7 for both and the First_Base check for 12 would fail.
    for (const auto &[name, value] : {std::pair{QStringLiteral("First_Base"), 12.0},
                                      std::pair{QStringLiteral("Second_Base"), 7.0}}) {
        db::Query set(name);
        set.setSql(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"));
        set.paramByName(QStringLiteral("empresa")).setAsFloat(value);
        set.execSql();
    }
    // Reads back through the Oracle form, a package function called without parentheses. The value
    // went in as the float 12.0 and must come out as the integer 12.
    for (const auto &[name, value] : {std::pair{QStringLiteral("First_Base"), 12},
                                      std::pair{QStringLiteral("Second_Base"), 7}}) {
        db::Query get(name);
        get.setSql(QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA from dual"));
        get.open();
        EXPECT_EQ(get.fieldByName(QStringLiteral("EMPRESA")).asInteger(), value) << name.toStdString();
    }
}

// Evaluates the same expression before and after SET_NLS_PARAMETERS, so the change from 1.5 to 1,5
// can only come from the routine. Reading text must follow as well: '2,25' then parses as 2.25.
TEST_F(ServerRoutines, NlsParametersGiveTheDecimalComma)
{
    // The starting point: without it, a session that already wrote commas would pass the later
    // check even if the routine did nothing.
    EXPECT_EQ(selectOne(QStringLiteral("select to_char(1.5) x from dual")).toString(), QStringLiteral("1.5"));
    execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
    EXPECT_EQ(selectOne(QStringLiteral("select to_char(1.5) x from dual")).toString(), QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(selectOne(QStringLiteral("select to_number('2,25') x from dual")).toDouble(), 2.25);
}

// Checks the three ways a raw error text can go: replaced by a known translation, returned
// unchanged when none fits, or null for null. A row added to the translation table must then take
// effect.
TEST_F(ServerRoutines, ErrorMessagesAreTranslatedOrPassedThrough)
{
    const QString sql = QStringLiteral("select zavra.pkg_erro.mensagem_erro(:1) mensagem from dual");
    // Sends the raw text through a bind named "1", so quotes and accents in an engine message need
    // no escaping in the statement.
    auto message = [&](const QString &raw) {
        auto q = select({sql}, {{QStringLiteral("1"), str(raw)}});
        return q->fieldByName(QStringLiteral("mensagem")).asString();
    };

    // A real failure of the engine, as the error dialog receives it.
    QString raw;
    // raw is filled only in the handler. Were the insert accepted, raw would stay empty and the
    // assertion below would end the test before the translation is checked.
    try {
        execute({QStringLiteral("insert into zavra_fis.empresa (codigo_empresa) values (1)")});
    } catch (const db::Error &e) {
        raw = e.message();
    }
    ASSERT_FALSE(raw.isEmpty());
    EXPECT_EQ(message(raw), QStringLiteral("Registro já cadastrado. Verifique os dados informados."));
    EXPECT_EQ(message(QStringLiteral("DATABASE IS LOCKED")),
              QStringLiteral("Banco de dados ocupado por outra estação. Tente novamente em instantes."));
    // No translation fits this text yet, so it comes back word for word. The same text is used
    // again below, once a row for it exists.
    EXPECT_EQ(message(QStringLiteral("Sequence ZAVRA_PCP.SQ_X não existe!")),
              QStringLiteral("Sequence ZAVRA_PCP.SQ_X não existe!"));

    // The plant can add its own translations.
    engine->execNative(QStringLiteral("INSERT INTO \"ZAVRA.TRADUCAO_ERRO\" (ID_TRADUCAO_ERRO, TRECHO, MENSAGEM, ORDEM) "
                                      "VALUES (100, 'não existe!', 'Sequência não cadastrada.', 1)"));
    // The new row's TRECHO, 'não existe!', is only the end of the text, yet the whole message is
    // replaced by MENSAGEM. The earlier call with this text passed it through, so translations
    // held from that call would fail here.
    EXPECT_EQ(message(QStringLiteral("Sequence ZAVRA_PCP.SQ_X não existe!")), QStringLiteral("Sequência não cadastrada."));
    EXPECT_TRUE(selectOne(QStringLiteral("select zavra.pkg_erro.mensagem_erro(null) m from dual")).isNull());
}

// Each call must stamp the layout with the server's date and add one to its use count, touching
// only the layout whose id is given.
TEST_F(ServerRoutines, LayoutUseIsStampedEachTime)
{
    // The block arrives as several lines with a lower-case bind, while the parameter below is
    // given in capitals: bind names match whatever their case.
    const QStringList block{QStringLiteral(" begin "),
                            QStringLiteral("   zavra_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "),
                            QStringLiteral(" end; ")};
    // Two runs are needed to show that the count adds up; one run could not tell adding from
    // writing a constant 1.
    for (int i = 0; i < 2; ++i)
        execute(block, {{QStringLiteral("ID_LAYOUT_EXP"), num(1)}});
    execute(block, {{QStringLiteral("ID_LAYOUT_EXP"), num(999)}}); // no such layout: nothing happens

    auto q = select({QStringLiteral("select data_utilizacao, qtde_utilizacao from zavra_ven.layout_exp "
                                    "where id_layout_exp = :id")},
                    {{QStringLiteral("id"), num(1)}});
    // Exact equality holds only while the engine's clock stands still between the block and this
    // line. With a running clock the two readings could differ.
    EXPECT_EQ(q->fieldByName(QStringLiteral("DATA_UTILIZACAO")).asDateTime(), engine->sysdate());
    EXPECT_EQ(q->fieldByName(QStringLiteral("QTDE_UTILIZACAO")).asInteger(), 2);
    // Layout 2 was not named in any call, so a date here would mean the update ignored its id.
    auto other = select({QStringLiteral("select data_utilizacao from zavra_ven.layout_exp where id_layout_exp = 2")});
    EXPECT_TRUE(other->fieldByName(QStringLiteral("DATA_UTILIZACAO")).isNull());
}

// Entries are first collected in the session, written to the table by grava_inconsistencia, and
// dropped by zera_inconsistencia. Each step runs in a block of its own, so the pending entries
// must survive from one block to the next.
TEST_F(ServerRoutines, InconsistenciesAreStoredThenCleared)
{
    // Gives the session a company, which the first entry below needs because it passes null for
    // its own.
    execute({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;")}, {{QStringLiteral("empresa"), num(1)}});
    // The first entry leaves company and date null and must get company 1 and the server's date.
    // The second passes company 2 and yesterday, which must be kept as given.
    execute({QStringLiteral("BEGIN"
                            "  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.adiciona_inconsistencia(null, null, 'K1', 'NFE', "
                            "'123', 'Conta contábil não parametrizada');"
                            "  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.adiciona_inconsistencia(2, sysdate - 1, 'K2', 'NFS', "
                            "'456', 'Centro de custo inativo');"
                            "END;")});
    // The parts are joined without a line break, so the two leading blanks in the middle part are
    // what separate BEGIN from the routine's name.
    const QString store = QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
        + QStringLiteral("END;");
    // Clears both places: the routine drops what is still pending, and the DELETE, written without
    // FROM, removes the rows already stored.
    const QString clear = QStringLiteral("BEGIN")
        + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
        + QStringLiteral("  DELETE ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
    // Sorting by date puts yesterday's entry first although it was added second. The checks below
    // therefore meet company 2 before company 1.
    const QStringList report{QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao "
                                            "from zavra_fis.inconsistencia_contabilizacao i order by i.data, i.especie")};

    execute({store});
    auto q = select(report);
    ASSERT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 2);
    EXPECT_EQ(q->fieldByName(QStringLiteral("DATA")).asDateTime(), core::DateTime(engine->sysdate().days() - 1));
    q->next();
    EXPECT_EQ(q->fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1); // the session's company
    EXPECT_EQ(q->fieldByName(QStringLiteral("DATA")).asDateTime(), engine->sysdate());
    EXPECT_EQ(q->fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Conta contábil não parametrizada"));

    execute({clear});
    EXPECT_EQ(select(report)->recordCount(), 0);
    execute({store}); // nothing pending any more
    EXPECT_EQ(select(report)->recordCount(), 0);
}

// Deleting a box while v_cancelando_impressao is 1 must record it with the reason held in the
// package variable. A delete with the flag at 0 must record nothing.
TEST_F(ServerRoutines, CancellationVariablesAreSetInABlockAndKeepTheReason)
{
    execute({QStringLiteral("insert into zavra_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso) "
                            "values (1, '00000001007', 20)"),});
    execute({QStringLiteral("insert into zavra_pcp.lote_entrada (id_lote_entrada, numero_caixa, peso) "
                            "values (2, '00000002007', 10)")});
    // A single colon starts a bind in query text, so the assignment := is written ::= here. The
    // flag must be 1 before the DELETE and return to 0 after it, because the delete takes its
    // meaning from the flag's value at that moment.
    execute({QStringLiteral("begin"),
             QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1;"),
             QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= :motivo;"),
             QStringLiteral("  delete zavra_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada;"),
             QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0;"),
             QStringLiteral("end;")},
            {{QStringLiteral("motivo"), str(QStringLiteral("04-Falha na impressão"))},
             {QStringLiteral("id_lote_entrada"), num(1)}});

    // After the block the flag is 0 but the reason is still held. The next delete therefore shows
    // that the flag, not a leftover reason, decides whether a box is recorded.
    auto vars = select({QStringLiteral("select zavra_pcp.pkg_lote_entrada.v_cancelando_impressao c, "
                                       "zavra_pcp.pkg_lote_entrada.v_motivo_nao_impressao m from dual")});
    EXPECT_EQ(vars->fieldByName(QStringLiteral("c")).asInteger(), 0);
    EXPECT_EQ(vars->fieldByName(QStringLiteral("m")).asString(), QStringLiteral("04-Falha na impressão"));

    // A box deleted outside a cancellation leaves no reason.
    execute({QStringLiteral("delete zavra_pcp.lote_entrada where id_lote_entrada = 2")});
    auto log = select({QStringLiteral("select id_lote_entrada, numero_caixa, motivo, usuario_criacao "
                                      "from zavra_pcp.lote_entrada_nao_impresso")});
    ASSERT_EQ(log->recordCount(), 1);
    EXPECT_EQ(log->fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).asInteger(), 1);
    EXPECT_EQ(log->fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(), QStringLiteral("00000001007"));
    EXPECT_EQ(log->fieldByName(QStringLiteral("MOTIVO")).asString(), QStringLiteral("04-Falha na impressão"));
    // The block passes no user, so this value is supplied on the server side.
    EXPECT_EQ(log->fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), QStringLiteral("ZAVRA"));
}

// The state of an order follows the latest entry of its history: IP is paused, and IPI, with one
// more start, is under way again.
TEST_F(ServerRoutines, OrderStateFollowsItsHoursHistory)
{
    struct Case {
        const char *history; // situations in time order
        const char *state;
    };
    // The empty history inserts no row and still needs an answer, "Não Iniciada", rather than
    // null.
    const Case cases[] = {
        {"", "Não Iniciada"}, {"I", "Iniciada"}, {"IP", "Pausada"}, {"IPI", "Iniciada"}, {"IF", "Finalizada"},
    };
    // Each case gets an order number of its own, from 901 on, so the history of one case cannot
    // leak into the next.
    int order = 900;
    for (const Case &c : cases) {
        ++order;
        const QString history = QString::fromLatin1(c.history);
        // One row for each letter, 0.1 day (2.4 hours) apart from yesterday on, so letter order is
        // time order. Ids are order * 10 + i: order 904 with IPI gets 9040, 9041 and 9042. They
        // stay distinct as long as a history has at most ten letters.
        for (int i = 0; i < history.size(); ++i)
            engine->queryNative(QStringLiteral("INSERT INTO \"ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP\" "
                                               "(ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, DATA_HORA, SITUACAO) "
                                               "VALUES (?, ?, ?, ?)"),
                                {num(order * 10 + i), num(order), num(testNow().days() - 1 + i * 0.1),
                                 str(history.mid(i, 1))});
        auto q = select({QStringLiteral("select substr(zavra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp("
                                        ":id_tabela_pcp),1,30) s from dual")},
                        {{QStringLiteral("id_tabela_pcp"), num(order)}});
        EXPECT_EQ(q->fieldByName(QStringLiteral("s")).asString(), QString::fromUtf8(c.state)) << c.history;
    }
}

// Checks when an order is shown, given its shift, the kind asked for and the server's hour. Shift
// times are fractions of a day, and the 22.0/24 in the insert needs its decimal point: SQLite
// divides whole numbers as integers and would store 0.
TEST_F(ServerRoutines, ShiftVisibilityUsesTheServerTime)
{
    // Shifts: 1 05:00-14:00 and 2 14:00-23:00 (demo); 3 22:00-06:00 over midnight.
    engine->execNative(QStringLiteral("INSERT INTO \"ZAVRA_PCP.TURNO\" (ID_TURNO, HORA_INICIO, HORA_FIM) "
                                      "VALUES (3, 22.0/24, 6.0/24)"));
    struct Case {
        double shift; // 0 = none
        const char *kind;
        int hour;
        int visible;
    };
    const Case cases[] = {
        {0, "I", 10, 1}, {1, "I", 10, 1}, {2, "I", 10, 0}, {2, "I", 14, 1}, {1, "I", 14, 0},
        {3, "I", 23, 1}, {3, "I", 3, 1},  {3, "I", 12, 0}, {2, "T", 10, 1},
    };
    const QString sql = QStringLiteral("select zavra_pcp.pkg_linha_producao.visualizaOpTurno(:id_tabela_pcp, "
                                       ":id_linha_producao, :tipo) v from dual");
    for (const Case &c : cases) {
        // Order 101 is reused by every case, so its shift is rewritten each time; 0 in the table
        // becomes NULL here.
        engine->queryNative(QStringLiteral("UPDATE \"ZAVRA_PCP.TABELA_PCP\" SET ID_TURNO = ? WHERE ID_TABELA_PCP = 101"),
                            {c.shift > 0 ? num(c.shift) : core::Variant()});
        // Copies the hour into the clock function, because the engine calls it later, while the
        // select runs. The result thus depends on this hour and not on the machine's time.
        engine->setClock([h = c.hour] { return core::DateTime::fromDate(2024, 3, 15, h, 0, 0); });
        auto q = select({sql}, {{QStringLiteral("id_tabela_pcp"), num(101)},
                                {QStringLiteral("id_linha_producao"), num(1)},
                                {QStringLiteral("tipo"), str(QString::fromLatin1(c.kind))}});
        EXPECT_EQ(q->fieldByName(QStringLiteral("v")).asInteger(), c.visible)
            << "shift " << c.shift << " kind " << c.kind << " hour " << c.hour;
    }
    // The line's shift applies when the order has none.
    engine->queryNative(QStringLiteral("UPDATE \"ZAVRA_PCP.TABELA_PCP\" SET ID_TURNO = NULL WHERE ID_TABELA_PCP = 101"));
    // At 10 the line's shift 2 (14:00-23:00) must hide the order, where the case without a shift
    // gave 1 at the same hour.
    engine->queryNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET ID_TURNO = 2 WHERE ID_LINHA_PRODUCAO = 1"));
    engine->setClock([] { return core::DateTime::fromDate(2024, 3, 15, 10, 0, 0); });
    auto q = select({sql}, {{QStringLiteral("id_tabela_pcp"), num(101)}, {QStringLiteral("id_linha_producao"), num(1)},
                            {QStringLiteral("tipo"), str(QStringLiteral("I"))}});
    EXPECT_EQ(q->fieldByName(QStringLiteral("v")).asInteger(), 0);
    // An order that is not there gives null, which a caller can tell apart from 0, hidden.
    auto unknown = select({sql}, {{QStringLiteral("id_tabela_pcp"), num(5)}, {QStringLiteral("id_linha_producao"), num(1)},
                                  {QStringLiteral("tipo"), str(QStringLiteral("I"))}});
    EXPECT_TRUE(unknown->fieldByName(QStringLiteral("v")).isNull());
}

// Despite its name, the function returns the packaging weight alone: the box plus a share for each
// piece, without the product itself.
TEST_F(ServerRoutines, GrossWeightOfAProductIsItsBoxTare)
{
    struct Case {
        core::Variant code;
        core::Variant pieces;
        double tare; // < 0: null
    };
    // For 12345, ten pieces give 0.8 + 10 x 0.02 = 1.0 and five give 0.9. Null pieces leave the
    // box alone at 0.8 instead of turning the sum null. The code may come as text or as a number,
    // and a product that is not found gives null.
    const Case cases[] = {
        {str(QStringLiteral("12345")), num(10), 1.0},  // 0.8 box + 10 x 0.02
        {str(QStringLiteral("12345")), core::Variant(), 0.8},
        {num(12345), num(5), 0.9},
        {str(QStringLiteral("23456")), num(5), 0.5},
        {str(QStringLiteral("99999")), num(5), -1},
    };
    for (const Case &c : cases) {
        auto q = select({QStringLiteral("select zavra_ven.peso_bruto_produto(:codigo_produto, :p_qtd_pc) tara_total from dual")},
                        {{QStringLiteral("codigo_produto"), c.code}, {QStringLiteral("p_qtd_pc"), c.pieces}});
        const db::Field f = q->fieldByName(QStringLiteral("tara_total"));
        if (c.tare < 0)
            EXPECT_TRUE(f.isNull());
        else
            EXPECT_DOUBLE_EQ(f.asFloat(), c.tare) << c.code.toString().toStdString();
    }
}

// Stores the port chosen for a scale item and checks that a blank choice does not wipe it.
TEST_F(ServerRoutines, SerialPortOfAScaleItemIsRemembered)
{
    const QStringList block{QStringLiteral(" begin  "),
                            QStringLiteral("   zavra_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca("
                                           ":p_id_parametro_balanca_item, :p_porta); "),
                            QStringLiteral(" end; ")};
    db::Query q(QStringLiteral("data_base"));
    q.setSql(block);
    q.paramByName(QStringLiteral("p_id_parametro_balanca_item")).setAsFloat(1);
    q.paramByName(QStringLiteral("p_porta")).setAsString(QStringLiteral("COM7"));
    q.execSql();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PORTA FROM \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" WHERE ID_PARAMETRO_BALANCA_ITEM = 1"))
                  .toString(),
              QStringLiteral("COM7"));
    // The same query runs again with only the port changed; the item id set before the first run
    // still applies. Two blanks count as no port, so COM7 must remain.
    q.paramByName(QStringLiteral("p_porta")).setAsString(QStringLiteral("  "));
    q.execSql();
    EXPECT_EQ(scalar(QStringLiteral("SELECT PORTA FROM \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" WHERE ID_PARAMETRO_BALANCA_ITEM = 1"))
                  .toString(),
              QStringLiteral("COM7"));
}

// Passes one movement by position to incluir and checks that every value lands in its column. A
// call with too few arguments must be refused.
TEST_F(ServerRoutines, LotCurrentAccountReceivesTheMovement)
{
    // :id stands twice in the list, for the lot and for its lot of origin, and one bind fills both
    // places.
    execute({QStringLiteral("begin zavra_pcp.pkg_conta_corrente_lote.incluir(:id, null, null, null, null, null, "
                            ":seq, :alm, :caixa, :data, :peso, :id, :tipo, :especie, null, 'S', 0); end;")},
            {{QStringLiteral("id"), num(55)},
             {QStringLiteral("seq"), num(1)},
             {QStringLiteral("alm"), num(20)},
             {QStringLiteral("caixa"), str(QStringLiteral("00000055007"))},
             {QStringLiteral("data"), core::Variant::fromDateTime(core::DateTime(testNow().days() - 0.5))},
             {QStringLiteral("peso"), num(19.5)},
             {QStringLiteral("tipo"), num(1)},
             {QStringLiteral("especie"), str(QStringLiteral("PRD"))}});
    // The call passes no creation date, so finding the row through this filter also proves that
    // the routine stamped it with today. The upper limit, 0.99999 of a day, is just under a second
    // before midnight.
    auto q = select({QStringLiteral("select * from zavra_pcp.conta_corrente_lote where id_lote_entrada = 55 "
                                    "and data_criacao between trunc(SYSDATE) and trunc(SYSDATE)+0.99999")});
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID_CONTA_CORRENTE_LOTE")).asInteger(), 1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("ID_LOTE_ORIGEM")).asInteger(), 55);
    EXPECT_DOUBLE_EQ(q->fieldByName(QStringLiteral("PESO")).asFloat(), 19.5);
    EXPECT_EQ(q->fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(), QStringLiteral("00000055007"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("ENTRADA_SAIDA")).asString(), QStringLiteral("S"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime(), core::DateTime(testNow().days() - 0.5));
    EXPECT_EQ(q->fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), QStringLiteral("ZAVRA"));

    // Two arguments where the call above gives seventeen: the mistake must surface as a database
    // error and not as nulls in the remaining columns.
    EXPECT_THROW(execute({QStringLiteral("begin zavra_pcp.pkg_conta_corrente_lote.incluir(1, 2); end;")}), db::Error);
}
