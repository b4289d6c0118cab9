// The statements the module runs word for word, run on the demo plant
// through the statement layer as the module runs them.

#include "PlantFixture.h"

#include "plantdb/PlantSchema.h"

#include "platform/db/Error.h"

#include <algorithm>

using namespace plantdb::test;

namespace {

using Params = QList<std::pair<QString, core::Variant>>;

// Demo plant plus helpers that put a statement together from text pieces and bind its values, the
// way the tested statements arrive. Tests use these for the statement layer and the inherited
// scalar for native checks on the stored tables.
class ModuleStatements : public PlantFixture {
protected:
    // BuscaCampo: the key always travels as text.
    core::Variant buscaCampo(const QString &table, const QString &column, const QString &key,
                           const QString &condition, const QString &value)
    {
        // Column, table and key are spliced in as text because names cannot be bound; the key may
        // therefore also be an expression, such as upper(ESTACAO). Only the value travels as a
        // parameter, and that parameter's name is the digit 1.
        QStringList sql{QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table
                        + QStringLiteral(" WHERE ") + key + QStringLiteral(" = :1")};
        // The parentheses keep a condition containing OR from widening the search past the key. An
        // empty condition adds no line, as "AND ()" would not parse.
        if (!condition.isEmpty())
            sql.append(QStringLiteral("AND (") + condition + QStringLiteral(")"));
        // The value is forced to the String type even when the key column is numeric, so the
        // comparison has to convert it. A missing row and a null column both come back as a null
        // variant; callers cannot tell them apart.
        auto q = select(sql, {{QStringLiteral("1"), core::Variant::fromString(value, core::VarType::String)}});
        return q->isEmpty() ? core::Variant() : q->field(0).value();
    }

    // The line argument finishes the column list and must bring its own closing parenthesis. With
    // "NUMERO ) " the text becomes INSERT INTO ZAVRA.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES (
    // :CHAVE , :DADOS ), so one helper serves the number, date and text columns.
    void insereClausulaIn(int key, const QString &line, const QString &value)
    {
        execute({QStringLiteral("INSERT INTO ZAVRA.CLAUSULA_IN ( CHAVE , "), line,
                 QStringLiteral("VALUES ( :CHAVE , :DADOS )")},
                {{QStringLiteral("CHAVE"), core::Variant::fromInt(key)},
                 {QStringLiteral("DADOS"), core::Variant::fromString(value, core::VarType::String)}});
    }

    // The test day without its time of day, for comparison with date columns that hold whole days
    // or pass through TRUNC.
    static core::Variant today() { return core::Variant::fromDateTime(testNow().wholeDay()); }
};

} // namespace

TEST_F(ModuleStatements, SessionParametersAreReadInOrderAndConsumed)
{
    // The rows go in with N_VALUE 3, 1, 2 so that the order can only come from the query. Two more
    // must stay out: one has the marker at its end, the other has it in lower case. SQLite's LIKE
    // ignores ASCII case by default while Oracle's does not, so the second one shows which rule
    // applies.
    engine->execNative(QStringLiteral(
        "INSERT INTO \"ZAVRA.ZAVRA_SESSION\" (NAME, C_VALUE, N_VALUE) VALUES "
        "('*BDE*LANGUAGE', '2', 3), ('*BDE*DEFAULT COMPANY', '1', 1), ('*BDE*SERVER NAME*BDE*', 'plant.db', 2), "
        "('OTHER*BDE*', 'x', 0), ('*bde*lower', 'y', 4)"));
    auto q = select({QStringLiteral("select * from zavra.zavra_session where name like '*BDE*%' order by n_value")});
    QStringList names;
    for (; !q->eof(); q->next())
        names.append(q->fieldByName(QStringLiteral("name")).asString() + QLatin1Char('=')
                     + q->fieldByName(QStringLiteral("c_value")).asString());
    // Had the two outsiders matched, their N_VALUE of 0 and 4 would put them first and last in
    // this list.
    EXPECT_EQ(names, (QStringList{QStringLiteral("*BDE*DEFAULT COMPANY=1"), QStringLiteral("*BDE*SERVER NAME*BDE*=plant.db"),
                                  QStringLiteral("*BDE*LANGUAGE=2")}));
    // Oracle allows DELETE without FROM, and the affected count must survive the translation.
    // Three rows go and the two that do not match the pattern stay, which the native count below
    // confirms.
    EXPECT_EQ(execute({QStringLiteral("delete zavra.zavra_session where name like '*BDE*%'")}), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA.ZAVRA_SESSION\"")).toInt(), 2);
}

TEST_F(ModuleStatements, ServerClockUserAndSequences)
{
    // The alias is quoted, so its mixed case belongs to the column name, and the caller looks the
    // field up by the same spelling.
    auto clock = select({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    EXPECT_EQ(clock->fieldByName(QStringLiteral("Data")).asDateTime(), engine->sysdate());
    // As a number the date counts days, so a tolerance of 1e-6 is about 0.09 seconds. The fixture
    // fixed the engine's clock to testNow before creating the plant, which makes the comparison
    // repeatable.
    EXPECT_NEAR(clock->fieldByName(QStringLiteral("Data")).asFloat(), testNow().days(), 1e-6);
    auto user = select({QStringLiteral("select user \"USER\" from dual")});
    EXPECT_EQ(user->fieldByName(QStringLiteral("USER")).asString(), QStringLiteral("ZAVRA"));

    // The demo plant is already in place here, yet the first draw is expected to be 1: the
    // sequences must not have been moved on by the demo rows.
    for (const QString &sequence : plantdb::PlantSchema::sequenceNames()) {
        for (int expected = 1; expected <= 2; ++expected) {
            // Opening the query must draw exactly once. If preparing or describing the statement
            // drew a number too, the second pass would read more than 2.
            auto q = select({QStringLiteral("SELECT ") + sequence + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")});
            EXPECT_EQ(q->fieldByName(QStringLiteral("SEQUENCIAL")).asFloat(), expected) << sequence.toStdString();
        }
    }
    // The worker's own form of the same read.
    auto lower = select({QStringLiteral("select zavra_pcp.sq_producao_automatica.nextval id from dual")});
    // The loop has drawn 1 and 2 from this sequence, so the lower-case spelling reads 3 only if it
    // reaches the same counter. A separate counter for the other spelling would give 1.
    EXPECT_EQ(lower->fieldByName(QStringLiteral("id")).asInteger(), 3);
}

TEST_F(ModuleStatements, LookUpsByKey)
{
    // One row holds the arguments of buscaCampo and the text expected back. An empty condition
    // means none, while a null expected pointer means the look-up must yield a null variant.
    struct Case {
        const char *table, *column, *key, *condition, *value;
        const char *expected; // null: no row
    };
    // Besides plain keys, the rows cover an extra condition, a function around the key, names in
    // mixed case and two ways to find nothing: a line number 0 that does not exist, and a product
    // whose description exists in language 14 but not in language 1.
    const Case cases[] = {
        {"ZAVRA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", "", "1", "1"},
        {"ZAVRA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", "ATIVA = 1", "4", "1"},
        {"ZAVRA_PCP.LINHA_PRODUCAO", "CODIGO_EMPRESA", "ID_LINHA_PRODUCAO", "", "0", nullptr},
        {"ZAVRA_PCP.LINHA_PRODUCAO", "CODIGO_FABRICA", "ID_LINHA_PRODUCAO", "", "2", "7"},
        {"ZAVRA_VEN.PRODUTO", "DIAS_VALIDADE", "CODIGO_PRODUTO", "", "12345", "90"},
        {"ZAVRA_MAT.TIPO_MOVIMENTACAO", "CODIGO_ESPECIE", "CODIGO_TIPO_MOVIMENTACAO", "", "1", "PRD"},
        {"ZAVRA_PCP.PARAMETRO_BALANCA", "ID_PARAMETRO_BALANCA", "upper(ESTACAO)", "", "DEMO", "1"},
        {"ZAVRA_VEN.PRODUTO_PCP", "DESCRICAO", "SEQUENCIAL_PRODUTO", "ID_IDIOMA = 14", "1", "ALCATRA BOVINA RESFRIADA"},
        {"ZAVRA_VEN.PRODUTO_PCP", "DESCRICAO", "SEQUENCIAL_PRODUTO", "ID_IDIOMA = 1", "1", nullptr},
        {"ZAVRA_PCP.TABELA_PCP", "ID_TABELA_PCP", "ID_TABELA_PCP", "", "101", "101"},
        {"ZAVRA_PCP.PARAMETRO_LOTE", "Numero_Lote", "Numero_Lote", "", "1", "1"},
    };
    for (const Case &c : cases) {
        // Results are compared as text, so formatting counts as well: the 90 days of validity must
        // read "90", not "90.0".
        const core::Variant v = buscaCampo(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.key),
                                         QLatin1String(c.condition), QLatin1String(c.value));
        if (!c.expected)
            EXPECT_TRUE(v.isNull()) << c.table << "." << c.column;
        else
            EXPECT_EQ(v.toString(), QString::fromUtf8(c.expected)) << c.table << "." << c.column;
    }
    auto config = select({QStringLiteral("SELECT utiliza_rendimento FROM ZAVRA.CONFIG_ZAVRA")});
    EXPECT_EQ(config->fieldByName(QStringLiteral("utiliza_rendimento")).asFloat(), 0.0);
    // Checks that the 0 read above is a stored value and not a null that was turned into 0 on the
    // way.
    EXPECT_FALSE(config->fieldByName(QStringLiteral("utiliza_rendimento")).isNull());
}

TEST_F(ModuleStatements, ConnectionSetUpAndCompany)
{
    // The password is written into the text because SET ROLE takes no bind variable. It needs the
    // double quotes: the test password contains hyphens, which would end an unquoted identifier.
    execute({QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY \"%1\"").arg(testRolePassword())});
    EXPECT_TRUE(engine->isRoleEnabled(QStringLiteral("ZAVRA_USER")));
    execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
    // Stores the company for the session. The look-ups below read it back through Get_Empresa, so
    // this block has to run before them.
    execute({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;")}, {{QStringLiteral("empresa"), num(1)}});

    // A package function called without parentheses, in the select list here and in a WHERE clause
    // further down. The value was set through a different query object, so it must live with the
    // connection and not with the statement.
    auto company = select({QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA from dual")});
    EXPECT_EQ(company->fieldByName(QStringLiteral("EMPRESA")).asInteger(), 1);
    auto name = select({QStringLiteral("select RAZAO_SOCIAL NOME from ZAVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
                       {{QStringLiteral("empresa"), num(1)}});
    EXPECT_EQ(name->fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("FRIGORÍFICO DEMONSTRAÇÃO LTDA"));
    // No company parameter is bound here; the row is chosen by the session's company alone. The
    // assertion on one row comes first because the logo is then read from the current row.
    auto logo = select({QStringLiteral("SELECT LOGOTIPO FROM ZAVRA_FIS.EMPRESA"),
                        QStringLiteral(" WHERE CODIGO_EMPRESA = ZAVRA.PKG_ZAVRA.GET_EMPRESA")});
    ASSERT_EQ(logo->recordCount(), 1);
    // BM is the two-byte signature at the start of a Windows bitmap, so this also shows that the
    // binary column was not converted as text.
    EXPECT_TRUE(logo->fieldByName(QStringLiteral("LOGOTIPO")).asBytes().startsWith("BM"));
}

TEST_F(ModuleStatements, ValueListsForServerSideStatements)
{
    // Sets the session's number and date formats before list values such as "1,5" and "15/03/2024"
    // are sent as text.
    execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
    // One old entry under key 9 and one under key 8. The delete that follows must report 1,
    // touching only its own key; if the old entry under 9 stayed, the number 1 would turn up in
    // the list read back later.
    engine->execNative(QStringLiteral("INSERT INTO \"ZAVRA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (9, 1), (8, 1)"));
    EXPECT_EQ(execute({QStringLiteral("DELETE ZAVRA.CLAUSULA_IN WHERE CHAVE = :Chave")},
                      {{QStringLiteral("Chave"), core::Variant::fromInt(9)}}),
              1);
    // 102 goes in before 101 on purpose, since neither the list nor the later selection of orders
    // may depend on the order of insertion.
    insereClausulaIn(9, QStringLiteral("NUMERO ) "), QStringLiteral("102"));
    insereClausulaIn(9, QStringLiteral("NUMERO ) "), QStringLiteral("101"));
    // The next three rows share key 7, and each fills a different column and leaves the other two
    // null. Reading them back checks number, date and text conversion separately.
    insereClausulaIn(7, QStringLiteral("NUMERO ) "), QStringLiteral("1,5"));
    insereClausulaIn(7, QStringLiteral("DATA )"), QStringLiteral("15/03/2024"));
    insereClausulaIn(7, QStringLiteral("CARACTER ) "), QStringLiteral("abc"));

    auto list = select({QStringLiteral("select numero from zavra.clausula_in where chave = 9")});
    QList<double> numbers;
    for (; !list->eof(); list->next())
        numbers.append(list->fieldByName(QStringLiteral("numero")).asFloat());
    // The query has no ORDER BY, so its row order is not promised; sorting here keeps the
    // comparison from relying on it.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<double>{101, 102}));

    // Text in the module's format arrives typed, as the server converts it.
    auto typed = select({QStringLiteral("select numero, data, caracter from zavra.clausula_in where chave = 7 "
                                        "order by caracter, data, numero")});
    // (Nulls sort last, as on the server.)
    ASSERT_EQ(typed->recordCount(), 3);
    // With nulls last, the row that has a CARACTER comes first. The other two tie on a null
    // CARACTER, so DATA decides: the dated row is second and the number row third.
    EXPECT_EQ(typed->fieldByName(QStringLiteral("caracter")).asString(), QStringLiteral("abc"));
    typed->next();
    EXPECT_EQ(typed->fieldByName(QStringLiteral("data")).asDateTime(), core::DateTime::fromDate(2024, 3, 15));
    typed->next();
    // The text "1,5" has become the number 1.5, with the comma taken as the decimal sign.
    EXPECT_DOUBLE_EQ(typed->fieldByName(QStringLiteral("numero")).asFloat(), 1.5);

    // The chosen order: the orders of key list 9 visible in the shift.
    auto orders = select({QStringLiteral("select t.id_tabela_pcp from zavra_pcp.tabela_pcp t "
                                         "where t.id_tabela_pcp in (select numero from zavra.clausula_in where chave = 9) "
                                         "and nvl(zavra_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, "
                                         "t.id_linha_producao, 'I'), 1) = 1 order by t.prioridade, t.id_tabela_pcp")});
    // Both orders on list 9 come back. The nvl around visualizaOpTurno turns a null answer into 1,
    // so an order is hidden only by an explicit answer other than 1. The list was filled as 102,
    // 101, while order 101 leads because the sort is by priority and then by number.
    EXPECT_EQ(orders->recordCount(), 2);
    EXPECT_EQ(orders->fieldByName(QStringLiteral("ID_TABELA_PCP")).asInteger(), 101);
}

TEST_F(ModuleStatements, OrderItemFilters)
{
    // The quantity is raised by its tolerance in percent: 5000 with a tolerance of 10 gives 5000 +
    // 50000/100 = 5500. In the decode, a process of 0 compares the item's process with itself, so
    // all items pass; another value must equal it. The nvl on both sides lets an item without a
    // process pass under 0, where null = null would drop it.
    const QString sql = QStringLiteral(
        "select i.id_item_tabela_pcp, i.quantidade_produzir + ((i.quantidade_produzir * nvl(i.tolerancia,0))/100) qtd "
        "from zavra_pcp.item_tabela_pcp i where i.id_tabela_pcp = 101 "
        "and nvl(i.id_processo,0) = decode(:id_processo,0,nvl( i.id_processo,0) , :id_processo ) "
        "order by i.prioridade_producao");
    // The parameter appears twice in the text but is set once, so one value has to reach both
    // places.
    auto all = select({sql}, {{QStringLiteral("id_processo"), num(0)}});
    ASSERT_EQ(all->recordCount(), 2);
    EXPECT_DOUBLE_EQ(all->fieldByName(QStringLiteral("qtd")).asFloat(), 5500);
    // The demo items belong to the lines' deboning step (process 1).
    EXPECT_EQ(select({sql}, {{QStringLiteral("id_processo"), num(1)}})->recordCount(), 2);
    // No demo item belongs to process 2, which shows that the decode really filters once the value
    // is not 0.
    EXPECT_EQ(select({sql}, {{QStringLiteral("id_processo"), num(2)}})->recordCount(), 0);

    // The package function runs inside substr, in a query on dual. Its text is cut to 30
    // characters, and "Iniciada" with 8 passes whole.
    auto state = select({QStringLiteral("select substr(zavra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp("
                                        ":id_tabela_pcp),1,30) situacao from dual")},
                        {{QStringLiteral("id_tabela_pcp"), num(101)}});
    EXPECT_EQ(state->fieldByName(QStringLiteral("situacao")).asString(), QStringLiteral("Iniciada"));

    auto destination = select({QStringLiteral("SELECT DA.UTILIZA_CONTROLE_PECA FROM ZAVRA_PEC.DESTINO_ABATE DA "
                                              "WHERE DA.MERCADO_INTERNO = 1 AND DA.TIPO_DESTINO = 'D'")});
    ASSERT_EQ(destination->recordCount(), 1);
    EXPECT_EQ(destination->fieldByName(QStringLiteral("UTILIZA_CONTROLE_PECA")).asInteger(), 0);
}

TEST_F(ModuleStatements, PreLabelLookUps)
{
    // Shared select list for the two look-ups, which differ only in the WHERE line passed as a
    // second entry. The table is spelled pre_Etiqueta here, so resolving the name must not depend
    // on case.
    const QString head = QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, "
                                        "pe.data_coleta_amostra from ZAVRA_PCP.pre_Etiqueta pe");
    auto byId = select({head, QStringLiteral("where  pe.id_pre_etiqueta    = :id_pre_etiqueta")},
                       {{QStringLiteral("id_pre_etiqueta"), num(2001)}});
    ASSERT_EQ(byId->recordCount(), 1);
    EXPECT_EQ(byId->fieldByName(QStringLiteral("id_linha_producao")).asInteger(), 2);
    EXPECT_EQ(byId->fieldByName(QStringLiteral("amostra")).asString(), QStringLiteral("N"));
    // The sample flag is N and no collection date is set; the null must stay null and not turn
    // into day zero.
    EXPECT_TRUE(byId->fieldByName(QStringLiteral("data_coleta_amostra")).isNull());

    // The same look-up through the alphanumeric code: PL01001 must lead to the pre-label whose
    // number is 1001.
    auto byAlfa = select({head, QStringLiteral("where  pe.id_alfa    = :vIdAlfanumerico")},
                         {{QStringLiteral("vIdAlfanumerico"), str(QStringLiteral("PL01001"))}});
    ASSERT_EQ(byAlfa->recordCount(), 1);
    EXPECT_EQ(byAlfa->fieldByName(QStringLiteral("id_pre_etiqueta")).asInteger(), 1001);

    // This variable hides the fixture's function of the same name, even inside its own
    // initializer, hence the qualified ModuleStatements::today() below.
    auto today = select({QStringLiteral("SELECT COUNT(*) N FROM ZAVRA_PCP.PRE_ETIQUETA T "
                                        "WHERE TRUNC(T.DATA_CRIACAO) = :DATA_PRODUCAO")},
                        {{QStringLiteral("DATA_PRODUCAO"), ModuleStatements::today()}});
    // The demo plant has 80 pre-labels, so all of them carry the day of the test clock. That
    // depends on the fixture setting the clock before it creates the plant. TRUNC removes the time
    // of day, as the bound value has none.
    EXPECT_EQ(today->fieldByName(QStringLiteral("N")).asInteger(), 80);
}

TEST_F(ModuleStatements, ScaleParametersOfTheWorkstation)
{
    // The ROTINASBALANCA statement, its outer joins written as joins.
    const QStringList nvlItem{
        QStringLiteral("ARMAZENA_BUFFER"), QStringLiteral("BITS_DADOS"), QStringLiteral("BITS_PARADA"),
        QStringLiteral("BITS_SEGUNDOS"), QStringLiteral("CARACTER_ESTAB"), QStringLiteral("CARACTER_ZERADA"),
        QStringLiteral("CASAS_DECIMAIS_ARREDONDA_PESO"), QStringLiteral("CONTROLE_FLUXO"), QStringLiteral("FIM_STRING"),
        QStringLiteral("INICIO_STRING"), QStringLiteral("INTERVALO_PESO"), QStringLiteral("MASCARA_STRING_PESO"),
        QStringLiteral("NUMERO_DECIMAIS"), QStringLiteral("PARIDADE"), QStringLiteral("PORTA"),
        QStringLiteral("POSICOES_ESTAB"), QStringLiteral("POSICOES_PESO"), QStringLiteral("QUANTIDADE_VERIFICACAO_PESO"),
        QStringLiteral("SLEEP"), QStringLiteral("TAMANHO_STRING"), QStringLiteral("UTILIZA_ESTABILIZACAO_BALANCA"),
        QStringLiteral("VARIACAO_VERIFICACAO_PESO")};
    // One text split at single blanks into column names. Each piece but the last must end in a
    // blank, or two names would run together across the line break; a double blank would yield an
    // empty name and a bare "P." in the statement.
    const QStringList station = QStringLiteral(
        "UTILIZA_ESTABILIZACAO_BALANCAO PORTA_LEITOR TIPO_LEITOR STRING_INICIO_LEITOR STRING_FIM_LEITOR "
        "BITS_SEGUNDOS_LEITOR BITS_DADOS_LEITOR BITS_PARADA_LEITOR USA_SPOOL_IMPRESSAO_ETIQUETA "
        "TERMINAL_SEM_PORTA_SERIAL PARIDADE_LEITOR CONTROLE_FLUXO_LEITOR TAMANHO_STRING_LEITOR_PH "
        "NUMERO_DECIMAIS_MEDICAO_PH POSICAO_INICIO_MEDICAO_PH TAMANHO_MEDICAO_PH STRING_FIM_LEITOR_PH "
        "STRING_INICIO_LEITOR_PH CONTROLE_FLUXO_LEITOR_PH BITS_PARADA_LEITOR_PH PARIDADE_LEITOR_PH "
        "BITS_DADOS_LEITOR_PH BITS_SEGUNDOS_LEITOR_PH PORTA_LEITOR_PH TIPO_LEITOR_PH UTILIZA_RFID "
        "UTILIZA_LEITOR_PH EQUIP_CLAS_CONFIRMACAO_AUTO EQUIP_CLAS_CARC_INI_STR EQUIP_CLAS_CARC_FIM_STR "
        "EQUIP_CLAS_UTILIZA EQUIP_CLAS_PORTA EQUIP_CLAS_BITS_SEGUNDOS EQUIP_CLAS_BITS_DADOS EQUIP_CLAS_PARIDADE "
        "EQUIP_CLAS_BITS_PARADA EQUIP_CLAS_CONTROLE_FLUXO EQUIP_CLAS_INICIO_TOUCINHO EQUIP_CLAS_TAMANHO_TOUCINHO "
        "EQUIP_CLAS_INICIO_LOMBO EQUIP_CLAS_TAMANHO_LOMBO EQUIP_CLAS_INICIO_PCM EQUIP_CLAS_TAMANHO_PCM "
        "TROCAR_PROD_BALANCA_ZERADA PORTA_IMPRESSORA_1 PORTA_IMPRESSORA_2 TERMINAL_DIF "
        "ENVIAR_FEEDBACK_LEITOR_SERIAL TIPO_LEITOR_2 PORTA_LEITOR_2 BITS_SEGUNDOS_LEITOR_2 BITS_DADOS_LEITOR_2 "
        "PARIDADE_LEITOR_2 BITS_PARADA_LEITOR_2 CONTROLE_FLUXO_LEITOR_2 TAMANHO_STRING_LEITOR_2 "
        "STRING_INICIO_LEITOR_2 STRING_FIM_LEITOR_2 ENV_FEEDBACK_LEITOR_SERIAL_2 ATIVA_LEITOR_2 "
        "ID_PARAMETRO_BALANCA").split(QLatin1Char(' '));
    // The marker is an ordinary SQL comment inside the text, which the statement layer has to
    // carry through without taking it for a column.
    QStringList sql{QStringLiteral("SELECT /*ROTINASBALANCA*/")};
    QStringList columns;
    // arg replaces every %1 at once, so PORTA becomes NVL(PBI.PORTA, P.PORTA) PORTA. The value of
    // the scale item wins, and the workstation's own fills in where the item has null or there is
    // no item.
    for (const QString &c : nvlItem)
        columns.append(QStringLiteral("NVL(PBI.%1, P.%1) %1").arg(c));
    columns.append(QStringLiteral("NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA"));
    // Without a joined scale, or with a scale that names no routine, the routine falls back to G.
    columns.append(QStringLiteral("NVL(B.ROTINA, 'G') ROTINA"));
    // These three fall back to the scale model B and not to the workstation P as the long list
    // above does.
    for (const char *c : {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM", "TAMANHO_SEQ_PESAGEM"})
        columns.append(QStringLiteral("NVL(PBI.%1, B.%1) %1").arg(QLatin1String(c)));
    columns.append(QStringLiteral("NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER"));
    // No fallback here: for a workstation without a scale item these columns are null, which the
    // COMUNICACAO check near the end of this test relies on.
    for (const char *c : {"COMANDO_LEITURA_BALANCA", "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO",
                          "id_parametro_balanca_item", "detectar_porta_serial", "IP", "IP_PORTA"})
        columns.append(QStringLiteral("PBI.") + QLatin1String(c));
    for (const QString &c : station)
        columns.append(QStringLiteral("P.") + c);
    // The whole select list becomes a single entry with line breaks inside it, so the entries of
    // the list and the lines of the statement do not correspond one to one.
    sql.append(QStringLiteral("       ") + columns.join(QStringLiteral(",\n       ")));
    sql.append(QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA P"));
    // Both joins are outer joins, so a workstation with no scale item, or an item whose scale is
    // not registered, still yields a row with nulls on that side.
    sql.append(QStringLiteral("  LEFT JOIN ZAVRA_PCP.PARAMETRO_BALANCA_ITEM PBI ON P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA"));
    sql.append(QStringLiteral("  LEFT JOIN ZAVRA_PCP.BALANCA B ON PBI.ID_BALANCA = B.ID_BALANCA"));
    sql.append(QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    // NVL(PBI.PADRAO,1) = 1 accepts the default item and also the row without an item, whose
    // PADRAO is null. The second condition is true for any value that is not null; it only keeps
    // :ITEM_BALANCA in the text, so that both variants take the same three parameters.
    const QStringList defaultItem = sql + QStringList{QStringLiteral("   AND NVL(PBI.PADRAO,1) = 1"),
                                                      QStringLiteral(" AND :ITEM_BALANCA = :ITEM_BALANCA")};
    // Asks for one item by number. A row without an item cannot pass, since null never equals the
    // bound value, so this form has no fallback to the bare workstation.
    const QStringList chosenItem = sql + QStringList{QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA")};

    // Binds the three parameters both variants share. With defaultItem the item number chooses
    // nothing, but it must not be null, or the comparison with itself would not hold.
    auto run = [&](const QStringList &text, const QString &stationName, qint64 item) {
        return select(text, {{QStringLiteral("NOME_ESTACAO"), core::Variant::fromString(stationName, core::VarType::String)},
                             {QStringLiteral("CODIGO_EMPRESA"), core::Variant::fromInt(1)},
                             {QStringLiteral("ITEM_BALANCA"), core::Variant::fromInt(item)}});
    };
    // Item 1 is also the workstation's default, so the two forms must return the same row. The
    // queries are taken by reference because the elements of an initializer list are const and a
    // unique_ptr cannot be copied.
    for (const auto &q : {run(defaultItem, QStringLiteral("DEMO"), 0), run(chosenItem, QStringLiteral("DEMO"), 1)}) {
        ASSERT_EQ(q->recordCount(), 1);
        EXPECT_EQ(q->fieldByName(QStringLiteral("ROTINA")).asString(), QStringLiteral("G"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("COMUNICACAO")).asString(), QStringLiteral("I"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("IP")).asString(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("IP_PORTA")).asInteger(), 9105);
        // The column has a fallback of 0, so the 8 must come from the scale item.
        EXPECT_EQ(q->fieldByName(QStringLiteral("TAMANHO_BUFFER")).asInteger(), 8);
        EXPECT_EQ(q->fieldByName(QStringLiteral("BITS_SEGUNDOS")).asInteger(), 9600); // from the workstation
        EXPECT_EQ(q->fieldByName(QStringLiteral("CARACTER_ESTAB")).asString(), QStringLiteral("S"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("PORTA_LEITOR")).asString(), QStringLiteral("COM1"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString(),
                  QStringLiteral("socket://127.0.0.1:9100"));
        EXPECT_EQ(q->fieldByName(QStringLiteral("id_parametro_balanca_item")).asFloat(), 1.0);
    }
    // An unknown item and an unknown workstation both give no row, not a row of nulls: the outer
    // joins start from the workstation, and the conditions still apply after them.
    EXPECT_EQ(run(chosenItem, QStringLiteral("DEMO"), 2)->recordCount(), 0);
    EXPECT_EQ(run(defaultItem, QStringLiteral("OTHER"), 0)->recordCount(), 0);

    // A workstation without scale items still has its row.
    engine->execNative(QStringLiteral("INSERT INTO \"ZAVRA_PCP.PARAMETRO_BALANCA\" (ID_PARAMETRO_BALANCA, "
                                      "CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR) VALUES (2, 1, 'SEMITEM', 'COM3')"));
    // With no item joined, each PBI and B column is null. PADRAO then counts as 1 and lets the row
    // through, the routine falls back to G, the buffer size to 0, and COMUNICACAO, which has no
    // fallback, stays null.
    auto bare = run(defaultItem, QStringLiteral("SEMITEM"), 0);
    ASSERT_EQ(bare->recordCount(), 1);
    EXPECT_EQ(bare->fieldByName(QStringLiteral("ROTINA")).asString(), QStringLiteral("G"));
    EXPECT_EQ(bare->fieldByName(QStringLiteral("TAMANHO_BUFFER")).asInteger(), 0);
    EXPECT_TRUE(bare->fieldByName(QStringLiteral("COMUNICACAO")).isNull());

    auto resolution = select({QStringLiteral("select resolucao_impressora_zebra from zavra_pcp.parametro_balanca "
                                             "where codigo_empresa = :codigo_empresa and estacao = :estacao")},
                             {{QStringLiteral("codigo_empresa"), num(1)}, {QStringLiteral("estacao"), str(QStringLiteral("DEMO"))}});
    EXPECT_EQ(resolution->field(0).asString(), QStringLiteral("1"));
}

TEST_F(ModuleStatements, BoxAndEventRowsAreRecorded)
{
    // Every column the label worker writes, each bound by its own name.
    const QStringList columns = QStringLiteral(
        "id_lote_entrada numero_caixa data_producao sequencial_produto peso tipo_movimento especie_movimento "
        "id_parametro_lote data_validade quantidade tipo_embalagem tara_total reimpressao producao reprocessamento "
        "tara_embalagem tara_caixa id_tabela_pcp id_idioma id_item_tabela_pcp data_impressa data_abate "
        "id_lote_anterior data_congelamento sexo codigo_sif id_local_producao id_linha_producao id_ordem_venda "
        "id_pallet nome_terminal peso_padrao_real ID_PROCESSO AGRUPARPROCESSO UTILIZA_PROCESSO_PRODUCAO QTDE_VARA "
        "ID_RECIPIENTE_INDUSTRIAL TARA_TOTAL_VARA PESO_RECIPIENTE ID_RECEPCAO_ORIGEM ID_RASTREIO_ORIGEM")
                                    .split(QLatin1Char(' '));
    // Gives each column a parameter of the same name, so column list and value list come from one
    // source and cannot drift apart in order or number.
    QStringList values;
    for (const QString &c : columns)
        values.append(QLatin1Char(':') + c);
    // Rewrites the matching entry so that a weight of 0 is stored as null. The new text contains
    // the search text twice, but QString does not scan again what it has just inserted, so the
    // replacement happens once. The shorter :peso is not touched, because the search text is
    // longer than it.
    values.replaceInStrings(QStringLiteral(":peso_padrao_real"),
                            QStringLiteral("decode(:peso_padrao_real,0,null,:peso_padrao_real)"));
    // The same rule for the process number: 0 stands for none and is stored as null. The search
    // respects case, so the spelling must match the column list above.
    values.replaceInStrings(QStringLiteral(":ID_PROCESSO"), QStringLiteral("decode(:ID_PROCESSO,0,null,:ID_PROCESSO)"));
    db::Query insert;
    insert.setSql({QStringLiteral("insert into zavra_pcp.lote_entrada (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')'),
                   QStringLiteral("values (") + values.join(QStringLiteral(", ")) + QLatin1Char(')')});
    // Clears every parameter first, so the columns that get no value below are sent as null. This
    // has to come before the assignments, which it would otherwise wipe out.
    for (db::Param &p : insert.params())
        p.clear();
    insert.paramByName(QStringLiteral("id_lote_entrada")).setAsFloat(1);
    // Bound as text because the box number starts with zeros; as a number it would shrink to 1007.
    insert.paramByName(QStringLiteral("numero_caixa")).setAsString(QStringLiteral("00000001007"));
    insert.paramByName(QStringLiteral("data_producao")).setAsDateTime(testNow().wholeDay());
    insert.paramByName(QStringLiteral("peso")).setAsFloat(20);
    // This 0 and the one for ID_PROCESSO below exercise the two decode expressions; both columns
    // are read back as null further down.
    insert.paramByName(QStringLiteral("peso_padrao_real")).setAsFloat(0);
    insert.paramByName(QStringLiteral("ID_PROCESSO")).setAsFloat(0);
    insert.paramByName(QStringLiteral("quantidade")).setAsInteger(10);
    insert.execSql();
    auto box = select({QStringLiteral("select peso, quantidade, data_producao, peso_padrao_real, id_processo, "
                                      "producao, estorno from zavra_pcp.lote_entrada where numero_caixa = :n")},
                      {{QStringLiteral("n"), str(QStringLiteral("00000001007"))}});
    ASSERT_EQ(box->recordCount(), 1);
    EXPECT_DOUBLE_EQ(box->fieldByName(QStringLiteral("peso")).asFloat(), 20);
    EXPECT_EQ(box->fieldByName(QStringLiteral("data_producao")).asDateTime(), testNow().wholeDay());
    EXPECT_TRUE(box->fieldByName(QStringLiteral("peso_padrao_real")).isNull());
    EXPECT_TRUE(box->fieldByName(QStringLiteral("id_processo")).isNull());
    // ESTORNO is not among the inserted columns, yet it must read as 0 for a new box.
    EXPECT_EQ(box->fieldByName(QStringLiteral("estorno")).asInteger(), 0);

    // An event row as the rejected-box variant binds it: numbers and dates as text.
    db::Query event;
    // sysdate and user stand in the statement itself, so the creation time comes from the engine's
    // clock and the user from the session, and neither is a parameter to be set.
    event.setSql({QStringLiteral("insert into zavra_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                                 "id_pre_etiqueta, id_lote_entrada, data_producao, data_criacao, usuario_criacao, "
                                 "string_plc, mensagem_erro, id_tabela_pcp)"),
                  QStringLiteral("values (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta, "
                                 ":id_lote_entrada, :data_producao, sysdate, user, :string_plc, :mensagem_erro, "
                                 ":id_tabela_pcp)")});
    event.paramByName(QStringLiteral("id_producao_automatica")).setAsFloat(7);
    event.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(2);
    // The next two numbers and the production date go in as text although they are read back as an
    // integer and a date. No SET_NLS_PARAMETERS block runs in this test first, so the conversion
    // must work without one.
    event.paramByName(QStringLiteral("id_pre_etiqueta")).setAsString(QStringLiteral("2001"));
    event.paramByName(QStringLiteral("id_lote_entrada")).setAsString(QStringLiteral("1"));
    event.paramByName(QStringLiteral("data_producao")).setAsString(QStringLiteral("15/03/2024 06:10:00"));
    event.paramByName(QStringLiteral("string_plc")).setAsString(QStringLiteral("0000123450000002001R1010%21000g"));
    event.paramByName(QStringLiteral("mensagem_erro"))
        .setAsString(QStringLiteral("ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)"));
    // An event with no order: the parameter is cleared on purpose, and the column is later checked
    // to be null and not 0.
    event.paramByName(QStringLiteral("id_tabela_pcp")).clear();
    event.execSql();
    auto row = select({QStringLiteral("select * from zavra_pcp.producao_automatica where id_producao_automatica = 7")});
    EXPECT_EQ(row->fieldByName(QStringLiteral("ID_PRE_ETIQUETA")).asInteger(), 2001);
    // 06:10 is 370 of 1440 minutes, about 0.2569 of a day, so a conversion that dropped the time
    // would miss by far more than the tolerance, which is under a tenth of a millisecond.
    EXPECT_NEAR(row->fieldByName(QStringLiteral("DATA_PRODUCAO")).asFloat(), core::DateTime::fromDate(2024, 3, 15, 6, 10).days(), 1e-9);
    EXPECT_EQ(row->fieldByName(QStringLiteral("DATA_CRIACAO")).asDateTime(), engine->sysdate());
    EXPECT_EQ(row->fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), QStringLiteral("ZAVRA"));
    // The insert names no ORIGEM_AUTOMATICA, so the 1 is supplied by the table itself.
    EXPECT_EQ(row->fieldByName(QStringLiteral("ORIGEM_AUTOMATICA")).asInteger(), 1);
    EXPECT_TRUE(row->fieldByName(QStringLiteral("ID_TABELA_PCP")).isNull());

    // The pre-label now counts as used.
    auto used = select({QStringLiteral("select id_lote_entrada from zavra_pcp.producao_automatica "
                                       "where id_pre_etiqueta = :id_pre_etiqueta and id_lote_entrada is not null")},
                       {{QStringLiteral("id_pre_etiqueta"), num(2001)}});
    // The event above stored box 1 for pre-label 2001. An event without a box would not count,
    // because the query asks for a box number that is not null.
    EXPECT_EQ(used->recordCount(), 1);
}

TEST_F(ModuleStatements, SeparationLotAndCancellationStatements)
{
    // One call runs several native statements separated by semicolons. They prepare an open
    // separation lot 5, a box 30 marked both reprocessed and cancelled, and a shelf place holding
    // that box; box and shelf go in before the place that refers to them. 45366 is a date written
    // as a day number.
    engine->execNative(QStringLiteral(
        "INSERT INTO \"ZAVRA_PCP.LOTE_SEPARACAO\" (ID_LOTE_SEPARACAO, DATA_LOTE, SEQUENCIAL_PRODUTO, SITUACAO) "
        "VALUES (5, 45366, 1, 'A');"
        "INSERT INTO \"ZAVRA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, REPROCESSAMENTO, CANCELADO) VALUES (30, 1, 1);"
        "INSERT INTO \"ZAVRA_PCP.PRATELEIRA\" (ID_PRATELEIRA, NUMERO_PRATELEIRA, CORREDOR) VALUES (99, 1, 1);"
        "INSERT INTO \"ZAVRA_PCP.ITEM_PRATELEIRA\" (ID_ITEM_PRATELEIRA, ID_PRATELEIRA, ORDEM, ID_LOTE_ENTRADA) "
        "VALUES (99, 99, 1, 30);"));
    execute({QStringLiteral("UPDATE ZAVRA_PCP.LOTE_SEPARACAO SET SITUACAO = 'F'"),
             QStringLiteral(" WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO")},
            {{QStringLiteral("ID_LOTE_SEPARACAO"), num(5)}});
    // Reads the first row with no condition, so it relies on lot 5 being the only one in the
    // table.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SITUACAO FROM \"ZAVRA_PCP.LOTE_SEPARACAO\"")).toString(), QStringLiteral("F"));

    // The shelf place itself remains and only its reference to the box is emptied. The comparison
    // in the WHERE clause sees the value from before the update.
    execute({QStringLiteral("update zavra_pcp.item_prateleira set id_lote_entrada = null "
                            "where id_lote_entrada = :id_lote_entrada")},
            {{QStringLiteral("id_lote_entrada"), num(30)}});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM \"ZAVRA_PCP.ITEM_PRATELEIRA\" "
                                      "WHERE ID_ITEM_PRATELEIRA = 99")).isNull());

    // Undoing a reprocessing: the earlier box back, its last movement of today gone.
    for (int i = 0; i < 2; ++i)
        execute({QStringLiteral("begin zavra_pcp.pkg_conta_corrente_lote.incluir(30, null, null, null, null, null, "
                                "1, 20, '30', sysdate, 10, 30, 2, 'REP', null, 'S', 0); end;")});
    // Two statements run as one anonymous block, with :id_lote_entrada bound once for both. The
    // inner select takes the highest movement number of the day. The upper bound of 0.99999 days
    // is 86399.136 seconds, so the range ends just after 23:59:59 and does not reach the next
    // midnight.
    execute({QStringLiteral("begin"),
             QStringLiteral("  UPDATE ZAVRA_PCP.LOTE_ENTRADA SET REPROCESSAMENTO = 0, CANCELADO = 0 "
                            "WHERE ID_LOTE_ENTRADA = :id_lote_entrada;"),
             QStringLiteral("  delete from zavra_pcp.conta_corrente_lote where id_conta_corrente_lote = "
                            "(select max(c.id_conta_corrente_lote) from zavra_pcp.conta_corrente_lote c "
                            "where c.id_lote_entrada = :id_lote_entrada "
                            "and c.data_criacao between trunc(SYSDATE) and trunc(SYSDATE)+0.99999);"),
             QStringLiteral("end;")},
            {{QStringLiteral("id_lote_entrada"), num(30)}});
    // The box began with both flags at 1, a sum of 2; the result is 0 once both have been reset.
    EXPECT_EQ(scalar(QStringLiteral("SELECT REPROCESSAMENTO + CANCELADO FROM \"ZAVRA_PCP.LOTE_ENTRADA\" "
                                    "WHERE ID_LOTE_ENTRADA = 30")).toInt(), 0);
    // The two calls to incluir produced movements 1 and 2. Only the higher number may go, and
    // listing the remaining numbers shows at once how many are left and which.
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(ID_CONTA_CORRENTE_LOTE) FROM \"ZAVRA_PCP.CONTA_CORRENTE_LOTE\""))
                  .toString(),
              QStringLiteral("1"));
}

TEST_F(ModuleStatements, LayoutStatements)
{
    // One of the columns is itself called SQL, and it must be read as a name. NVL makes an unset
    // NOVO_LAYOUT count as 0, the older kind of layout.
    auto layout = select({QStringLiteral("SELECT L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO, L.TIPO, "
                                         "L.ID_IDIOMA, L.SQL, L.ATIVO, NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT "
                                         "FROM ZAVRA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT")},
                         {{QStringLiteral("ID_LAYOUT"), num(1)}});
    ASSERT_EQ(layout->recordCount(), 1);
    EXPECT_EQ(layout->fieldByName(QStringLiteral("NOVO_LAYOUT")).asInteger(), 1);
    EXPECT_EQ(layout->fieldByName(QStringLiteral("ATIVO")).asInteger(), 1);

    // Selecting on NOVO_LAYOUT = 1 leaves out layouts without ready templates. The names end in
    // lower-case dpi, here and in the field look-ups of the loop, so matching them must ignore
    // case.
    auto templates = select({QStringLiteral("SELECT SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi "
                                            "FROM ZAVRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT_EXP "
                                            "AND NOVO_LAYOUT = 1")},
                            {{QStringLiteral("ID_LAYOUT_EXP"), num(2)}});
    ASSERT_EQ(templates->recordCount(), 1);
    for (const char *column : {"LAYOUT_ETIQUETA", "LAYOUT_ETIQUETA_300dpi", "LAYOUT_ETIQUETA_600dpi"}) {
        const QString zpl = templates->fieldByName(QLatin1String(column)).asString();
        // In ZPL, ^XA opens a label and ^XZ closes it, so this shows that the long text came back
        // complete at both ends for each of the three templates.
        EXPECT_TRUE(zpl.startsWith(QStringLiteral("^XA")) && zpl.endsWith(QStringLiteral("^XZ"))) << column;
        // The message placeholder must be present in all three columns, or an error label printed
        // at one of the resolutions would lack its text.
        EXPECT_TRUE(zpl.contains(QStringLiteral("<<MENSAGEM>>"))) << column;
    }

    // An export layout's statement over a data query, as the label worker builds it.
    const QString data = QStringLiteral("SELECT T.ID_TABELA_PCP, T.DATA_PROGRAMACAO, T.DESCRICAO, I.QUANTIDADE_PRODUZIR "
                                        "FROM ZAVRA_PCP.TABELA_PCP T, ZAVRA_PCP.ITEM_TABELA_PCP I "
                                        "WHERE I.ID_TABELA_PCP = T.ID_TABELA_PCP AND T.ID_TABELA_PCP = :ID_TABELA_PCP "
                                        "AND I.ID_ITEM_TABELA_PCP = :ID_ITEM_TABELA_PCP");
    // The field expressions are wrapped around the data query, whose two parameters now sit inside
    // the subquery and must still be found. Bare carriage returns separate the fields and have to
    // pass as white space. The quoted upper-case names refer to columns that the inner query
    // selects without quotes.
    auto exported = select({QStringLiteral("SELECT RPAD('OP', 4) AS X1, ") + QLatin1Char('\r')
                                + QStringLiteral(" TRIM(TO_CHAR(\"QUANTIDADE_PRODUZIR\", '999G990D00', "
                                                 "'NLS_NUMERIC_CHARACTERS='',.''')) AS X1_1, ")
                                + QLatin1Char('\r')
                                + QStringLiteral(" TO_CHAR(\"DATA_PROGRAMACAO\" , 'DD/MM/YYYY') AS X2, ")
                                + QLatin1Char('\r') + QStringLiteral(" TRIM(\"DESCRICAO\") AS X2_1")
                                + QStringLiteral("   FROM (") + data + QLatin1Char(')')},
                           {{QStringLiteral("ID_TABELA_PCP"), num(101)}, {QStringLiteral("ID_ITEM_TABELA_PCP"), num(1011)}});
    ASSERT_EQ(exported->recordCount(), 1);
    // RPAD fills up to width 4, so OP gains two blanks; they have to survive because export fields
    // have fixed widths.
    EXPECT_EQ(exported->fieldByName(QStringLiteral("X1")).asString(), QStringLiteral("OP  "));
    // The characters ",." name the decimal sign first and the group sign second, so 5000 becomes
    // 5.000,00. TRIM removes the blanks that the wider mask puts in front.
    EXPECT_EQ(exported->fieldByName(QStringLiteral("X1_1")).asString(), QStringLiteral("5.000,00"));
    EXPECT_EQ(exported->fieldByName(QStringLiteral("X2")).asString(), QStringLiteral("15/03/2024"));
    // A layout without fields selects only a null, yet the subquery still decides how many rows
    // there are, so the one matching order item gives one row.
    auto noFields = select({QStringLiteral("SELECT NULL LINHA FROM (") + data + QLatin1Char(')')},
                           {{QStringLiteral("ID_TABELA_PCP"), num(101)}, {QStringLiteral("ID_ITEM_TABELA_PCP"), num(1011)}});
    EXPECT_EQ(noFields->recordCount(), 1);

    const QStringList fieldsSql{
        QStringLiteral("select r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, l.TIPO, "
                       "l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
        QStringLiteral("from ZAVRA_VEN.LAYOUT_EXP_CAMPO l, zavra_ven.layout_exp_registro r"),
        QStringLiteral("where l.id_layout_exp_registro = r.id_layout_exp_registro and r.id_layout_exp = :id_layout_exp"),
        QStringLiteral("order by r.ordem, l.ordem")};
    // Fields are ordered by the record's position and then by their own within it. Layout 3 has 20
    // fields, the first row belonging to record 1 and the last to record 8.
    auto fields = select(fieldsSql, {{QStringLiteral("id_layout_exp"), num(3)}});
    ASSERT_EQ(fields->recordCount(), 20);
    EXPECT_EQ(fields->fieldByName(QStringLiteral("ordem_registro")).asInteger(), 1);
    EXPECT_EQ(fields->fieldByName(QStringLiteral("CONTEUDO")).asString(), QStringLiteral("^XA^CI28"));
    fields->last();
    EXPECT_EQ(fields->fieldByName(QStringLiteral("ordem_registro")).asInteger(), 8);
}

TEST_F(ModuleStatements, AccountingInconsistencyBlocksAndTranslation)
{
    // Adds one inconsistency through the package; the next block calls grava_inconsistencia, and
    // the report is read after that. Keep these three steps in this order.
    execute({QStringLiteral("BEGIN  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.adiciona_inconsistencia(1, sysdate, 'K', "
                            "'NFE', '9', 'Falta conta'); END;")});
    // The pieces are joined with no line break, so the two leading blanks are what separates BEGIN
    // from the package name. END needs none, because the semicolon before it already ends the
    // statement.
    execute({QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
             + QStringLiteral("END;")});
    // A computed column stands next to i.*, so the star has to expand and leave room for it.
    // substr limits the description to 250 characters.
    auto report = select({QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao "
                                         "from zavra_fis.inconsistencia_contabilizacao i order by i.data, i.especie")});
    EXPECT_EQ(report->recordCount(), 1);
    // Clears the package's own state and the table in one block, so neither can bring the old
    // entry back in a later report.
    execute({QStringLiteral("BEGIN") + QStringLiteral("  ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
             + QStringLiteral("  DELETE ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;")});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\"")).toInt(), 0);

    // The bound text is the message SQLite gives when a NOT NULL column receives null, here for a
    // column X.Y. The function must recognise it and return the Portuguese wording meant for the
    // operator.
    auto message = select({QStringLiteral("select zavra.pkg_erro.mensagem_erro(:1) mensagem from dual")},
                          {{QStringLiteral("1"), str(QStringLiteral("NOT NULL constraint failed: X.Y"))}});
    EXPECT_EQ(message->fieldByName(QStringLiteral("mensagem")).asString(), QStringLiteral("Campo obrigatório não informado."));
}

TEST_F(ModuleStatements, SlaughterRegistryAndWarehouseParameters)
{
    // Three animals of the same day: 0042A printed, 0042B not printed, 0043A printed under another
    // number. Only the first meets both conditions of the update below.
    engine->execNative(QStringLiteral(
        "INSERT INTO \"ZAVRA_PEC.REGISTRO_ABATE\" (ID_REGISTRO_ABATE, CODIGO_EMPRESA, DATA_ABATE, CRACHA, IMPRIMIU) "
        "VALUES (101, 1, 45366, '0042A', 1), (102, 1, 45366, '0042B', 0), (103, 1, 45366, '0043A', 1)"));
    // Only the first four characters of the badge are compared, so 0042XYZ reaches 0042A and
    // 0042B. NVL(IMPRIMIU,0) = 1 then drops 0042B, and 0043A has a different number, which leaves
    // one row. The date is bound as day 45366, the same number the native insert stored.
    EXPECT_EQ(execute({QStringLiteral("UPDATE ZAVRA_PEC.REGISTRO_ABATE SET SEGUNDA_VIA = 1, USUARIO_SEGUNDA_VIA = TRIM(USER) "
                                      "WHERE SUBSTR(CRACHA,1,4) = SUBSTR(:CRACHA,1,4) AND DATA_ABATE = :DATA_ABATE "
                                      "AND CODIGO_EMPRESA = :CODIGO_EMPRESA AND NVL(IMPRIMIU,0) = 1")},
                      {{QStringLiteral("CRACHA"), str(QStringLiteral("0042XYZ"))},
                       {QStringLiteral("DATA_ABATE"), core::Variant::fromDateTime(core::DateTime(45366))},
                       {QStringLiteral("CODIGO_EMPRESA"), num(1)}}),
              1);
    // The user name was filled in by the statement itself through USER, so it must be the
    // session's user.
    EXPECT_EQ(scalar(QStringLiteral("SELECT USUARIO_SEGUNDA_VIA FROM \"ZAVRA_PEC.REGISTRO_ABATE\" WHERE SEGUNDA_VIA = 1"))
                  .toString(),
              QStringLiteral("ZAVRA"));

    // The days are found in three steps: the product gives its warehouse, the warehouse its
    // company, and the company its materials parameters. A product without a warehouse would
    // return no row at all, and the NVL would not help there.
    auto days = select({QStringLiteral("select NVL(dias_futuros_estoque,0) dias from zavra_ven.produto p, "
                                       "zavra_mat.almoxarifado a, zavra_mat.parametro_materiais pm "
                                       "where a.codigo_almoxarifado = p.codigo_almoxarifado "
                                       "and pm.codigo_empresa = a.codigo_empresa and p.codigo_produto = :codigo_produto")},
                       {{QStringLiteral("codigo_produto"), str(QStringLiteral("12345"))}});
    EXPECT_EQ(days->fieldByName(QStringLiteral("dias")).asInteger(), 30);

    // The search wraps a full query and filters its result, with comments marking the places of
    // the WHERE and ORDER BY clauses. The column is put into upper case, so the pattern must be
    // upper case too.
    auto search = select({QStringLiteral("SELECT * FROM ("),
                          QStringLiteral("select codigo_produto, descricao from zavra_ven.produto"),
                          QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                          QStringLiteral("WHERE Upper(\"DESCRICAO\") LIKE :valor"),
                          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"DESCRICAO\"")},
                         {{QStringLiteral("valor"), str(QStringLiteral("%BOVINA%"))}});
    EXPECT_EQ(search->recordCount(), 3);
    // Three descriptions contain the word; the first in alphabetical order belongs to product
    // 12345.
    EXPECT_EQ(search->fieldByName(QStringLiteral("codigo_produto")).asString(), QStringLiteral("12345"));
}

namespace {

// Uses the plant without demo data, because table and column names can be checked without any
// rows.
class Schema : public EmptyPlantFixture {};

} // namespace

TEST_F(Schema, ColumnsTheModuleNamesExist)
{
    // The columns are one text separated by single blanks, which the loop below splits. A stray
    // double blank would give an empty name and fail the test.
    struct Table {
        const char *name;
        const char *columns;
    };
    // Names are written in upper case because the columns found are put into upper case before a
    // comparison that respects case. The check goes one way only: a column the module needs must
    // exist, while additional columns in the database are not reported. A statement that starts to
    // use a new column should get it listed here.
    const Table tables[] = {
        {"ZAVRA.ZAVRA_SESSION", "NAME C_VALUE N_VALUE"},
        {"ZAVRA.CLAUSULA_IN", "CHAVE NUMERO DATA CARACTER"},
        {"ZAVRA.CONFIG_ZAVRA", "UTILIZA_RENDIMENTO"},
        {"ZAVRA.EMPRESAS_PERMITIDAS", "CODIGO_EMPRESA"},
        {"ZAVRA_FIS.EMPRESA", "CODIGO_EMPRESA RAZAO_SOCIAL LOGOTIPO SIF"},
        {"ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO", "CODIGO_EMPRESA DATA CHAVE ESPECIE DOCUMENTO DESCRICAO_ERRO"},
        {"ZAVRA_MAT.TIPO_MOVIMENTACAO", "CODIGO_TIPO_MOVIMENTACAO CODIGO_ESPECIE"},
        {"ZAVRA_MAT.MATERIAL", "CODIGO_MATERIAL CODIGO_ALMOXARIFADO ID_LAYOUT_EXP"},
        {"ZAVRA_MAT.ALMOXARIFADO", "CODIGO_ALMOXARIFADO CODIGO_EMPRESA"},
        {"ZAVRA_MAT.PARAMETRO_MATERIAIS", "CODIGO_EMPRESA DIAS_FUTUROS_ESTOQUE"},
        {"ZAVRA_PCP.LINHA_PRODUCAO",
         "ID_LINHA_PRODUCAO CODIGO_EMPRESA DESCRICAO ATIVA CODIGO_ALMOXARIFADO_PRODUCAO FORNECEDOR_ESTEIRA_AUTOMAT "
         "UTILIZA_ESTEIRA_AUTOMATIZADA ID_LAYOUT_PRE_ETQ_PRODUTO ID_LAYOUT_PRE_ETQ_QUANTIDADE TIPO_PROCESSO "
         "CODIGO_FABRICA DESATIVAR_CONTROLE_PC_PRODUZ PERMITE_SELECIONAR_OP LOTE_ABATE_ETIQUETA_OP_DESTINO "
         "INFORMAR_QTDE_PECAS POSSUI_ETAPAS_PRODUCAO LOCALIZA_OP_SAID_PROD_CODBARRA IDENTIFICA_PRODUTO_PRODUZIR "
         "PERMITE_ALT_DT_IMPRES_SD_PRD ID_LAYOUT_ETQ_ENTRADA_DESOSSA ID_LAYOUT_PRE_ETQ_ERRO IMPRIME_ETIQUETA_ERRO "
         "TIMEOUT_PESAGEM HOST_AUTOMATIZACAO PORT_AUTOMATIZACAO"},
        {"ZAVRA_PCP.USUARIO_LINHA_PRODUCAO", "USUARIO ID_LINHA_PRODUCAO"},
        {"ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO",
         "ID_LINHA_PRODUCAO_PROCESSO ID_LINHA_PRODUCAO ID_PROCESSO SEQUENCIA PESAGEM_ENTRADA PESAGEM_SAIDA AGRUPAR "
         "IMPRIMIR_ETIQUETA CODIGO_ALMOXARIFADO"},
        {"ZAVRA_PCP.PROCESSO", "ID_PROCESSO DESCRICAO"},
        {"ZAVRA_PCP.PARAMETROS",
         "CODIGO_EMPRESA PRODUCAO REPROCESSAMENTO RECLASSIFICACAO MIUDOS DESOSSA HORA_INICIO_DIA ATUALIZA_TARA_EMBALAGEM "
         "INFORMAR_LAYOUT_REPROCESSO IMPRESSAO_AUTOMATICA_PRODUCAO IMPRESSAO_AUTOMATICA_MIUDOS "
         "IMPRESSAO_AUTOMATICA_TENDAL SQL_CARNE_COM_OSSO UTILIZA_ESTOCAGEM_PRODUCAO UTILIZA_ESTOCAGEM_MIUDOS "
         "TIPO_MOV_INDUSTRIALIZADO TARA_CARRETILHA TARA_GANCHEIRA DESMONTAR_PALLET_LER_ETQ_EXP "
         "IMPRIME_LOTE_ABATE_TESTEIRA UTILIZA_CONTROLE_PARADAS ID_MOTIVO_ESTORNO UTILIZA_CONTROLE_PRODUCAO ID_TABELA_PCP"},
        {"ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA", "CODIGO_EMPRESA FORMATO_NUMERO_CAIXA IMPRIME_EMPRESA"},
        {"ZAVRA_PEC.PARAMETROS", "CODIGO_EMPRESA HABILITADO_UE"},
        {"ZAVRA_PCP.PRODUCAO_AUTOMATICA",
         "ID_PRODUCAO_AUTOMATICA ID_LINHA_PRODUCAO ID_PRE_ETIQUETA ID_LOTE_ENTRADA DATA_PRODUCAO DATA_CRIACAO "
         "USUARIO_CRIACAO STRING_PLC MENSAGEM_ERRO ID_TABELA_PCP ORIGEM_AUTOMATICA"},
        {"ZAVRA_PCP.PRE_ETIQUETA",
         "ID_PRE_ETIQUETA ID_ALFA ID_LINHA_PRODUCAO SEQUENCIAL_PRODUTO AMOSTRA DATA_COLETA_AMOSTRA PESO_LIQUIDO TARA "
         "PECAS ID_LOTE_SEPARACAO DATA_CRIACAO SEQUENCIA_ETIQUETA AMOSTRA_AUTOMATICA USER_SEPARACAO_AMOSTRA "
         "DATA_SEPARACAO_AMOSTRA ULTIMA_ETIQUETA_LOTE ID_TABELA_PCP"},
        {"ZAVRA_VEN.PRODUTO",
         "SEQUENCIAL_PRODUTO CODIGO_PRODUTO DESCRICAO ATIVO TARA_PRODUCAO DIAS_VALIDADE PERMITE_PESO_PADRAO "
         "TIPO_PESO_PADRAO PESO_LIQUIDO PESO_BRUTO TIPO_CLASSIFICACAO UTILIZA_GANCHEIRA TARA_GANCHEIRA TARA_CARRETILHA "
         "VARIACAO_PESO_PADRAO_MINIMO VARIACAO_PESO_PADRAO_MAXIMO QTD_MINIMA_PECAS QTD_MAXIMA_PECAS TIPO_UNIDADE_MEDIDA "
         "LIMITE_MINIMO_PESO LIMITE_MAXIMO_PESO LIMITE_PESO CALCULA_VALIDADE_SOBRE DIAS_CONGELAMENTO "
         "LOTE_ABATE_ETIQUETA EXIGE_ETIQUETA_INTERNA UTILIZA_EMBALAGEM_PLASTICA PESO_EMBALAGEM_PLASTICA "
         "CODIGO_UNIDADE_MEDIDA CODIGO_MATERIAL CODIGO_ALMOXARIFADO ID_GRUPO"},
        {"ZAVRA_VEN.PRODUTO_PCP", "SEQUENCIAL_PRODUTO ID_IDIOMA DESCRICAO"},
        {"ZAVRA_PCP.LOTE_ENTRADA",
         "ID_LOTE_ENTRADA NUMERO_CAIXA DATA_PRODUCAO SEQUENCIAL_PRODUTO PESO TIPO_MOVIMENTO ESPECIE_MOVIMENTO "
         "DATA_VALIDADE QUANTIDADE TIPO_EMBALAGEM TARA_TOTAL ESTORNO SEGUNDA_VIA LIBERADO UTILIZA_PROCESSO_PRODUCAO "
         "PESO_RECIPIENTE QTDE_VARA TARA_TOTAL_VARA PRODUCAO REPROCESSAMENTO REIMPRESSAO CODIGO_ALMOXARIFADO "
         "TARA_EMBALAGEM TARA_CAIXA DATA_ETIQUETA USUARIO_CRIACAO ID_IDIOMA DATA_IMPRESSA SEXO ORIGEM NOME_TERMINAL "
         "ID_TABELA_PCP ID_ITEM_TABELA_PCP ID_PARAMETRO_LOTE ID_LINHA_PRODUCAO CODIGO_SIF ID_ORDEM_VENDA DATA_ABATE "
         "PESO_PADRAO_REAL ID_PROCESSO ID_LOTE_ANTERIOR DATA_CONGELAMENTO ID_LOCAL_PRODUCAO ID_PALLET AGRUPARPROCESSO "
         "ID_RECIPIENTE_INDUSTRIAL ID_RECEPCAO_ORIGEM ID_RASTREIO_ORIGEM ID_ITEM_RECEPCAO CANCELADO"},
        {"ZAVRA_PCP.TABELA_PCP",
         "ID_TABELA_PCP CODIGO_EMPRESA ID_LINHA_PRODUCAO DATA_PROGRAMACAO PRIORIDADE SITUACAO SITUACAO_HISTORICO "
         "ORIGEM OPERACAO ID_ORDEM_VENDA DATA_PRODUCAO DATA_ETIQUETA DATA_ABATE DESCRICAO"},
        {"ZAVRA_PCP.ITEM_TABELA_PCP",
         "ID_ITEM_TABELA_PCP ID_TABELA_PCP SEQUENCIAL_PRODUTO SITUACAO QUANTIDADE_PRODUZIDA ID_PROCESSO "
         "PRIORIDADE_PRODUCAO QUANTIDADE_PRODUZIR TOLERANCIA TIPO_UNIDADE_MEDIDA DIAS_VALIDADE ID_IDIOMA ID_LAYOUT_EXP "
         "ID_LAYOUT_EXP_REPROCESSO TARA_ORDEM_PRODUCAO TARA_EMBALAGEM FATOR_RASTREABILIDADE_DESOSSA ID_ORDEM_VENDA "
         "SEXO ID_PARAMETRO_LOTE"},
        {"ZAVRA_PCP.PARAMETRO_LOTE", "ID_PARAMETRO_LOTE NUMERO_LOTE OPERACAO_LOTE"},
        {"ZAVRA_PCP.LOTE_SEPARACAO",
         "ID_LOTE_SEPARACAO CODIGO_EMPRESA DATA_LOTE SEQUENCIAL_PRODUTO SEQUENCIA_LOTE PESO_LIMITE_LOTE PESO_PRODUZIDO "
         "TOTAL_AMOSTRAS SITUACAO"},
        {"ZAVRA_PEC.DESTINO_ABATE",
         "ID_DESTINO_ABATE SIGLA UTILIZA_SEPARACAO_LOTE QTDE_MAXIMA_KG_LOTE FORMATACAO_LOTE TEMPO_PARADA_LOTE "
         "COLETA_PRIMEIRA_CAIXA_LOTE COLETA_ALEATORIA_CAIXA_LOTE QTDE_CAIXA_COLETA_LOTE COLETA_ULTIMA_CAIXA_LOTE "
         "UTILIZA_COLETA_LOTE ID_FAMILIA CONTROLE_LOTE_POR_OP UTILIZA_CONTROLE_PECA MERCADO_INTERNO TIPO_DESTINO"},
        {"ZAVRA_VEN.ORDEM_VENDA", "ID_ORDEM_VENDA ID_DESTINO_ABATE"},
        {"ZAVRA_PCP.BALANCA",
         "ID_BALANCA NOME_MODELO_BALANCA ROTINA FORMA_ENVIO_PESO POSICAO_INICIO_SEQ_PESAGEM TAMANHO_SEQ_PESAGEM"},
        {"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM",
         "ID_PARAMETRO_BALANCA_ITEM ID_PARAMETRO_BALANCA ID_BALANCA DESCRICAO_BALANCA PADRAO COMUNICACAO PORTA IP "
         "IP_PORTA TAMANHO_BUFFER COMANDO_LEITURA_BALANCA PROTOCOLO_CAPTURA_PESO DETECTAR_PORTA_SERIAL "
         "FORMA_ENVIO_PESO POSICAO_INICIO_SEQ_PESAGEM TAMANHO_SEQ_PESAGEM"},
        {"ZAVRA_PCP.PARAMETRO_BALANCA",
         "ID_PARAMETRO_BALANCA CODIGO_EMPRESA ESTACAO BALANCA RESOLUCAO_IMPRESSORA_ZEBRA PLC_COMUNICACAO PLC_TAG_SERVER "
         "PLC_TAG_IDENTIFICADOR PLC_TAG_READ_ITEM1 PLC_TAG_WRITE_ITEM1 PORTA_IMPRESSORA_1 PORTA_IMPRESSORA_2"},
        {"ZAVRA_VEN.LAYOUT_EXP",
         "ID_LAYOUT_EXP DESCRICAO SQL ATIVO NOVO_LAYOUT LAYOUT_ETIQUETA LAYOUT_ETIQUETA_300DPI LAYOUT_ETIQUETA_600DPI "
         "PREFIXO EXTENSAO TIPO ID_IDIOMA"},
        {"ZAVRA_VEN.LAYOUT_EXP_REGISTRO", "ID_LAYOUT_EXP_REGISTRO ID_LAYOUT_EXP ORDEM FIXO"},
        {"ZAVRA_VEN.LAYOUT_EXP_CAMPO",
         "ID_LAYOUT_EXP_CAMPO ID_LAYOUT_EXP_REGISTRO ORDEM TIPO FORMATO TAMANHO CONTEUDO NOME ELIMINA_ESPACO_VAZIO"},
        {"ZAVRA_PCP.CONTA_CORRENTE_LOTE", "ID_CONTA_CORRENTE_LOTE ID_LOTE_ENTRADA DATA_CRIACAO"},
        {"ZAVRA_PCP.ETIQUETA_INTERNA", "ID_ETIQUETA_INTERNA ID_LOTE_ENTRADA"},
        {"ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE", "ID_LOTE_ENTRADA_LOTE_ABATE ID_LOTE_ENTRADA ID_LOTE_ABATE QUANTIDADE_PECA"},
        {"ZAVRA_PCP.PRATELEIRA", "ID_PRATELEIRA NUMERO_PRATELEIRA CORREDOR SEQUENCIAL_PRODUTO"},
        {"ZAVRA_PCP.ITEM_PRATELEIRA", "ID_ITEM_PRATELEIRA ID_PRATELEIRA ORDEM ID_LOTE_ENTRADA"},
        {"ZAVRA_PCP.SEGUNDA_VIA", "ID_LOTE_ENTRADA ID_MOTIVO_SEGUNDA_VIA ESTACAO"},
        {"ZAVRA_PEC.REGISTRO_ABATE",
         "CODIGO_EMPRESA DATA_ABATE CRACHA ID_LOTE_ABATE RESULTADO_CLASSIFICACAO IMPRIMIU SEGUNDA_VIA USUARIO_SEGUNDA_VIA"},
        {"ZAVRA_PEC.PESAGEM_DESOSSA", "ID_TABELA_PCP ID_LINHA_PRODUCAO QUANTIDADE_PECAS"},
        {"ZAVRA_PCP.RECEPCAO_ITEM_RASTREADO", "ID_RECEPCAO_ITEM_RASTREADO ID_ORDEM_RECEBIMENTO IGNORAR_RECEPCAO"},
        {"ZAVRA_VEN.RECEPCAO_PRODUTO", "ID_ORDEM_RECEBIMENTO DATA_RECEPCAO"},
        {"ZAVRA_PCP.GRUPO", "ID_GRUPO ID_FAMILIA"},
        {"ZAVRA_PCP.FAMILIA", "ID_FAMILIA"},
        {"ZAVRA_PCP.FAMILIA_MATERIA_PRIMA", "ID_FAMILIA CODIGO_MATERIAL"},
    };
    for (const Table &t : tables) {
        QStringList present;
        for (const auto &row : engine->queryNative(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(t.name))))
            present.append(row[1].toString().toUpper());
        // SQLite returns no rows for an unknown table and raises no error, so this check reports a
        // missing table by name before the list of its missing columns.
        EXPECT_FALSE(present.isEmpty()) << t.name;
        // Both loops use EXPECT and not ASSERT, so a single run reports every missing table and
        // column.
        for (const QString &c : QString::fromLatin1(t.columns).split(QLatin1Char(' ')))
            EXPECT_TRUE(present.contains(c)) << t.name << "." << c.toStdString();
    }
}
