#pragma once

// The plants the line benchmarks run on: `producao init-db FILE --demo`,
// then, through a bare SQLite connection (FuncoesPiso for the triggers), the
// "Torfresma" line and the printer moved to the benchmark's ports, orders
// without limit and pre-labels of today for the boxes the benchmark sends.
// Optionally a year of history before today, or a busy day: pre-labels of
// today already recorded into separation lots, as the line leaves them.

#include "FuncoesPiso.h"
#include "ProcessoFilho.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace bancada {

using linhademo::falhar;

constexpr int kLinhaTorfresma = 2;
// The first pre-label the benchmarks add, past the demo's own; box i
// (0-based) carries kPrimeiraPreEtiqueta + i.
constexpr int kPrimeiraPreEtiqueta = 10'000'001;
// The demo line's boxes: 20 kg net in lots of at most 1 000 kg.
constexpr int kCaixasPorLote = 50;

// Box string of product 12345 with pre-label `preEtiqueta` (10 pieces,
// 21 kg gross).
inline QByteArray caixaTorfresma(int preEtiqueta)
{
    return QStringLiteral("000012345%1R1010%21000g")
        .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
        .toLatin1();
}

// A bare connection to a plant file, with the floor's functions.
class ConexaoPlanta {
public:
    explicit ConexaoPlanta(const QString &arquivo)
    {
        if (sqlite3_open_v2(arquivo.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            falhar(QStringLiteral("cannot open ") + arquivo);
        sqlite3_busy_timeout(m_db, 5000);
        m_funcoes = std::make_unique<piso::Funcoes>(m_db);
    }
    ~ConexaoPlanta()
    {
        m_funcoes.reset();
        sqlite3_close_v2(m_db);
    }
    ConexaoPlanta(const ConexaoPlanta &) = delete;
    ConexaoPlanta &operator=(const ConexaoPlanta &) = delete;

    // One statement with ?1, ?2… bound to `valores` (integers as integers).
    void exec(const std::string &sql, std::initializer_list<double> valores = {})
    {
        sqlite3_stmt *st = preparar(sql, valores);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            erro(sql);
        sqlite3_finalize(st);
    }
    double numero(const std::string &sql, std::initializer_list<double> valores = {})
    {
        sqlite3_stmt *st = preparar(sql, valores);
        const double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : 0;
        sqlite3_finalize(st);
        return v;
    }
    // Bulk writes: no journal and no syncs until `fim`, then the line's WAL
    // mode again.
    void emMassa()
    {
        exec("PRAGMA journal_mode=DELETE");
        exec("PRAGMA synchronous=OFF");
        exec("PRAGMA cache_size=-262144");
    }
    void fim() { exec("PRAGMA journal_mode=WAL"); }

private:
    [[noreturn]] void erro(const std::string &sql)
    {
        falhar(QStringLiteral("set-up failed: %1 in %2")
                   .arg(QString::fromUtf8(sqlite3_errmsg(m_db)),
                        QString::fromStdString(sql).left(300)));
    }
    sqlite3_stmt *preparar(const std::string &sql, std::initializer_list<double> valores)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            erro(sql);
        int i = 0;
        for (const double v : valores) {
            if (v == std::floor(v) && std::fabs(v) < 9e15)
                sqlite3_bind_int64(st, ++i, static_cast<sqlite3_int64>(v));
            else
                sqlite3_bind_double(st, ++i, v);
        }
        return st;
    }

    sqlite3 *m_db = nullptr;
    std::unique_ptr<piso::Funcoes> m_funcoes;
};

// The day the database is at: midnight of today, in the plant's days.
inline double hoje()
{
    return std::floor(piso::agoraEmDias());
}

// `n` values of a sequence for new rows, past its last value and past the
// ids already in `tabela`.`coluna` when given (the demo's own rows are
// numbered apart); the sequence moved past them.
inline qint64 reservar(ConexaoPlanta &c, const char *sequencia, qint64 n,
                       const char *tabela = nullptr, const char *coluna = nullptr)
{
    // The names are the module's, literals of the callers.
    const std::string nome = std::string("'") + sequencia + "'";
    const std::string ocupados =
        tabela ? std::string("(SELECT MAX(") + coluna + ") FROM \"" + tabela + "\")"
               : std::string("0");
    const double primeiro =
        c.numero("SELECT MAX((SELECT LAST_NUMBER FROM ORACLE_SEQUENCE WHERE NAME = " + nome +
                 "), COALESCE(" + ocupados + ", 0))") +
        1;
    c.exec("UPDATE ORACLE_SEQUENCE SET LAST_NUMBER = ?1 WHERE NAME = " + nome,
           {primeiro + static_cast<double>(n) - 1});
    return static_cast<qint64>(primeiro);
}

struct Portas {
    int impressora = 0;
    int torfresma = 0;
};

inline void moverPortas(const QString &arquivo, Portas portas)
{
    ConexaoPlanta c(arquivo);
    c.exec(
        R"(UPDATE "ZAVRA_PCP.LINHA_PRODUCAO" SET PORT_AUTOMATIZACAO = ?1 WHERE ID_LINHA_PRODUCAO = ?2)",
        {static_cast<double>(portas.torfresma), kLinhaTorfresma});
    c.exec(
        R"(UPDATE "ZAVRA_PCP.PARAMETRO_BALANCA" SET PORTA_IMPRESSORA_1 = 'socket://127.0.0.1:' || ?1)",
        {static_cast<double>(portas.impressora)});
}

// The demo plant in `arquivo`, with `preEtiquetas` pre-labels of today of
// product 12345 on the "Torfresma" line (kPrimeiraPreEtiqueta onward, copies
// of the line's first) for the boxes.
inline void criarPlanta(const QString &pasta, const QString &arquivo, Portas portas,
                        int preEtiquetas)
{
    {
        linhademo::Filho init(pasta, linhademo::programa("producao"),
                              {QStringLiteral("init-db"), arquivo, QStringLiteral("--demo")}, {},
                              QStringLiteral("-init"));
        if (!init.esperarFim(120000) || init.codigoSaida() != 0)
            falhar(QStringLiteral("producao init-db failed; see %1/producao-init.err").arg(pasta));
    }
    moverPortas(arquivo, portas);
    ConexaoPlanta c(arquivo);
    c.exec(R"(UPDATE "ZAVRA_PCP.ITEM_TABELA_PCP" SET QUANTIDADE_PRODUZIR = 100000000)");
    if (preEtiquetas > 0) {
        c.emMassa();
        c.exec(
            R"(WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1)
                  INSERT INTO "ZAVRA_PCP.PRE_ETIQUETA" (ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO,
                         SEQUENCIAL_PRODUTO, DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE)
                  SELECT ?2 + k, printf('PL%07d', ?2 + k), ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO,
                         DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE
                    FROM "ZAVRA_PCP.PRE_ETIQUETA", n WHERE ID_PRE_ETIQUETA = ?3)",
            {static_cast<double>(preEtiquetas), kPrimeiraPreEtiqueta, kLinhaTorfresma * 1000 + 1});
        c.fim();
    }
}

// A year of history strictly before today: `eventos` events of the lines
// (one in five a rejected box, the others a box in LOTE_ENTRADA), spread over
// the 365 days before today and over each day, of the demo's two products,
// each day's on an order of that day.
inline void criarHistorico(const QString &arquivo, int eventos)
{
    ConexaoPlanta c(arquivo);
    c.emMassa();
    c.exec("BEGIN");
    const auto n = static_cast<double>(eventos);
    const auto caixas = static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_LOTE_ENTRADA", eventos,
                                                     "ZAVRA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA"));
    const auto ids =
        static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_PRODUCAO_AUTOMATICA", eventos,
                                     "ZAVRA_PCP.PRODUCAO_AUTOMATICA", "ID_PRODUCAO_AUTOMATICA"));
    const auto numeros = static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_NUMERO_CAIXA", eventos));
    // k: the event; dia: 1 to 365 days before today; hora: its time of day.
    const std::string serie =
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1), "
        "e(k, dia, hora, linha, produto, ordem) AS (SELECT k, ?2 - 1 - k % 365, "
        "((k / 365) % 86400) / 86400.0, 1 + k % 4, 1 + (k / 4) % 2, "
        "1000000 + (k % 365) * 10 + 1 + k % 4 FROM n) ";
    c.exec(
        serie +
            R"(INSERT INTO "ZAVRA_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, NUMERO_CAIXA, SEQUENCIAL_PRODUTO,
                     PESO, QUANTIDADE, DATA_PRODUCAO, DATA_ETIQUETA, TARA_TOTAL, ID_TABELA_PCP,
                     ID_ITEM_TABELA_PCP, ID_LINHA_PRODUCAO, PRODUCAO, USUARIO_CRIACAO)
              SELECT ?3 + k, printf('%08d007', ?4 + k), produto, 20, 10, dia, dia + hora, 1, ordem,
                     ordem * 10 + produto, linha, 1, 'ZAVRA' FROM e WHERE k % 5 <> 0)",
        {n, hoje(), caixas, numeros});
    c.exec(
        serie +
            R"(INSERT INTO "ZAVRA_PCP.PRODUCAO_AUTOMATICA" (ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO,
                     ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, ID_TABELA_PCP, DATA_PRODUCAO, DATA_CRIACAO,
                     USUARIO_CRIACAO, STRING_PLC, MENSAGEM_ERRO)
              SELECT ?3 + k, linha, 900000000 + k, CASE WHEN k % 5 = 0 THEN NULL ELSE ?4 + k END, ordem,
                     dia, dia + hora, 'ZAVRA',
                     printf('0000%s%010dR1010%%21000g', CASE produto WHEN 1 THEN '12345' ELSE '23456' END,
                            900000000 + k),
                     CASE WHEN k % 5 = 0 THEN 'ERROR_0002: Não leitura de peso na balança'
                          ELSE 'Gerado Lote Entrada' END FROM e)",
        {n, hoje(), ids, caixas});
    c.exec("COMMIT");
    c.fim();
}

// A busy day: the pre-labels kPrimeiraPreEtiqueta + `livres` onward
// (`processadas` of them) recorded by the line today, as it leaves them: in
// separation lots of kCaixasPorLote boxes (all full but the last), each with
// its box in LOTE_ENTRADA and its event, spread over the day until now. The
// `livres` before them stay for the benchmark's boxes.
inline void encherDia(const QString &arquivo, int livres, int processadas)
{
    if (processadas <= 0)
        return;
    ConexaoPlanta c(arquivo);
    const double dia = hoje();
    const double agora = piso::agoraEmDias();
    const double ordem =
        c.numero(R"(SELECT ID_TABELA_PCP FROM "ZAVRA_PCP.TABELA_PCP" WHERE ID_LINHA_PRODUCAO = ?1
                                      ORDER BY DATA_PROGRAMACAO DESC, ID_TABELA_PCP DESC LIMIT 1)",
                 {kLinhaTorfresma});
    const double produto = c.numero(
        R"(SELECT SEQUENCIAL_PRODUTO FROM "ZAVRA_VEN.PRODUTO" WHERE CODIGO_PRODUTO = '12345')");
    const double item = c.numero(R"(SELECT ID_ITEM_TABELA_PCP FROM "ZAVRA_PCP.ITEM_TABELA_PCP"
                                     WHERE ID_TABELA_PCP = ?1 AND SEQUENCIAL_PRODUTO = ?2)",
                                 {ordem, produto});
    if (ordem == 0 || produto == 0 || item == 0)
        falhar(QStringLiteral("the demo plant has no order of product 12345 on line %1")
                   .arg(kLinhaTorfresma));
    const int lotes = (processadas + kCaixasPorLote - 1) / kCaixasPorLote;
    const auto n = static_cast<double>(processadas);
    c.emMassa();
    c.exec("BEGIN");
    const auto lote = static_cast<double>(reservar(
        c, "ZAVRA_PCP.SQ_LOTE_SEPARACAO", lotes, "ZAVRA_PCP.LOTE_SEPARACAO", "ID_LOTE_SEPARACAO"));
    const auto caixas = static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_LOTE_ENTRADA", processadas,
                                                     "ZAVRA_PCP.LOTE_ENTRADA", "ID_LOTE_ENTRADA"));
    const auto ids =
        static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_PRODUCAO_AUTOMATICA", processadas,
                                     "ZAVRA_PCP.PRODUCAO_AUTOMATICA", "ID_PRODUCAO_AUTOMATICA"));
    const auto numeros = static_cast<double>(reservar(c, "ZAVRA_PCP.SQ_NUMERO_CAIXA", processadas));
    const double primeira = kPrimeiraPreEtiqueta + livres;
    c.exec(R"(WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1)
              INSERT INTO "ZAVRA_PCP.LOTE_SEPARACAO" (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, DATA_LOTE,
                     SEQUENCIAL_PRODUTO, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, TOTAL_AMOSTRAS,
                     SITUACAO)
              SELECT ?2 + k, 1, ?3, ?4, k + 1, 1000, 20 * MIN(?5, ?6 - k * ?5), 0,
                     CASE WHEN ?6 - k * ?5 > ?5 THEN 'F' ELSE 'A' END FROM n)",
           {static_cast<double>(lotes), lote, dia, produto, kCaixasPorLote, n});
    // k: the k-th box of the day; quando: its time, between midnight and now.
    const std::string serie =
        "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < ?1 - 1), "
        "e(k, quando) AS (SELECT k, ?2 + (k + 1) * (?3 - ?2) / (?1 + 1) FROM n) ";
    c.exec(R"(UPDATE "ZAVRA_PCP.PRE_ETIQUETA"
                 SET PESO_LIQUIDO = 20, TARA = 1, PECAS = 10,
                     ID_LOTE_SEPARACAO = ?4 + (ID_PRE_ETIQUETA - ?5) / ?6,
                     DATA_CRIACAO = ?2 + (ID_PRE_ETIQUETA - ?5 + 1) * (?3 - ?2) / (?1 + 1),
                     SEQUENCIA_ETIQUETA = 1 + (ID_PRE_ETIQUETA - ?5) % ?6, AMOSTRA = 'N',
                     AMOSTRA_AUTOMATICA = NULL, ULTIMA_ETIQUETA_LOTE = 1, ID_TABELA_PCP = ?7
               WHERE ID_PRE_ETIQUETA BETWEEN ?5 AND ?5 + ?1 - 1)",
           {n, dia, agora, lote, primeira, kCaixasPorLote, ordem});
    c.exec(
        serie +
            R"(INSERT INTO "ZAVRA_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, NUMERO_CAIXA, DATA_PRODUCAO,
                     SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, TARA_TOTAL, PRODUCAO, DATA_ETIQUETA,
                     USUARIO_CRIACAO, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_LINHA_PRODUCAO)
              SELECT ?4 + k, printf('%08d007', ?5 + k), ?2, ?6, 20, 10, 1, 1, quando, 'ZAVRA', ?7, ?8, ?9
                FROM e)",
        {n, dia, agora, caixas, numeros, produto, ordem, item, kLinhaTorfresma});
    c.exec(
        serie +
            R"(INSERT INTO "ZAVRA_PCP.PRODUCAO_AUTOMATICA" (ID_PRODUCAO_AUTOMATICA, ID_LINHA_PRODUCAO,
                     ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, DATA_PRODUCAO, DATA_CRIACAO, USUARIO_CRIACAO,
                     STRING_PLC, MENSAGEM_ERRO, ID_TABELA_PCP)
              SELECT ?4 + k, ?5, ?6 + k, ?7 + k, ?2, quando, 'ZAVRA',
                     printf('000012345%010dR1010%%21000g', ?6 + k), 'Gerado Lote Entrada', ?8 FROM e)",
        {n, dia, agora, ids, kLinhaTorfresma, primeira, caixas, ordem});
    c.exec("COMMIT");
    c.fim();
}
inline void copiar(const QString &de, const QString &para)
{
    QFile::remove(para);
    if (!QFile::copy(de, para))
        falhar(QStringLiteral("cannot copy ") + de);
}

} // namespace bancada
