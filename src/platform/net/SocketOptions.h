#pragma once

class QAbstractSocket;

namespace net {

// Turns on TCP keep-alive on a connected socket with the given idle time,
// probe interval and probe count (seconds, count), so that a peer that
// vanished without closing is noticed in minutes rather than hours.
void setKeepAlive(QAbstractSocket &socket, int idleSeconds, int intervalSeconds, int probes);

} // namespace net
