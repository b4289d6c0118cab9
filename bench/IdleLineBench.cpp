// CPU a started line spends while it waits for boxes: `producao run-line` as
// a child process, its user and system time (/proc/<pid>/stat) over five
// seconds of wall time after a warm-up. A "Torfresma" line with no controller
// connected, an "Asuan" line against asuan_sim presenting no box and an
// "Aplipack" line connected to an aplipack_sim that sends nothing.
// Target: at most 1 % of a core each.

#include "LinhaDemo.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace {

using namespace linhademo;

// utime + stime of a process, in seconds.
double cpuDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("the line ended"));
    const QByteArray stat = f.readAll();
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime 14 and stime 15.
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (campos.at(11).toDouble() + campos.at(12).toDouble()) / ticks;
}

double medir(const char *nome, const QString &pasta, int linha)
{
    Filho linhaFilho(pasta, programa("producao"),
                     {QStringLiteral("run-line"), QStringLiteral("--db"),
                      pasta + QStringLiteral("/plant.db"), QStringLiteral("--line"),
                      QString::number(linha)});
    QThread::sleep(3);
    if (!linhaFilho.rodando())
        falhar(QStringLiteral("the line did not start; see ") + pasta);
    const auto inicio = std::chrono::steady_clock::now();
    const double cpuInicio = cpuDoProcesso(linhaFilho.pid());
    QThread::sleep(5);
    const double cpuFim = cpuDoProcesso(linhaFilho.pid());
    const double parede =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    const double fracao = (cpuFim - cpuInicio) / parede;
    std::printf("%-32s %.3f s CPU in %.2f s: %.2f %% of a core (target <= 1 %%)\n", nome,
                cpuFim - cpuInicio, parede, 100.0 * fracao);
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
        Filho asuan(pasta.path(), programa("asuan_sim"),
                    {QStringLiteral("--port"), QString::number(kPortaAsuan)});
        QThread::msleep(300);
        medir("Asuan, asuan_sim with no box", pasta.path(), kLinhaAsuan);
    }
    {
        Filho aplipack(pasta.path(), programa("aplipack_sim"),
                       {QStringLiteral("--port"), QString::number(kPortaAplipack)});
        QThread::msleep(300);
        medir("Aplipack, aplipack_sim sending nothing", pasta.path(), kLinhaAplipack);
    }
    return 0;
}
