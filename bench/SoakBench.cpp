// Soak: a long run of a "Torfresma" line in this process, against a
// controller on loopback (a thread of this program, one box at a time, the
// next once the reply is complete) and zpl_printer_sim storing every label,
// with the demo's endless boxes (one in ten rejected for a real reason, its
// error label printed too).
//
// A production day holds --per-day boxes (default 5000): then the line is
// stopped, the database clock moves on to the next day, the day's orders and
// pre-labels are made, and the line is started again, as a plant does. The
// line's work per box grows with the boxes already made that day (the
// separation-lot look-up reads every pre-label of the day's lots), so one
// day of 100 000 boxes measures that growth rather than the line's health;
// --per-day 0 runs all boxes in one day to show it. Every 10 000 boxes a
// line reports that window's throughput, box time and VmRSS.
//
// Reports throughput, box time (box sent to reply received; p50/p99, of the
// whole run and of its first and last thousand boxes) and the resident
// memory (VmRSS) of this process and of the printer stand-in after the
// warm-up (1 000 boxes, a tenth of a shorter run) and at the end. Fails
// (exit 1) when this process grew by more than kMaxGrowthKiB between the two,
// or a reply was not the one the box called for.
//
// Usage: SoakBench [--boxes N] [--per-day N] [--ports FIRST]
//        (default 100000, 5000, ports 19200-19205)

#include "ControladorTorfresma.h"
#include "LinhaDemo.h"

#include "console/ConsoleSemTela.h"
#include "module/ExceptionGuard.h"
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

#include <unistd.h>

namespace {

using namespace linhademo;
using Relogio = std::chrono::steady_clock;

// The printer's port, the line's two above (--ports moves them).
int kPortaImpressoraSoak = 19200;
int kPortaTorfresmaSoak = 19202;
constexpr int kRejeitarACada = 10;
// What the line's process may grow by between the warm-up and the end,
// whatever the number of boxes: caches that fill up (SQLite's page cache,
// prepared statements, allocator arenas) but nothing that grows per box.
constexpr long kMaxGrowthKiB = 8 * 1024;

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// VmRSS of a process in KiB ("self" for this one); -1 when unknown.
long vmRss(const QString &pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmRSS:"))
            return linha.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QString mib(long kib)
{
    return QString::number(static_cast<double>(kib) / 1024.0, 'f', 1) + QStringLiteral(" MiB");
}

struct Janela {
    long rssLinha = -1;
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
    constexpr int kJanela = 10'000;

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
        return db::DateTime(agoraReal + dia.load() +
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

    std::vector<double> tempos;
    tempos.reserve(static_cast<size_t>(caixas));
    int ok = 0;
    int rejeitadas = 0;
    int inesperadas = 0;
    QByteArray primeiraInesperada;
    Janela inicio;
    Janela fim;
    Relogio::time_point aposAquecimento = Relogio::now();
    Relogio::time_point inicioJanela = Relogio::now();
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
                    inicio.rssImpressora = vmRss(pidImpressora);
                    aposAquecimento = Relogio::now();
                }
                const plantdb::DemoBoxGenerator::Box b = gerador.next();
                tempos.push_back(c.caixa(b.boxString().toLatin1(), resposta));
                const QString esperado = b.expectedError();
                const bool certa = esperado.isEmpty()
                                       ? resposta.startsWith("200")
                                       : resposta.startsWith("400: " + esperado.toLatin1());
                if (!certa && inesperadas++ == 0)
                    primeiraInesperada = b.boxString().toLatin1() + " -> " + resposta;
                (resposta.startsWith("200") ? ok : rejeitadas)++;
                if ((i + 1) % kJanela == 0) {
                    const std::vector<double> janela(tempos.end() - kJanela, tempos.end());
                    const double s = std::chrono::duration<double>(Relogio::now() - inicioJanela).count();
                    std::printf("  boxes %6d-%6d: %6.1f boxes/s, p50 %6.2f ms, p99 %6.2f ms, VmRSS %s\n",
                                i + 2 - kJanela, i + 1, kJanela / s, percentil(janela, 0.5),
                                percentil(janela, 0.99), qPrintable(mib(vmRss(QStringLiteral("self")))));
                    std::fflush(stdout);
                    inicioJanela = Relogio::now();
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
    fim.rssImpressora = vmRss(pidImpressora);

    // The last labels reach the printer's folder.
    qsizetype guardadas = 0;
    for (int i = 0; i < 50; ++i) {
        guardadas = QDir(etiquetas).entryList(QDir::Files).size();
        if (guardadas >= caixas)
            break;
        QThread::msleep(100);
    }

    const size_t n = tempos.size();
    const std::vector<double> primeiras(tempos.begin(), tempos.begin() + static_cast<long>(std::min<size_t>(1000, n)));
    const std::vector<double> ultimas(tempos.end() - static_cast<long>(std::min<size_t>(1000, n)), tempos.end());
    const long crescimento = fim.rssLinha - inicio.rssLinha;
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
    std::printf("  VmRSS of the line's process: %s after %d boxes, %s at the end (%+ld KiB; limit +%ld KiB)\n",
                qPrintable(mib(inicio.rssLinha)), aquecimento, qPrintable(mib(fim.rssLinha)),
                crescimento, kMaxGrowthKiB);
    std::printf("  VmRSS of the printer stand-in: %s after %d boxes, %s at the end\n",
                qPrintable(mib(inicio.rssImpressora)), aquecimento, qPrintable(mib(fim.rssImpressora)));
    const bool passou = crescimento <= kMaxGrowthKiB && inesperadas == 0;
    std::printf("%s\n", passou ? "OK" : "FAIL");
    return passou ? 0 : 1;
}
