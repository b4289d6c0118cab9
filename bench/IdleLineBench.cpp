// CPU a started line spends while it waits for boxes: `producao run-line` as
// a child process, its user and system time (/proc/<pid>/stat) over five
// seconds of wall time after a warm-up. A "Torfresma" line with no controller
// connected, an "Asuan" line polling an asuan_sim that presents no box (the
// line and the stand-in on the demo's tag map, so the line really connects)
// and an "Aplipack" line connected to an aplipack_sim that sends nothing.
// Target: at most 1 % of a core each.

#include "LinhaDemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <functional>

#include <unistd.h>

namespace {

using namespace linhademo;

// utime + stime of the line, in seconds.
double cpuDaLinha(qint64 pid)
{
    const double s = cpuDoProcesso(pid);
    if (s < 0)
        falhar(QStringLiteral("the line ended"));
    return s;
}

QString lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Whether the line's outputs (events, diagnostics) show it at work; the
// reason when they do not.
using Verificacao = std::function<QString(const QString &eventos, const QString &diagnosticos)>;

double medir(const char *nome, const QString &pasta, int linha, const Verificacao &verificar = {})
{
    Filho linhaFilho(pasta, programa("producao"),
                     {QStringLiteral("run-line"), QStringLiteral("--db"),
                      pasta + QStringLiteral("/plant.db"), QStringLiteral("--line"),
                      QString::number(linha)});
    QThread::sleep(3);
    if (!linhaFilho.rodando())
        falhar(QStringLiteral("the line did not start; see ") + pasta);
    const auto inicio = std::chrono::steady_clock::now();
    const double cpuInicio = cpuDaLinha(linhaFilho.pid());
    QThread::sleep(5);
    const double cpuFim = cpuDaLinha(linhaFilho.pid());
    const double parede =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    const double fracao = (cpuFim - cpuInicio) / parede;
    std::printf("%-32s %.3f s CPU in %.2f s: %.2f %% of a core (target <= 1 %%)\n", nome,
                cpuFim - cpuInicio, parede, 100.0 * fracao);
    if (verificar) {
        // The figure only counts for a line that did what it is measured for.
        const QString problema = verificar(lerArquivo(pasta + QStringLiteral("/producao.out")),
                                           lerArquivo(pasta + QStringLiteral("/producao.err")));
        if (!problema.isEmpty())
            falhar(
                QStringLiteral("%1: %2; see %3").arg(QString::fromLatin1(nome), problema, pasta));
    }
    return fracao;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    if (!pasta.isValid())
        falhar(QStringLiteral("no temporary folder"));
    criarPlanta(pasta.path() + QStringLiteral("/plant.db"), 0);

    medir("Torfresma, no controller", pasta.path(), kLinhaTorfresma);
    {
        // The line finds its tag map beside the settings file; the stand-in
        // serves the same map.
        const QString mapa = pasta.path() + QStringLiteral("/asuan-tags.ini");
        if (!QFile::copy(QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"), mapa))
            falhar(QStringLiteral("cannot write ") + mapa);
        Filho asuan(pasta.path(), programa("asuan_sim"),
                    {QStringLiteral("--port"), QString::number(kPortaAsuan),
                     QStringLiteral("--map"), mapa});
        QThread::msleep(300);
        medir("Asuan, asuan_sim with no box", pasta.path(), kLinhaAsuan,
              [](const QString &eventos, const QString &diagnosticos) {
                  // A tag failure is an event row; a connected line waits
                  // with its handshake item at 1.
                  if (!eventos.trimmed().isEmpty())
                      return QStringLiteral("the line recorded events: ") + eventos.trimmed();
                  const QString espera = QStringLiteral("monitor: Aguardando: ");
                  const qsizetype onde = diagnosticos.indexOf(espera);
                  if (onde < 0)
                      return QStringLiteral("the line never waited for a box");
                  const QString linha =
                      diagnosticos.mid(onde, diagnosticos.indexOf(QLatin1Char('\n'), onde) - onde);
                  std::printf("%-32s connected to asuan_sim and polling (%s)\n", "",
                              qPrintable(linha));
                  return QString();
              });
    }
    {
        Filho aplipack(pasta.path(), programa("aplipack_sim"),
                       {QStringLiteral("--port"), QString::number(kPortaAplipack)});
        QThread::msleep(300);
        medir("Aplipack, aplipack_sim sending nothing", pasta.path(), kLinhaAplipack);
    }
    return 0;
}
