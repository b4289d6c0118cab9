#pragma once

// The benchmarks' child processes: `producao` and the stand-ins, started
// from the build's bin folder with the settings file of a temporary folder,
// and stopped when they go.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <unistd.h>

namespace linhademo {

// The ZAVRA_USER role's password in the benchmarks' settings files.
inline const char *const kSenha = "bench";

[[noreturn]] inline void falhar(const QString &motivo)
{
    std::fprintf(stderr, "%s\n", qPrintable(motivo));
    std::exit(1);
}

inline QString escreverSettings(const QString &pasta)
{
    const QString caminho = pasta + QStringLiteral("/producao.ini");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        falhar(QStringLiteral("cannot write ") + caminho);
    f.write(QByteArray("[database]\nrole_password=") + kSenha + '\n');
    return caminho;
}

inline QString programa(const char *nome)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(nome);
}

// utime + stime of a process (all its threads), in seconds; -1 once it has
// ended.
inline double cpuDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which may hold spaces: state is field 3,
    // utime 14 and stime 15.
    const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return -1;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (campos.at(11).toDouble() + campos.at(12).toDouble()) / ticks;
}

// A child process that is stopped (SIGTERM, then killed) when it goes. Its
// standard output and error go to <name><suffix>.out and .err in the folder.
class Filho {
public:
    using Ambiente = std::vector<std::pair<QString, QString>>;

    Filho(const QString &pasta, const QString &nome, const QStringList &argumentos,
          const Ambiente &extra = {}, const QString &sufixo = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO"));
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), escreverSettings(pasta));
        for (const auto &[variavel, valor] : extra)
            env.insert(variavel, valor);
        m_processo.setProcessEnvironment(env);
        const QString base = pasta + QLatin1Char('/') + QFileInfo(nome).fileName() + sufixo;
        m_processo.setStandardOutputFile(base + QStringLiteral(".out"));
        m_processo.setStandardErrorFile(base + QStringLiteral(".err"));
        m_processo.start(nome, argumentos);
        if (!m_processo.waitForStarted(5000))
            falhar(QStringLiteral("cannot start ") + nome);
    }
    ~Filho() { parar(); }
    Filho(const Filho &) = delete;
    Filho &operator=(const Filho &) = delete;

    void parar()
    {
        if (m_processo.state() == QProcess::NotRunning)
            return;
        m_processo.terminate();
        if (!m_processo.waitForFinished(5000)) {
            m_processo.kill();
            m_processo.waitForFinished(2000);
        }
    }
    // Waits for the child to end by itself; false when it did not in time.
    bool esperarFim(int ms) { return m_processo.waitForFinished(ms); }

    qint64 pid() const { return m_processo.processId(); }
    bool rodando() const { return m_processo.state() == QProcess::Running; }
    int codigoSaida() const { return m_processo.exitCode(); }

private:
    QProcess m_processo;
};

} // namespace linhademo
