#pragma once

// A "Torfresma" line under measurement: `producao run-line` on a plant file
// as a child process (nothing of it in this process), one controller
// connection to it, and the CPU time the line's process has used, from
// /proc/<pid>/stat.

#include "ControladorTorfresma.h"
#include "PlantaBench.h"
#include "ProcessoFilho.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace bancada {

// A printer stand-in (zpl_printer_sim) storing the labels in a folder.
class Impressora {
public:
    Impressora(const QString &pasta, int porta)
        : m_filho(pasta, linhademo::programa("zpl_printer_sim"),
                  {QStringLiteral("--port"), QString::number(porta), QStringLiteral("--dir"),
                   pasta + QStringLiteral("/labels-%1").arg(porta)},
                  {}, QStringLiteral("-%1").arg(porta))
    {
        // It listens within a moment; the line retries a label that finds
        // no printer, so this only keeps the first box from waiting on that.
        QThread::msleep(300);
        if (!m_filho.rodando())
            falhar(QStringLiteral("zpl_printer_sim did not start (port %1 taken?)").arg(porta));
    }

private:
    linhademo::Filho m_filho;
};

// What boxes sent one after another gave.
struct Medidas {
    std::vector<double> latencias;
    // When each box was sent (steady clock, ns).
    std::vector<int64_t> envios;
    int falhas = 0;
    QByteArray primeiraFalha;
};

inline int64_t agoraNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class LinhaEmTeste {
public:
    // `nome` tells its output files apart; `extra`, the child's environment.
    LinhaEmTeste(const QString &pasta, const QString &arquivo, int porta, const QString &nome,
                 const linhademo::Filho::Ambiente &extra = {})
        : m_filho(pasta, linhademo::programa("producao"),
                  {QStringLiteral("run-line"), QStringLiteral("--db"), arquivo,
                   QStringLiteral("--line"), QString::number(kLinhaTorfresma)},
                  extra, QLatin1Char('-') + nome),
          m_controlador(std::make_unique<linhademo::ControladorTorfresma>(porta))
    {
    }

    // Sends the boxes, each once the whole reply to the one before is in.
    void enviar(const std::vector<QByteArray> &caixas, Medidas &m)
    {
        QByteArray resposta;
        for (const QByteArray &c : caixas) {
            m.envios.push_back(agoraNs());
            m.latencias.push_back(m_controlador->caixa(c, resposta));
            if (!resposta.startsWith("200") && m.falhas++ == 0)
                m.primeiraFalha = c + " -> " + resposta;
        }
    }

    // CPU seconds the line's process has used so far.
    double cpu() const
    {
        const double s = linhademo::cpuDoProcesso(m_filho.pid());
        if (s < 0)
            falhar(QStringLiteral("the line ended"));
        return s;
    }
    qint64 pid() const { return m_filho.pid(); }
    void parar()
    {
        m_controlador.reset();
        m_filho.parar();
    }

private:
    linhademo::Filho m_filho;
    std::unique_ptr<linhademo::ControladorTorfresma> m_controlador;
};

// Box strings for pre-labels kPrimeiraPreEtiqueta + primeira onward.
inline std::vector<QByteArray> caixas(int primeira, int quantas)
{
    std::vector<QByteArray> v;
    for (int i = 0; i < quantas; ++i)
        v.push_back(caixaTorfresma(kPrimeiraPreEtiqueta + primeira + i));
    return v;
}

} // namespace bancada
