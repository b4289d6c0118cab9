#include "SocketOptions.h"

#include <QAbstractSocket>
#include <QVariant>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace net {

void setKeepAlive(QAbstractSocket &socket, int idleSeconds, int intervalSeconds, int probes)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return;
    // Best effort: a kernel that refuses one keeps its own default.
    const int fdInt = static_cast<int>(fd);
    setsockopt(fdInt, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    setsockopt(fdInt, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
    setsockopt(fdInt, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

} // namespace net
