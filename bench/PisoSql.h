#pragma once

// The floor of a box: the statements the line ran for it (RegistroRastro),
// replayed through the SQLite C API alone on a copy of the database as it was
// before the line started. Each distinct statement text is prepared once,
// before the boxes, with sqlite3_prepare_v3; a box binds the line's values,
// steps and resets. The line's start (window 0) is replayed first, untimed,
// so that its PRAGMAs (WAL, synchronous) and temporary tables are the
// floor's too; the connection settings the line makes through the C API
// rather than SQL (busy timeout, double-quoted strings off) are copied here.
// The functions the statements call are FuncoesPiso's.
//
// Two ways: the line's own transactions (its BEGIN, COMMIT, SAVEPOINT and
// RELEASE where it ran them), or one transaction a box: its BEGIN and COMMIT
// left out and the whole box between one BEGIN IMMEDIATE and one COMMIT, the
// floor of a line that makes one durable commit a box. Commits are counted
// with a commit hook, syncs by the VFS the connections open with.

#include "FuncoesPiso.h"
#include "RegistroRastro.h"
#include "VfsContaSync.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace piso {

struct MedidaPiso {
    double ms = 0;
    double cpuMs = 0;
    long commits = 0;
    long syncs = 0;
};

class PisoSql {
public:
    enum class Transacoes { DaLinha, UmaPorCaixa };

    // `verificar`: after binding, each statement's text with its values must
    // be the line's (sqlite3_expanded_sql), and its step must end as the
    // line's did; slower, for a pass that is not timed.
    PisoSql(const std::string &arquivo, const std::vector<Janela> &janelas, VfsContaSync &vfs,
            Transacoes transacoes, bool verificar = false)
        : m_janelas(janelas), m_vfs(vfs), m_verificar(verificar)
    {
        // Connections the boxes used; the others (a read-only look at the
        // file before the line opened it) are left out.
        for (size_t j = 1; j < janelas.size(); ++j)
            for (const Comando *c : janelas[j].comandos)
                if (!m_conexoes.count(c->conexao))
                    m_conexoes.emplace(c->conexao,
                                       std::make_unique<Conexao>(arquivo, vfs.nome(), m_commits));
        if (!janelas.empty())
            for (const Comando *c : janelas[0].comandos)
                if (const auto it = m_conexoes.find(c->conexao); it != m_conexoes.end())
                    rodarUmaVez(it->second->db, *c);
        m_passos.resize(janelas.size());
        m_umaTransacao.resize(janelas.size(), false);
        for (size_t j = 1; j < janelas.size(); ++j) {
            m_umaTransacao[j] = transacoes == Transacoes::UmaPorCaixa &&
                                !janelas[j].comandos.empty() && !temRollback(janelas[j]);
            for (const Comando *c : janelas[j].comandos)
                if (!(m_umaTransacao[j] && controleDeTransacao(*c)))
                    m_passos[j].push_back({statement(*c), c});
        }
        for (auto &[id, conexao] : m_conexoes) {
            conexao->begin = preparar(conexao->db, "BEGIN IMMEDIATE");
            conexao->commit = preparar(conexao->db, "COMMIT");
        }
    }
    ~PisoSql()
    {
        for (auto &[chave, st] : m_statements)
            sqlite3_finalize(st);
    }
    PisoSql(const PisoSql &) = delete;
    PisoSql &operator=(const PisoSql &) = delete;

    // Box i (1-based): its wall and CPU time (this thread), commits and syncs.
    MedidaPiso caixa(size_t i)
    {
        const Janela &j = m_janelas.at(i);
        const long commits = m_commits;
        const long syncs = m_vfs.contagem().total();
        Conexao *umaConexao =
            m_umaTransacao.at(i) ? m_conexoes.at(j.comandos.front()->conexao).get() : nullptr;
        const double cpu0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        if (umaConexao)
            passo(umaConexao->begin, nullptr);
        for (const auto &[st, c] : m_passos[i])
            passo(st, c);
        if (umaConexao)
            passo(umaConexao->commit, nullptr);
        MedidaPiso m;
        m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                   .count();
        m.cpuMs = cpuMs() - cpu0;
        m.commits = m_commits - commits;
        m.syncs = m_vfs.contagem().total() - syncs;
        return m;
    }

    // Statements whose step ended otherwise than the line's, and (verifying)
    // whose text with values differed; the first of them.
    long erros() const { return m_erros; }
    long divergencias() const { return m_divergencias; }
    const std::string &primeiroErro() const { return m_primeiroErro; }

    // The first connection's journal mode and synchronous level.
    std::string duravel()
    {
        if (m_conexoes.empty())
            return {};
        sqlite3 *db = m_conexoes.begin()->second->db;
        return "journal_mode " + consulta(db, "PRAGMA journal_mode") + ", synchronous " +
               consulta(db, "PRAGMA synchronous");
    }

private:
    struct Conexao {
        Conexao(const std::string &arquivo, const char *vfs, long &commits)
        {
            if (sqlite3_open_v2(arquivo.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                vfs) != SQLITE_OK)
                throw std::runtime_error("cannot open " + arquivo);
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, 5000);
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
            sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
            sqlite3_commit_hook(
                db,
                [](void *p) {
                    ++*static_cast<long *>(p);
                    return 0;
                },
                &commits);
            funcoes = std::make_unique<Funcoes>(db);
        }
        ~Conexao()
        {
            sqlite3_finalize(begin);
            sqlite3_finalize(commit);
            funcoes.reset();
            sqlite3_close_v2(db);
        }
        Conexao(const Conexao &) = delete;
        Conexao &operator=(const Conexao &) = delete;

        sqlite3 *db = nullptr;
        std::unique_ptr<Funcoes> funcoes;
        sqlite3_stmt *begin = nullptr;
        sqlite3_stmt *commit = nullptr;
    };

    static double cpuMs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

    // What a box made one transaction leaves out: its own BEGIN and COMMIT,
    // and the changes of the synchronous level around a commit of its own
    // (SQLite refuses them inside a transaction, and the box's one commit
    // is synced anyway). A box with a ROLLBACK keeps its transactions (the
    // ROLLBACK would end the box's one).
    static bool controleDeTransacao(const Comando &c)
    {
        const std::string p = RegistroRastro::primeiraPalavra(c.sql);
        if (p == "PRAGMA")
            return c.sql.find("synchronous") != std::string::npos;
        return p == "BEGIN" || p == "COMMIT" || p == "END";
    }
    static bool temRollback(const Janela &j)
    {
        for (const Comando *c : j.comandos)
            if (RegistroRastro::primeiraPalavra(c->sql) == "ROLLBACK")
                return true;
        return false;
    }

    sqlite3_stmt *preparar(sqlite3 *db, const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            erro(db, sql);
        return st;
    }

    // The statement of this text on its connection, prepared the first time.
    sqlite3_stmt *statement(const Comando &c)
    {
        sqlite3_stmt *&st = m_statements[{c.conexao, c.sql}];
        if (!st)
            st = preparar(m_conexoes.at(c.conexao)->db, c.sql);
        return st;
    }

    static void ligar(sqlite3_stmt *st, const std::vector<Valor> &valores)
    {
        int i = 0;
        for (const Valor &v : valores) {
            ++i;
            switch (v.tipo) {
            case 'i':
                sqlite3_bind_int64(st, i, v.inteiro);
                break;
            case 'f':
                sqlite3_bind_double(st, i, v.real);
                break;
            case 't':
                sqlite3_bind_text(st, i, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                  SQLITE_STATIC);
                break;
            case 'b':
                sqlite3_bind_blob(st, i, v.bytes.data(), static_cast<int>(v.bytes.size()),
                                  SQLITE_STATIC);
                break;
            case 'z':
                sqlite3_bind_zeroblob(st, i, static_cast<int>(v.inteiro));
                break;
            default:
                sqlite3_bind_null(st, i);
                break;
            }
        }
    }

    // Binds the line's values (`c`; none for the floor's own BEGIN and
    // COMMIT), steps to the end and resets.
    void passo(sqlite3_stmt *st, const Comando *c)
    {
        if (!st)
            return;
        if (c) {
            ligar(st, c->valores);
            if (m_verificar) {
                char *texto = sqlite3_expanded_sql(st);
                if (!texto || c->expandido != texto) {
                    if (m_divergencias++ == 0 && m_primeiroErro.empty())
                        m_primeiroErro = "values differ: " + c->expandido;
                }
                sqlite3_free(texto);
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        // Where the line's step ended is known, the floor's must end there
        // too (a rejected box's failing statement fails here as well).
        const bool falhou = c && c->rc >= 0 ? (c->rc & 0xff) != (rc & 0xff) : rc != SQLITE_DONE;
        if (falhou)
            erro(sqlite3_db_handle(st), c ? c->sql : std::string("BEGIN/COMMIT"));
        sqlite3_reset(st);
    }

    void rodarUmaVez(sqlite3 *db, const Comando &c)
    {
        sqlite3_stmt *st = preparar(db, c.sql);
        passo(st, &c);
        sqlite3_finalize(st);
    }

    void erro(sqlite3 *db, const std::string &sql)
    {
        if (m_erros++ == 0)
            m_primeiroErro = std::string(sqlite3_errmsg(db)) + " in: " + sql.substr(0, 200);
    }

    static std::string consulta(sqlite3 *db, const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        std::string r;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            r = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return r;
    }

    const std::vector<Janela> &m_janelas;
    VfsContaSync &m_vfs;
    bool m_verificar;
    long m_commits = 0;
    long m_erros = 0;
    long m_divergencias = 0;
    std::string m_primeiroErro;
    std::map<int, std::unique_ptr<Conexao>> m_conexoes;
    std::map<std::pair<int, std::string>, sqlite3_stmt *> m_statements;
    std::vector<bool> m_umaTransacao;
    // Each box's statements, prepared, with the line's values.
    std::vector<std::vector<std::pair<sqlite3_stmt *, const Comando *>>> m_passos;
};

} // namespace piso
