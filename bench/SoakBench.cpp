// Soak: a long run of a "Torfresma" line in this process, against a
// controller on loopback (a thread of this program, one box at a time, the
// next once the reply is complete) and zpl_printer_sim storing every label,
// with the demo's endless boxes (one in ten rejected for a real reason, its
// error label printed too).
//
// A production day holds --per-day boxes (default 5000): then the line is
// stopped, the database clock moves on to the next day, the day's orders
// (copies of the day before's) and pre-labels are made, and the line is
// started again, as a plant does. Some of the line's work per box grows with
// the boxes already made that day or for that order (the day's pre-labels
// are searched for the newest in a lot; the item's boxes are summed to see
// whether it is done), so one day of 100 000 boxes measures that growth
// rather than the line's health; --per-day 0 runs all boxes in one day to
// show it. Every 10 000 boxes a
// line reports that window's throughput, CPU time a box, box time and memory.
//
// Reports throughput, box time (box sent to reply received; p50/p99, of the
// whole run and of its first and last thousand boxes), the CPU time a box
// takes (which other work on the machine does not stretch) and the resident
// memory (VmRSS) of this process and of the printer stand-in after the
// warm-up (1 000 boxes, a tenth of a shorter run) and at the end. Fails
// (exit 1) when this process's anonymous memory grew by more than
// kMaxGrowthKiB between the two, or a reply was not the one the box called
// for.
//
// Usage: SoakBench [--boxes N] [--per-day N] [--ports FIRST]
//        (default 100000, 5000, ports 19200-19205)

#include "ControladorTorfresma.h"
#include "LinhaDemo.h"

#include "console/ConsoleSemTela.h"
#include "base/ExceptionGuard.h"
#include "plantdb/DemoBoxGenerator.h"
#include "plantdb/DemoPlant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "worker/EtapasPlanta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace linhademo;
using Relogio = std::chrono::steady_clock;

// The printer's port, the line's two above (--ports moves them).
int kPortaImpressoraSoak = 19200;
int kPortaTorfresmaSoak = 19202;
constexpr int kRejeitarACada = 10;
// What the line's process's anonymous memory (RssAnon) may grow by between
// the warm-up and the end, whatever the number of boxes: caches that fill up
// (SQLite's page cache, prepared statements, allocator arenas) but nothing
// that grows per box. VmRSS is reported too; it also counts library code
// paged in as new paths run.
constexpr long kMaxGrowthKiB = 8 * 1024;

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// A field of a process's status in KiB ("self" for this one): VmRSS, or
// RssAnon (its part in anonymous memory: heap, thread arenas and stacks,
// where a leak shows; the rest are pages of files, the libraries' code
// among them, mapped in as paths of the code are first taken); -1 when
// unknown.
long statusKiB(const QString &pid, const QByteArray &campo = "VmRSS")
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(campo + ':'))
            return linha.mid(campo.size() + 1).trimmed().split(' ').first().toLong();
    return -1;
}

long vmRss(const QString &pid)
{
    return statusKiB(pid);
}

// CPU seconds this process has used (all its threads): unlike the wall
// clock, not stretched when other work on the machine takes the processors.
double segundosCpu()
{
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

QString mib(long kib)
{
    return QString::number(static_cast<double>(kib) / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}

struct Janela {
    long rssLinha = -1;
    long anonLinha = -1;
    long rssImpressora = -1;
    double segundos = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int caixas = 100'000;
    int porDia = 5000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--boxes") == 0 && i + 1 < argc)
            caixas = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--per-day") == 0 && i + 1 < argc)
            porDia = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--ports") == 0 && i + 1 < argc) {
            kPortaImpressoraSoak = std::atoi(argv[++i]);
            kPortaTorfresmaSoak = kPortaImpressoraSoak + 2;
        }
        else
            falhar(QStringLiteral("usage: SoakBench [--boxes N] [--per-day N] [--ports FIRST]"));
    }
    if (caixas < 10 || caixas > plantdb::DemoPlant::kMaxExtraPreLabels || porDia < 0)
        falhar(QStringLiteral("--boxes takes 10 to 999999, --per-day 0 or more"));
    if (porDia == 0)
        porDia = caixas;
    const int aquecimento = std::min(1000, caixas / 10);
    // Reports every 10 000 boxes (a fifth of a shorter run).
    const int kJanela = std::max(100, std::min(10'000, caixas / 5));

    QTemporaryDir pasta;
    if (!pasta.isValid())
        falhar(QStringLiteral("no temporary folder"));
    const QString p = pasta.path();
    const QString arquivo = p + QStringLiteral("/soak.db");
    const QString etiquetas = p + QStringLiteral("/labels");
    {
        auto engine = plantdb::open(arquivo);
        plantdb::create(*engine, QString::fromLatin1(kSenha), true);
        plantdb::DemoPlant::DevicePorts portas;
        portas.printer = kPortaImpressoraSoak;
        portas.aplipack = kPortaImpressoraSoak + 1;
        portas.torfresma = kPortaTorfresmaSoak;
        portas.asuan = kPortaImpressoraSoak + 3;
        portas.scale = kPortaImpressoraSoak + 5;
        plantdb::DemoPlant::setDevicePorts(*engine, portas);
    }
    Filho impressora(p, programa("zpl_printer_sim"),
                     {QStringLiteral("--port"), QString::number(kPortaImpressoraSoak),
                      QStringLiteral("--dir"), etiquetas});
    QThread::msleep(300);
    if (!impressora.rodando())
        falhar(QStringLiteral("zpl_printer_sim did not start (port %1 taken?)").arg(kPortaImpressoraSoak));
    const QString pidImpressora = QString::number(impressora.pid());

    qputenv("ClientName", "DEMO");
    auto engine = plantdb::open(arquivo);
    // The database's clock, moved on a day at a time.
    const double agoraReal = engine->sysdate().days();
    const auto relogioReal = Relogio::now();
    std::atomic<int> dia{0};
    engine->setClock([&] {
        return core::DateTime(agoraReal + dia.load() +
                            std::chrono::duration<double>(Relogio::now() - relogioReal).count() / 86400.0);
    });
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(engine.get());
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
        q.execSql();
    }
    // The events and status texts go nowhere: keeping them would grow.
    QFile nada(QStringLiteral("/dev/null"));
    QFile nada2(QStringLiteral("/dev/null"));
    if (!nada.open(QIODevice::WriteOnly) || !nada2.open(QIODevice::WriteOnly))
        falhar(QStringLiteral("cannot open /dev/null"));

    // Touched in full now, so that its pages are in before the warm-up.
    std::vector<double> tempos(static_cast<size_t>(caixas), 0.0);
    size_t medidas = 0;
    int ok = 0;
    int rejeitadas = 0;
    int inesperadas = 0;
    QByteArray primeiraInesperada;
    Janela inicio;
    Janela fim;
    Relogio::time_point aposAquecimento = Relogio::now();
    Relogio::time_point inicioJanela = Relogio::now();
    double cpuJanela = segundosCpu();
    plantdb::DemoBoxGenerator gerador(kLinhaTorfresma, 1, kRejeitarACada);
    int feitas = 0;
    int repostas = 0;
    while (feitas < caixas) {
        const int hoje = std::min(porDia, caixas - feitas);
        plantdb::DemoPlant::prepareForToday(*engine);
        plantdb::DemoPlant::addPreLabels(*engine, kLinhaTorfresma, repostas + 1, hoje);
        repostas += hoje;
        ConsoleSemTela::Opcoes opcoes;
        opcoes.linha = kLinhaTorfresma;
        ConsoleSemTela console(opcoes, nada, nada2);
        console.possuirEtapas(std::make_unique<EtapasPlanta>(console));
        QObject::connect(&console, &ConsoleSemTela::encerrado, &console,
                         [](int) { QCoreApplication::exit(0); });
        console.iniciar();
        std::thread cliente([&] {
            ControladorTorfresma c(kPortaTorfresmaSoak);
            QByteArray resposta;
            for (int d = 0; d < hoje; ++d) {
                const int i = feitas + d;
                if (i == aquecimento) {
                    inicio.rssLinha = vmRss(QStringLiteral("self"));
                    inicio.anonLinha = statusKiB(QStringLiteral("self"), "RssAnon");
                    inicio.rssImpressora = vmRss(pidImpressora);
                    aposAquecimento = Relogio::now();
                }
                const plantdb::DemoBoxGenerator::Box b = gerador.next();
                tempos[medidas++] = c.caixa(b.boxString().toLatin1(), resposta);
                const QString esperado = b.expectedError();
                const bool certa = esperado.isEmpty()
                                       ? resposta.startsWith("200")
                                       : resposta.startsWith("400: " + esperado.toLatin1());
                if (!certa && inesperadas++ == 0)
                    primeiraInesperada = b.boxString().toLatin1() + " -> " + resposta;
                (resposta.startsWith("200") ? ok : rejeitadas)++;
                if ((i + 1) % kJanela == 0) {
                    const std::vector<double> janela(tempos.begin() + static_cast<long>(medidas) - kJanela,
                                                     tempos.begin() + static_cast<long>(medidas));
                    const double s = std::chrono::duration<double>(Relogio::now() - inicioJanela).count();
                    const double cpu = segundosCpu();
                    std::printf("  boxes %6d-%6d: %6.1f boxes/s, CPU %5.2f ms a box, p50 %6.2f ms, "
                                "p99 %6.2f ms, VmRSS %s, RssAnon %s\n",
                                i + 2 - kJanela, i + 1, kJanela / s, (cpu - cpuJanela) * 1000 / kJanela,
                                percentil(janela, 0.5),
                                percentil(janela, 0.99), qPrintable(mib(vmRss(QStringLiteral("self")))),
                                qPrintable(mib(statusKiB(QStringLiteral("self"), "RssAnon"))));
                    std::fflush(stdout);
                    inicioJanela = Relogio::now();
                    cpuJanela = cpu;
                }
            }
            QMetaObject::invokeMethod(&console, [&console] { runGuarded([&] { console.parar(); }); });
        });
        QCoreApplication::exec();
        cliente.join();
        feitas += hoje;
        ++dia;
    }
    fim.segundos = std::chrono::duration<double>(Relogio::now() - aposAquecimento).count();
    fim.rssLinha = vmRss(QStringLiteral("self"));
    fim.anonLinha = statusKiB(QStringLiteral("self"), "RssAnon");
    fim.rssImpressora = vmRss(pidImpressora);

    // The last labels reach the printer's folder.
    qsizetype guardadas = 0;
    for (int i = 0; i < 50; ++i) {
        guardadas = QDir(etiquetas).entryList(QDir::Files).size();
        if (guardadas >= caixas)
            break;
        QThread::msleep(100);
    }

    tempos.resize(medidas);
    const size_t n = tempos.size();
    const std::vector<double> primeiras(tempos.begin(), tempos.begin() + static_cast<long>(std::min<size_t>(1000, n)));
    const std::vector<double> ultimas(tempos.end() - static_cast<long>(std::min<size_t>(1000, n)), tempos.end());
    const long crescimento = fim.anonLinha - inicio.anonLinha;
    std::printf("soak: %d boxes through the Torfresma line in this process, %d a day (%d days), 1 in %d "
                "rejected, labels to zpl_printer_sim\n",
                caixas, porDia, dia.load(), kRejeitarACada);
    std::printf("  throughput after the warm-up: %.1f boxes/s (%d boxes in %.1f s, the daily restarts "
                "included)\n",
                (caixas - aquecimento) / fim.segundos, caixas - aquecimento, fim.segundos);
    std::printf("  box time, sent -> reply: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                percentil(tempos, 0.5), percentil(tempos, 0.99), percentil(tempos, 1.0));
    std::printf("    first 1000 boxes: p50 %.2f ms, p99 %.2f ms; last 1000: p50 %.2f ms, p99 %.2f ms\n",
                percentil(primeiras, 0.5), percentil(primeiras, 0.99), percentil(ultimas, 0.5),
                percentil(ultimas, 0.99));
    std::printf("  replies: %d \"200\", %d \"400\", %d not the one the box called for%s%s\n", ok,
                rejeitadas, inesperadas, inesperadas ? "; first: " : "",
                primeiraInesperada.constData());
    std::printf("  labels stored by the printer stand-in: %lld\n", static_cast<long long>(guardadas));
    std::printf("  VmRSS of the line's process: %s after %d boxes, %s at the end (%+ld KiB)\n",
                qPrintable(mib(inicio.rssLinha)), aquecimento, qPrintable(mib(fim.rssLinha)),
                fim.rssLinha - inicio.rssLinha);
    std::printf("    of which anonymous (RssAnon): %s, %s (%+ld KiB; limit +%ld KiB)\n",
                qPrintable(mib(inicio.anonLinha)), qPrintable(mib(fim.anonLinha)), crescimento,
                kMaxGrowthKiB);
    std::printf("  VmRSS of the printer stand-in: %s after %d boxes, %s at the end\n",
                qPrintable(mib(inicio.rssImpressora)), aquecimento, qPrintable(mib(fim.rssImpressora)));
    const bool passou = crescimento <= kMaxGrowthKiB && inesperadas == 0;
    std::printf("%s\n", passou ? "OK" : "FAIL");
    return passou ? 0 : 1;
}
