// The whole box cycle of a "Torfresma" line: `producao run-line` as a child
// process, boxes sent over loopback TCP by this program one after another
// (checks, recording, label delivered to zpl_printer_sim, reply), latency from
// the box sent to the reply received.
//
// The floor is the bare SQL work of the same boxes: the line is run once more
// in this process with SQLite's statement trace on, the statements each box
// ran (top level only, values expanded) are kept, and replayed on a copy of
// the database as it was before the first box, prepared beforehand and timed
// stepping only. Targets: p50 of the line at most twice the floor's, p99 of
// the line at most 20 ms.
//
// Then the same run on a database with 1 000 000 past events and boxes, the
// console's grid (MainTable, the day of the line) reopened after every box:
// per box at most 1.2 times the cost on the fresh database.
//
// Usage: LineCycleBench [boxes] [history rows]   (default 500, 1000000)

#include "ControladorTorfresma.h"
#include "LinhaDemo.h"

#include "console/ConsoleSemTela.h"
#include "console/ConsoleStatements.h"
#include "console/ModeloMainTable.h"
#include "base/ExceptionGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "worker/EtapasPlanta.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace {

using namespace linhademo;
using Relogio = std::chrono::steady_clock;

double msDesde(Relogio::time_point inicio)
{
    return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
}

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double media(const std::vector<double> &v)
{
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

struct Medidas {
    std::vector<double> latencia;
    std::vector<double> grade;
    int falhas = 0;
    QByteArray primeiraFalha;
};

// Boxes against `producao run-line` on `arquivo`; the grid reopened after
// each when `comGrade`.
Medidas rodarLinha(const QString &pasta, const QString &arquivo, int caixas, bool comGrade)
{
    Medidas m;
    Filho linha(pasta, programa("producao"),
                {QStringLiteral("run-line"), QStringLiteral("--db"), arquivo,
                 QStringLiteral("--line"), QString::number(kLinhaTorfresma)});
    auto engine = plantdb::open(arquivo);
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(engine.get());
    db::Query mainTable;
    mainTable.setSql(ConsoleStatements::MainTable());
    ModeloMainTable grade(mainTable);
    const core::DateTime hoje(std::floor(engine->sysdate().days()));

    ControladorTorfresma c(kPortaTorfresma);
    QByteArray resposta;
    for (int i = 0; i < caixas; ++i) {
        m.latencia.push_back(c.caixa(caixa(2101 + i), resposta));
        if (!resposta.startsWith("200")) {
            if (m.falhas++ == 0)
                m.primeiraFalha = resposta;
        }
        if (comGrade) {
            const auto inicio = Relogio::now();
            grade.abrir(hoje, kLinhaTorfresma);
            m.grade.push_back(msDesde(inicio));
        }
    }
    return m;
}

// SQLite statements run at the top level (not from a trigger or another
// statement), with their values, per window.
class Gravador {
public:
    explicit Gravador(sqlite3 *db) : m_db(db)
    {
        m_janelas.emplace_back();
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &Gravador::trace, this);
    }
    ~Gravador() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    Gravador(const Gravador &) = delete;
    Gravador &operator=(const Gravador &) = delete;

    void novaJanela()
    {
        std::lock_guard lock(m_mutex);
        m_janelas.emplace_back();
    }
    std::vector<std::vector<QByteArray>> janelas()
    {
        std::lock_guard lock(m_mutex);
        return m_janelas;
    }

private:
    static int trace(unsigned tipo, void *contexto, void *p, void *x)
    {
        auto *self = static_cast<Gravador *>(contexto);
        auto *stmt = static_cast<sqlite3_stmt *>(p);
        std::lock_guard lock(self->m_mutex);
        if (tipo == SQLITE_TRACE_STMT) {
            if (static_cast<const char *>(x)[0] == '-' || !self->m_rodando.empty()) {
                self->m_rodando.insert(stmt);
                return 0;
            }
            self->m_rodando.insert(stmt);
            char *texto = sqlite3_expanded_sql(stmt);
            if (texto) {
                self->m_janelas.back().emplace_back(texto);
                sqlite3_free(texto);
            }
        } else if (tipo == SQLITE_TRACE_PROFILE) {
            self->m_rodando.erase(stmt);
        }
        return 0;
    }

    sqlite3 *m_db;
    std::mutex m_mutex;
    std::unordered_set<sqlite3_stmt *> m_rodando;
    std::vector<std::vector<QByteArray>> m_janelas;
};

// The line in this process with the trace on; window 0 is the start, window
// i the time from box i sent to box i + 1 sent.
std::vector<std::vector<QByteArray>> gravarSql(const QString &arquivo, int caixas)
{
    qputenv("ClientName", "DEMO");
    auto engine = plantdb::open(arquivo);
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(engine.get());
    Gravador gravador(engine->handle());
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral(
            "BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
        q.execSql();
    }
    QBuffer saida;
    QBuffer diagnostico;
    saida.open(QIODevice::WriteOnly);
    diagnostico.open(QIODevice::WriteOnly);
    ConsoleSemTela::Opcoes opcoes;
    opcoes.linha = kLinhaTorfresma;
    ConsoleSemTela console(opcoes, saida, diagnostico);
    console.possuirEtapas(std::make_unique<EtapasPlanta>(console));
    QObject::connect(&console, &ConsoleSemTela::encerrado, &console,
                     [](int) { QCoreApplication::exit(0); });
    console.iniciar();
    int falhas = 0;
    std::thread cliente([&] {
        ControladorTorfresma c(kPortaTorfresma);
        QByteArray resposta;
        for (int i = 0; i < caixas; ++i) {
            gravador.novaJanela();
            c.caixa(caixa(2101 + i), resposta);
            if (!resposta.startsWith("200"))
                ++falhas;
        }
        QThread::msleep(200);
        gravador.novaJanela();
        QMetaObject::invokeMethod(&console, [&console] { runGuarded([&] { console.parar(); }); });
    });
    QCoreApplication::exec();
    cliente.join();
    if (falhas > 0)
        std::printf("capture run: %d boxes not recorded\n", falhas);
    return gravador.janelas();
}

// Replays the windows 1..caixas on `arquivo` (window 0 first, untimed); ms
// of stepping per box.
std::vector<double> reproduzirSql(const QString &arquivo,
                                  const std::vector<std::vector<QByteArray>> &janelas, int caixas,
                                  int &erros)
{
    auto engine = plantdb::open(arquivo);
    sqlite3 *h = engine->handle();
    std::vector<double> tempos;
    for (int j = 0; j <= caixas && j < static_cast<int>(janelas.size()); ++j) {
        std::vector<sqlite3_stmt *> stmts;
        for (const QByteArray &sql : janelas[static_cast<size_t>(j)]) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(h, sql.constData(), static_cast<int>(sql.size()), &s,
                                   nullptr) != SQLITE_OK) {
                ++erros;
                continue;
            }
            stmts.push_back(s);
        }
        const auto inicio = Relogio::now();
        for (sqlite3_stmt *s : stmts) {
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            }
            if (rc != SQLITE_DONE)
                ++erros;
            sqlite3_reset(s);
        }
        const double ms = msDesde(inicio);
        for (sqlite3_stmt *s : stmts)
            sqlite3_finalize(s);
        if (j > 0)
            tempos.push_back(ms);
    }
    return tempos;
}

void copiar(const QString &de, const QString &para)
{
    if (!QFile::copy(de, para))
        falhar(QStringLiteral("cannot copy ") + de);
}

void linhaDeFigura(const char *nome, const std::vector<double> &v)
{
    std::printf("  %-36s p50 %6.2f ms  p99 %6.2f ms  mean %6.2f ms\n", nome, percentil(v, 0.5),
                percentil(v, 0.99), media(v));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int caixas = argc > 1 ? std::atoi(argv[1]) : 500;
    const int historico = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    QTemporaryDir pasta;
    if (!pasta.isValid() || caixas < 1)
        falhar(QStringLiteral("usage: LineCycleBench [boxes] [history rows]"));
    const QString p = pasta.path();
    const QString semente = p + QStringLiteral("/seed.db");
    criarPlanta(semente, caixas);
    copiar(semente, p + QStringLiteral("/line.db"));
    copiar(semente, p + QStringLiteral("/capture.db"));
    copiar(semente, p + QStringLiteral("/replay.db"));
    copiar(semente, p + QStringLiteral("/history.db"));
    {
        const auto inicio = Relogio::now();
        criarHistorico(p + QStringLiteral("/history.db"), historico);
        std::printf("history of %d rows in each table written in %.1f s\n", historico,
                    msDesde(inicio) / 1000);
    }

    Filho impressora(p, programa("zpl_printer_sim"),
                     {QStringLiteral("--port"), QString::number(kPortaImpressora),
                      QStringLiteral("--dir"), p});
    QThread::msleep(300);

    const Medidas vazio = rodarLinha(p, p + QStringLiteral("/line.db"), caixas, true);
    const Medidas cheio = rodarLinha(p, p + QStringLiteral("/history.db"), caixas, true);
    const auto janelas = gravarSql(p + QStringLiteral("/capture.db"), caixas);
    int erros = 0;
    const std::vector<double> piso =
        reproduzirSql(p + QStringLiteral("/replay.db"), janelas, caixas, erros);
    size_t comandos = 0;
    for (size_t j = 1; j < janelas.size(); ++j)
        comandos += janelas[j].size();

    std::printf("%d boxes, box sent to reply received:\n", caixas);
    linhaDeFigura("line, fresh database", vazio.latencia);
    linhaDeFigura("bare SQL of the same boxes", piso);
    std::printf("  (%zu statements per box, %d failed on replay)\n",
                comandos / static_cast<size_t>(caixas), erros);
    std::printf("  line / bare SQL: p50 %.2f x, mean %.2f x (target <= 2); p99 %.2f ms (target <= "
                "20 ms)\n",
                percentil(vazio.latencia, 0.5) / percentil(piso, 0.5),
                media(vazio.latencia) / media(piso), percentil(vazio.latencia, 0.99));
    linhaDeFigura("grid reopened, fresh database", vazio.grade);
    std::printf("  with %d rows of history in each table:\n", historico);
    linhaDeFigura("line, with history", cheio.latencia);
    linhaDeFigura("grid reopened, with history", cheio.grade);
    std::vector<double> totalVazio;
    std::vector<double> totalCheio;
    for (size_t i = 0; i < vazio.latencia.size(); ++i)
        totalVazio.push_back(vazio.latencia[i] + vazio.grade[i]);
    for (size_t i = 0; i < cheio.latencia.size(); ++i)
        totalCheio.push_back(cheio.latencia[i] + cheio.grade[i]);
    std::printf("  per box with the grid, history / fresh: p50 %.2f x, mean %.2f x (target <= "
                "1.2)\n",
                percentil(totalCheio, 0.5) / percentil(totalVazio, 0.5),
                media(totalCheio) / media(totalVazio));
    for (const Medidas *m : {&vazio, &cheio})
        if (m->falhas > 0)
            std::printf("  %d boxes not recorded, first reply: %s\n", m->falhas,
                        m->primeiraFalha.constData());
    return 0;
}
