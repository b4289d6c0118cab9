// A "Torfresma" line fed at a fixed rate, whatever its replies: `producao
// run-line` as a child process on a demo plant, labels to zpl_printer_sim.
//
// First a closed loop (each box once the reply to the one before is in)
// measures the line's capacity (boxes a second) and its closed-loop box time.
// Then boxes go at 50 % and 80 % of that capacity on a fixed schedule: a
// thread sends box i at start + i / rate; this one reads the replies, which
// come back in the order of the boxes on the one connection, and times each
// from the moment its box was due to be sent (so a late sender does not hide
// a queue). The line reads its connection while it records a box and queues
// what comes (up to 256 boxes a connection), so one connection queues in the
// line as boxes arriving together from a conveyor would; the deepest queue
// seen (boxes sent and not yet answered) is reported.
//
// Usage: OpenLoopBench [--closed N] [--boxes N] [--ports FIRST]
//        (default 300 closed-loop boxes, 1 000 boxes at each rate,
//        ports 19310-19312)

#include "ControladorTorfresma.h"
#include "LinhaEmTeste.h"
#include "Percentis.h"
#include "PlantaBench.h"
#include "RespostasTorfresma.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace bancada;
using Relogio = std::chrono::steady_clock;

constexpr int kAquecimento = 10;

struct Aberto {
    std::vector<double> latencias;
    double taxaEnviada = 0;
    int filaMaxima = 0;
    int falhas = 0;
    double cpuMsPorCaixa = 0;
};

// Sends `caixas` at `taxa` a second on a connection of its own and times
// every reply from its box's due time.
Aberto abrir(int porta, const std::vector<QByteArray> &caixas, double taxa,
             const LinhaEmTeste &linha)
{
    const int fd = linhademo::conectarTorfresma(porta);
    const size_t n = caixas.size();
    std::vector<Relogio::time_point> devidas(n);
    const Relogio::time_point inicio = Relogio::now() + std::chrono::milliseconds(50);
    for (size_t i = 0; i < n; ++i)
        devidas[i] = inicio + std::chrono::duration_cast<Relogio::duration>(
                                  std::chrono::duration<double>(static_cast<double>(i) / taxa));
    std::atomic<size_t> enviadas{0};
    Relogio::time_point ultimoEnvio;
    std::thread remetente([&] {
        for (size_t i = 0; i < n; ++i) {
            std::this_thread::sleep_until(devidas[i]);
            const QByteArray &c = caixas[i];
            if (::send(fd, c.constData(), static_cast<size_t>(c.size()), MSG_NOSIGNAL) != c.size())
                linhademo::falhar(QStringLiteral("the line closed the connection"));
            enviadas.store(i + 1);
        }
        ultimoEnvio = Relogio::now();
    });
    const double cpu0 = linha.cpu();
    Aberto a;
    QByteArray dados;
    size_t respondidas = 0;
    while (respondidas < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) != 1)
            linhademo::falhar(
                QStringLiteral("no reply for 30 s after %1 of %2 boxes").arg(respondidas).arg(n));
        char buf[4096];
        const ssize_t lidos = ::recv(fd, buf, sizeof buf, 0);
        if (lidos <= 0)
            linhademo::falhar(QStringLiteral("the line closed the connection"));
        const Relogio::time_point chegada = Relogio::now();
        a.filaMaxima = std::max(a.filaMaxima, static_cast<int>(enviadas.load() - respondidas));
        dados.append(buf, static_cast<qsizetype>(lidos));
        for (qsizetype t; respondidas < n && (t = linhademo::primeiraResposta(dados)) != 0;) {
            if (t < 0)
                linhademo::falhar(QStringLiteral("not a reply: ") + QString::fromLatin1(dados));
            if (!dados.startsWith("200"))
                ++a.falhas;
            dados.remove(0, t);
            a.latencias.push_back(
                std::chrono::duration<double, std::milli>(chegada - devidas[respondidas]).count());
            ++respondidas;
        }
    }
    remetente.join();
    ::close(fd);
    QThread::msleep(300);
    a.cpuMsPorCaixa = (linha.cpu() - cpu0) * 1000 / static_cast<double>(n);
    a.taxaEnviada = static_cast<double>(n - 1) /
                    std::chrono::duration<double>(ultimoEnvio - devidas.front()).count();
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int fechadas = 300;
    int porTaxa = 1000;
    int portas = 19310;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--closed") == 0 && i + 1 < argc)
            fechadas = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--boxes") == 0 && i + 1 < argc)
            porTaxa = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--ports") == 0 && i + 1 < argc)
            portas = std::atoi(argv[++i]);
        else
            falhar(QStringLiteral("usage: OpenLoopBench [--closed N] [--boxes N] [--ports FIRST]"));
    }
    if (fechadas < 10 || porTaxa < 10)
        falhar(QStringLiteral("--closed and --boxes take 10 or more"));
    QTemporaryDir pasta;
    if (!pasta.isValid())
        falhar(QStringLiteral("no temporary folder"));
    const QString p = pasta.path();
    const QString arquivo = p + QStringLiteral("/open.db");
    const Portas porta{portas, portas + 2};
    criarPlanta(p, arquivo, porta, kAquecimento + fechadas + 2 * porTaxa);
    Impressora impressora(p, porta.impressora);
    LinhaEmTeste linha(p, arquivo, porta.torfresma, QStringLiteral("open"));

    Medidas aquecimento;
    linha.enviar(caixas(0, kAquecimento), aquecimento);
    Medidas fechado;
    const double cpu0 = linha.cpu();
    const auto inicio = Relogio::now();
    linha.enviar(caixas(kAquecimento, fechadas), fechado);
    const double capacidade =
        fechadas / std::chrono::duration<double>(Relogio::now() - inicio).count();
    QThread::msleep(300);
    const double cpuFechado = (linha.cpu() - cpu0) * 1000 / fechadas;
    const double p50Fechado = percentil(fechado.latencias, 0.5);

    std::printf("OpenLoopBench: one controller connection, the boxes queueing in the line\n");
    std::printf("  closed loop, %d boxes: capacity %.1f boxes/s, p50 %.2f ms, p99 %.2f ms, CPU "
                "%.2f ms a box\n",
                fechadas, capacidade, p50Fechado, percentil(fechado.latencias, 0.99), cpuFechado);
    int falhas = fechado.falhas + aquecimento.falhas;
    int primeira = kAquecimento + fechadas;
    for (const double fracao : {0.5, 0.8}) {
        const Aberto a =
            abrir(porta.torfresma, caixas(primeira, porTaxa), fracao * capacidade, linha);
        primeira += porTaxa;
        falhas += a.falhas;
        std::printf("  open loop at %.0f %% (%.1f boxes/s asked, %.1f sent), %d boxes: p50 %.2f "
                    "ms, p99 %.2f ms, "
                    "max %.2f ms, CPU %.2f ms a box, deepest queue %d\n",
                    fracao * 100, fracao * capacidade, a.taxaEnviada, porTaxa,
                    percentil(a.latencias, 0.5), percentil(a.latencias, 0.99),
                    percentil(a.latencias, 1), a.cpuMsPorCaixa, a.filaMaxima);
        std::printf("    against the closed-loop p50: p50 %.2f x, p99 %.2f x\n",
                    percentil(a.latencias, 0.5) / p50Fechado,
                    percentil(a.latencias, 0.99) / p50Fechado);
    }
    if (falhas > 0)
        std::printf("  %d boxes not recorded\n", falhas);
    return falhas > 0 ? 1 : 0;
}
