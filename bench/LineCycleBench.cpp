// The box cycle of a "Torfresma" line, measured from outside: `producao
// run-line` as a child process on a demo plant (`producao init-db --demo`),
// boxes sent over loopback TCP by this program, each once the reply to the
// one before is in, labels taken by zpl_printer_sim. Latency from the box
// sent to the reply received; the CPU time of the line's process from
// /proc/<pid>/stat.
//
// Default: the line against its floor. The line runs once with
// rastro_sqlite preloaded, which writes down every statement it asks of
// SQLite with its values, every commit and every fsync/fdatasync; then the
// same boxes go to a fresh copy of the plant, interleaved in batches with two
// floors that replay the captured statements through the SQLite C API alone
// (PisoSql: prepared once, bound, stepped): one with the line's own
// transactions, one with each box in a single durable commit. Both floors
// have no code of the module in their path.
//
// --history: an empty plant against one with a year of history before
// today; --day: a day of 100 000 pre-labels against a day of 500; both with
// two lines at once, fed in alternate batches, so that the machine's noise
// falls on both alike. --shift: a shift of boxes in a row, the database's
// checkpoints included.
//
// Usage: LineCycleBench [--boxes N] [--ports FIRST]
//        LineCycleBench --history [--boxes N] [--rows R]
//        LineCycleBench --day [--boxes N] [--day-size D] [--small-day S]
//        LineCycleBench --shift [--boxes N]
// (default 500 boxes, 1 000 000 events, days of 100 000 and 500 pre-labels,
// 30 000 boxes a shift; ports 19300-19303).

#include "LinhaEmTeste.h"
#include "Percentis.h"
#include "PisoSql.h"
#include "PlantaBench.h"
#include "RegistroRastro.h"
#include "VfsContaSync.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace bancada;
using linhademo::Filho;

// Boxes each side sends before the measured ones (the line prepares its
// statements on first use; the floors have all theirs prepared).
constexpr int kAquecimento = 10;
// Boxes a side gets before the other's turn.
constexpr int kLote = 25;

struct Opcoes {
    enum class Modo { Piso, Historico, Dia, Turno } modo = Modo::Piso;
    int caixas = -1;
    int linhasHistorico = 1'000'000;
    int dia = 100'000;
    int diaPequeno = 500;
    int portas = 19300;
};

struct Figuras {
    std::vector<double> ms;
    double cpuMsPorCaixa = 0;
    double commitsPorCaixa = 0;
    double syncsPorCaixa = 0;
};

void linhaDeFigura(const char *nome, const Figuras &f)
{
    std::printf("  %-34s %7.2f %7.2f %7.2f %8.2f %8.2f %7.2f\n", nome, percentil(f.ms, 0.5),
                percentil(f.ms, 0.99), media(f.ms), f.cpuMsPorCaixa, f.commitsPorCaixa,
                f.syncsPorCaixa);
}

void cabecalho()
{
    std::printf("  %-34s %7s %7s %7s %8s %8s %7s\n", "", "p50 ms", "p99 ms", "mean", "CPU ms",
                "commits", "syncs");
}

void falhasDe(const char *nome, const Medidas &m)
{
    if (m.falhas > 0)
        std::printf("  %s: %d boxes not recorded, first: %s\n", nome, m.falhas,
                    m.primeiraFalha.constData());
}

// ---- the line against its floor ----

int contra(const QString &p, const Opcoes &o)
{
    const int n = o.caixas > 0 ? o.caixas : 500;
    const int total = kAquecimento + n;
    const Portas portas{o.portas, o.portas + 2};
    const QString semente = p + QStringLiteral("/seed.db");
    criarPlanta(p, semente, portas, total);
    for (const char *copia : {"capture", "line", "check", "floor-tx", "floor-one"})
        copiar(semente, p + QLatin1Char('/') + QLatin1String(copia) + QStringLiteral(".db"));
    Impressora impressora(p, portas.impressora);
    const std::vector<QByteArray> todas = caixas(0, total);

    // The line with its SQL written down.
    const QString arquivoRastro = p + QStringLiteral("/capture.txt");
    Medidas captura;
    int64_t fimCaptura = 0;
    {
        LinhaEmTeste linha(p, p + QStringLiteral("/capture.db"), portas.torfresma,
                           QStringLiteral("capture"),
                           {{QStringLiteral("LD_PRELOAD"), QStringLiteral(RASTRO_SQLITE)},
                            {QStringLiteral("RASTRO_SQLITE_ARQUIVO"), arquivoRastro}});
        linha.enviar(todas, captura);
        // What the line does after the last reply (its label, its events)
        // belongs to that box; its stop, to none.
        QThread::msleep(500);
        fimCaptura = agoraNs();
        linha.parar();
    }
    falhasDe("capture run", captura);
    const piso::RegistroRastro rastro(arquivoRastro.toStdString());
    const std::vector<piso::Janela> janelas = rastro.janelas(captura.envios, fimCaptura);

    piso::VfsContaSync vfs;
    long erros = 0;
    long divergencias = 0;
    std::string primeiroErro;
    {
        piso::PisoSql verificacao((p + QStringLiteral("/check.db")).toStdString(), janelas, vfs,
                                  piso::PisoSql::Transacoes::DaLinha, true);
        for (size_t i = 1; i < janelas.size(); ++i)
            verificacao.caixa(i);
        erros = verificacao.erros();
        divergencias = verificacao.divergencias();
        primeiroErro = verificacao.primeiroErro();
    }

    piso::PisoSql pisoTx((p + QStringLiteral("/floor-tx.db")).toStdString(), janelas, vfs,
                         piso::PisoSql::Transacoes::DaLinha);
    piso::PisoSql pisoUm((p + QStringLiteral("/floor-one.db")).toStdString(), janelas, vfs,
                         piso::PisoSql::Transacoes::UmaPorCaixa);
    LinhaEmTeste linha(p, p + QStringLiteral("/line.db"), portas.torfresma, QStringLiteral("line"));
    Medidas aquecimento;
    linha.enviar(caixas(0, kAquecimento), aquecimento);
    for (size_t i = 1; i <= kAquecimento; ++i) {
        pisoTx.caixa(i);
        pisoUm.caixa(i);
    }
    Medidas medidas;
    Figuras fLinha;
    Figuras fTx;
    Figuras fUm;
    const double cpuInicio = linha.cpu();
    for (int primeira = kAquecimento; primeira < total; primeira += kLote) {
        const int k = std::min(kLote, total - primeira);
        linha.enviar(caixas(primeira, k), medidas);
        for (int i = primeira + 1; i <= primeira + k; ++i)
            for (auto [alvo, f] : {std::pair{&pisoTx, &fTx}, std::pair{&pisoUm, &fUm}}) {
                const piso::MedidaPiso m = alvo->caixa(static_cast<size_t>(i));
                f->ms.push_back(m.ms);
                f->cpuMsPorCaixa += m.cpuMs / n;
                f->commitsPorCaixa += static_cast<double>(m.commits) / n;
                f->syncsPorCaixa += static_cast<double>(m.syncs) / n;
            }
    }
    QThread::msleep(500);
    fLinha.ms = medidas.latencias;
    fLinha.cpuMsPorCaixa = (linha.cpu() - cpuInicio) * 1000 / n;

    // The line's own commits and syncs, SQL time and statements, from the
    // capture (the boxes measured: after the warm-up).
    double comandos = 0;
    double aninhados = 0;
    double syncsWal = 0;
    double syncsBanco = 0;
    double syncsOutros = 0;
    std::vector<double> sqlMs;
    std::vector<double> commitMs;
    for (size_t i = kAquecimento + 1; i < janelas.size(); ++i) {
        const piso::Janela &j = janelas[i];
        comandos += static_cast<double>(j.comandos.size()) / n;
        aninhados += static_cast<double>(j.aninhados) / n;
        fLinha.commitsPorCaixa += static_cast<double>(j.commits) / n;
        syncsWal += static_cast<double>(j.syncsWal) / n;
        syncsBanco += static_cast<double>(j.syncsBanco) / n;
        syncsOutros += static_cast<double>(j.syncsOutros) / n;
        sqlMs.push_back(j.sqlMs);
        commitMs.push_back(j.commitMs);
    }
    fLinha.syncsPorCaixa = syncsWal + syncsBanco + syncsOutros;

    std::printf("LineCycleBench: %d boxes (after %d of warm-up), line and floors in alternate "
                "batches of %d\n",
                n, kAquecimento, kLote);
    std::printf(
        "the line's SQL, captured: %.1f top-level statements a box (%.1f more nested: triggers, "
        "functions' own SQL); a box's commits %.2f, syncs %.2f (log %.2f, database %.2f, other "
        "%.2f)\n",
        comandos, aninhados, fLinha.commitsPorCaixa, fLinha.syncsPorCaixa, syncsWal, syncsBanco,
        syncsOutros);
    std::printf(
        "  time in top-level statements (capture run): p50 %.2f ms a box, of which in the commits "
        "%.2f ms\n",
        percentil(sqlMs, 0.5), percentil(commitMs, 0.5));
    std::printf(
        "replay check: %ld statements ended otherwise than the line's, %ld bound otherwise%s%s\n",
        erros, divergencias, primeiroErro.empty() ? "" : "; first: ", primeiroErro.c_str());
    std::printf("floors: %s; their errors %ld and %ld%s%s\n", pisoTx.duravel().c_str(),
                pisoTx.erros(), pisoUm.erros(),
                pisoUm.primeiroErro().empty() ? "" : "; first: ", pisoUm.primeiroErro().c_str());
    cabecalho();
    linhaDeFigura("line (producao run-line)", fLinha);
    linhaDeFigura("floor, the line's transactions", fTx);
    linhaDeFigura("floor, one commit a box", fUm);
    const double p50Um = percentil(fUm.ms, 0.5);
    std::printf(
        "  line / one-commit floor: p50 %.2f x, CPU a box %.2f x; line p99 / floor p50 %.1f x\n",
        percentil(fLinha.ms, 0.5) / p50Um, fLinha.cpuMsPorCaixa / fUm.cpuMsPorCaixa,
        percentil(fLinha.ms, 0.99) / p50Um);
    std::printf("  line / floor with its transactions: p50 %.2f x, CPU a box %.2f x\n",
                percentil(fLinha.ms, 0.5) / percentil(fTx.ms, 0.5),
                fLinha.cpuMsPorCaixa / fTx.cpuMsPorCaixa);
    falhasDe("line", medidas);
    return medidas.falhas + captura.falhas > 0 || erros + divergencias > 0 ? 1 : 0;
}

// ---- two plants, alternate batches ----

struct Lado {
    const char *nome;
    QString arquivo;
    int porta;
};

int comparar(const QString &p, const Lado &a, const Lado &b, int n, int portaImpressora)
{
    Impressora impressora(p, portaImpressora);
    LinhaEmTeste linhaA(p, a.arquivo, a.porta, QStringLiteral("a"));
    LinhaEmTeste linhaB(p, b.arquivo, b.porta, QStringLiteral("b"));
    Medidas aquecimento;
    linhaA.enviar(caixas(0, kAquecimento), aquecimento);
    linhaB.enviar(caixas(0, kAquecimento), aquecimento);
    Medidas ma;
    Medidas mb;
    double cpuA = 0;
    double cpuB = 0;
    int vez = 0;
    for (int primeira = kAquecimento; primeira < kAquecimento + n; primeira += kLote, ++vez) {
        const int k = std::min(kLote, kAquecimento + n - primeira);
        // Each goes first every other round.
        for (int lado = 0; lado < 2; ++lado) {
            const bool deA = (lado == 0) == (vez % 2 == 0);
            LinhaEmTeste &l = deA ? linhaA : linhaB;
            const double c0 = l.cpu();
            l.enviar(caixas(primeira, k), deA ? ma : mb);
            // The work after the last reply (label, events) is the batch's.
            QThread::msleep(100);
            (deA ? cpuA : cpuB) += l.cpu() - c0;
        }
    }
    std::printf("  %-34s %7s %7s %7s %8s\n", "", "p50 ms", "p99 ms", "mean", "CPU ms");
    for (const auto &[nome, m, cpu] :
         {std::tuple{a.nome, &ma, cpuA}, std::tuple{b.nome, &mb, cpuB}})
        std::printf("  %-34s %7.2f %7.2f %7.2f %8.2f\n", nome, percentil(m->latencias, 0.5),
                    percentil(m->latencias, 0.99), media(m->latencias), cpu * 1000 / n);
    std::printf("  %s / %s: p50 %.2f x, mean %.2f x, CPU a box %.2f x\n", a.nome, b.nome,
                percentil(ma.latencias, 0.5) / percentil(mb.latencias, 0.5),
                media(ma.latencias) / media(mb.latencias), cpuA / cpuB);
    falhasDe(a.nome, ma);
    falhasDe(b.nome, mb);
    return ma.falhas + mb.falhas > 0 ? 1 : 0;
}

int historico(const QString &p, const Opcoes &o)
{
    const int n = o.caixas > 0 ? o.caixas : 500;
    const Lado vazio{"empty plant", p + QStringLiteral("/empty.db"), o.portas + 2};
    const Lado cheio{"a year of history", p + QStringLiteral("/history.db"), o.portas + 3};
    criarPlanta(p, vazio.arquivo, {o.portas, vazio.porta}, kAquecimento + n);
    copiar(vazio.arquivo, cheio.arquivo);
    moverPortas(cheio.arquivo, {o.portas, cheio.porta});
    const auto inicio = std::chrono::steady_clock::now();
    criarHistorico(cheio.arquivo, o.linhasHistorico);
    std::printf("LineCycleBench --history: %d events before today (and their boxes) written in "
                "%.1f s; %d boxes "
                "a plant after %d of warm-up, alternate batches of %d\n",
                o.linhasHistorico,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count(), n,
                kAquecimento, kLote);
    return comparar(p, cheio, vazio, n, o.portas);
}

int dia(const QString &p, const Opcoes &o)
{
    const int n = o.caixas > 0 ? o.caixas : 250;
    if (kAquecimento + n >= o.diaPequeno)
        falhar(QStringLiteral("--boxes must leave pre-labels of the small day recorded"));
    const Lado grande{"day of many pre-labels", p + QStringLiteral("/day-big.db"), o.portas + 2};
    const Lado pequeno{"day of few pre-labels", p + QStringLiteral("/day-small.db"), o.portas + 3};
    criarPlanta(p, grande.arquivo, {o.portas, grande.porta}, o.dia);
    encherDia(grande.arquivo, kAquecimento + n, o.dia - kAquecimento - n);
    criarPlanta(p, pequeno.arquivo, {o.portas, pequeno.porta}, o.diaPequeno);
    encherDia(pequeno.arquivo, kAquecimento + n, o.diaPequeno - kAquecimento - n);
    std::printf(
        "LineCycleBench --day: days of %d and %d pre-labels of today, all but the %d the boxes "
        "take "
        "already in separation lots with their boxes recorded; %d boxes a plant after %d of "
        "warm-up, alternate batches of %d\n",
        o.dia, o.diaPequeno, kAquecimento + n, n, kAquecimento, kLote);
    return comparar(p, grande, pequeno, n, o.portas);
}

// ---- a shift ----

// When the database file was last written: in WAL mode only a checkpoint
// writes it.
int64_t escritaDoBanco(const QString &arquivo)
{
    struct stat s {};
    if (::stat(arquivo.toUtf8().constData(), &s) != 0)
        return 0;
    return static_cast<int64_t>(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec;
}

int turno(const QString &p, const Opcoes &o)
{
    const int n = o.caixas > 0 ? o.caixas : 30'000;
    const QString arquivo = p + QStringLiteral("/shift.db");
    criarPlanta(p, arquivo, {o.portas, o.portas + 2}, kAquecimento + n);
    Impressora impressora(p, o.portas);
    LinhaEmTeste linha(p, arquivo, o.portas + 2, QStringLiteral("shift"));
    Medidas aquecimento;
    linha.enviar(caixas(0, kAquecimento), aquecimento);
    Medidas m;
    std::vector<double> comCheckpoint;
    const auto inicio = std::chrono::steady_clock::now();
    const double cpu0 = linha.cpu();
    int64_t escrita = escritaDoBanco(arquivo);
    const std::vector<QByteArray> todas = caixas(kAquecimento, n);
    for (int i = 0; i < n; ++i) {
        linha.enviar({todas[static_cast<size_t>(i)]}, m);
        if (const int64_t e = escritaDoBanco(arquivo); e != escrita) {
            comCheckpoint.push_back(m.latencias.back());
            escrita = e;
        }
        if ((i + 1) % 5000 == 0) {
            const std::vector<double> janela(m.latencias.end() - 5000, m.latencias.end());
            std::printf("  boxes %5d-%5d: p50 %6.2f ms, p99 %6.2f ms, max %7.2f ms\n", i - 4998,
                        i + 1, percentil(janela, 0.5), percentil(janela, 0.99),
                        percentil(janela, 1));
            std::fflush(stdout);
        }
    }
    const double segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    QThread::msleep(500);
    const double cpu = (linha.cpu() - cpu0) * 1000 / n;
    const std::vector<double> &v = m.latencias;
    const size_t mil = std::min<size_t>(1000, v.size());
    std::printf(
        "LineCycleBench --shift: %d boxes in a row (after %d of warm-up) in %.0f s, %.1f boxes/s, "
        "CPU %.2f ms a box\n",
        n, kAquecimento, segundos, n / segundos, cpu);
    std::printf(
        "  box time: p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms; p99 / p50 %.1f x\n",
        percentil(v, 0.5), percentil(v, 0.99), percentil(v, 0.999), percentil(v, 1),
        percentil(v, 0.99) / percentil(v, 0.5));
    std::printf("  first %zu boxes p50 %.2f ms, last %zu p50 %.2f ms\n", mil,
                percentil({v.begin(), v.begin() + static_cast<long>(mil)}, 0.5), mil,
                percentil({v.end() - static_cast<long>(mil), v.end()}, 0.5));
    std::printf(
        "  boxes during which a checkpoint wrote the database file: %zu, their p50 %.2f ms, max "
        "%.2f ms\n",
        comCheckpoint.size(), percentil(comCheckpoint, 0.5), percentil(comCheckpoint, 1));
    falhasDe("shift", m);
    return m.falhas > 0 ? 1 : 0;
}

Opcoes lerOpcoes(int argc, char **argv)
{
    Opcoes o;
    const auto numero = [&](int &i) {
        if (i + 1 >= argc)
            falhar(QStringLiteral("%1 takes a number").arg(QString::fromLatin1(argv[i])));
        return std::atoi(argv[++i]);
    };
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--history") == 0)
            o.modo = Opcoes::Modo::Historico;
        else if (std::strcmp(a, "--day") == 0)
            o.modo = Opcoes::Modo::Dia;
        else if (std::strcmp(a, "--shift") == 0)
            o.modo = Opcoes::Modo::Turno;
        else if (std::strcmp(a, "--boxes") == 0)
            o.caixas = numero(i);
        else if (std::strcmp(a, "--rows") == 0)
            o.linhasHistorico = numero(i);
        else if (std::strcmp(a, "--day-size") == 0)
            o.dia = numero(i);
        else if (std::strcmp(a, "--small-day") == 0)
            o.diaPequeno = numero(i);
        else if (std::strcmp(a, "--ports") == 0)
            o.portas = numero(i);
        else
            falhar(QStringLiteral("usage: LineCycleBench [--history [--rows R] | --day [--day-size "
                                  "D] [--small-day S] | "
                                  "--shift] [--boxes N] [--ports FIRST]"));
    }
    if (o.caixas == 0 || o.dia <= o.diaPequeno)
        falhar(QStringLiteral("--boxes takes 1 or more; --day-size must be above --small-day"));
    return o;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Opcoes o = lerOpcoes(argc, argv);
    QTemporaryDir pasta;
    if (!pasta.isValid())
        falhar(QStringLiteral("no temporary folder"));
    const QString p = pasta.path();
    switch (o.modo) {
    case Opcoes::Modo::Historico:
        return historico(p, o);
    case Opcoes::Modo::Dia:
        return dia(p, o);
    case Opcoes::Modo::Turno:
        return turno(p, o);
    case Opcoes::Modo::Piso:
        break;
    }
    return contra(p, o);
}
