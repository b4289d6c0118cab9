#pragma once

// The benchmarks' "Torfresma" controller: one loopback connection to the
// line, one box at a time, the next once the reply is complete.

#include "ProcessoFilho.h"
#include "RespostasTorfresma.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace linhademo {

// A loopback connection to the line's controller port (TCP_NODELAY, as a
// controller sends a box in one segment), retried while the line starts.
inline int conectarTorfresma(int porta)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < limite) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            const int um = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
            return fd;
        }
        ::close(fd);
        QThread::msleep(50);
    }
    falhar(QStringLiteral("the line does not listen on %1").arg(porta));
}

class ControladorTorfresma {
public:
    explicit ControladorTorfresma(int porta) : m_fd(conectarTorfresma(porta)) {}
    ~ControladorTorfresma()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ControladorTorfresma(const ControladorTorfresma &) = delete;
    ControladorTorfresma &operator=(const ControladorTorfresma &) = delete;

    // Sends a box and waits for its whole reply; the milliseconds in between.
    double caixa(const QByteArray &texto, QByteArray &resposta)
    {
        const auto inicio = Relogio::now();
        if (::send(m_fd, texto.constData(), static_cast<size_t>(texto.size()), MSG_NOSIGNAL) !=
            texto.size())
            falhar(QStringLiteral("the line closed the connection"));
        resposta.clear();
        while (resposta.isEmpty() || primeiraResposta(resposta) != resposta.size()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10000) != 1)
                falhar(QStringLiteral("no reply to ") + QString::fromLatin1(texto) +
                       QStringLiteral(" (so far: ") + QString::fromLatin1(resposta) +
                       QLatin1Char(')'));
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0)
                falhar(QStringLiteral("the line closed the connection"));
            resposta.append(buf, static_cast<qsizetype>(n));
        }
        return std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count();
    }

private:
    using Relogio = std::chrono::steady_clock;

    int m_fd = -1;
};

} // namespace linhademo
