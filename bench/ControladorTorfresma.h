#pragma once

// The benchmarks' "Torfresma" controller: one loopback connection to the
// line, one box at a time, the next once the reply is complete.

#include "LinhaDemo.h"

#include "worker/ErrosProducao.h"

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

class ControladorTorfresma {
public:
    explicit ControladorTorfresma(int porta)
    {
        const auto limite = Relogio::now() + std::chrono::seconds(15);
        while (Relogio::now() < limite) {
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(porta));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
                const int um = 1;
                ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
                return;
            }
            ::close(m_fd);
            m_fd = -1;
            QThread::msleep(50);
        }
        falhar(QStringLiteral("the line does not listen on %1").arg(porta));
    }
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
        while (!respostaCompleta(resposta)) {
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

    // A reply the line sends whole: "200: Transação OK", or "400: " and one
    // of the error texts. Replies carry no terminator.
    static bool respostaCompleta(const QByteArray &r)
    {
        static const QByteArray ok = QStringLiteral("200: Transação OK").toLatin1();
        if (r == ok)
            return true;
        if (!r.startsWith("400: "))
            return false;
        for (const QString &t : ErrosProducao::tabela())
            if (r.mid(5) == t.toLatin1())
                return true;
        return false;
    }

    int m_fd = -1;
};

} // namespace linhademo
