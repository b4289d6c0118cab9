// Time per received chunk in the packet splitter while a packet stays open:
// 8-character chunks fed into a packet whose stop string never comes, first
// into a short packet, then once the unfinished text has reached its limit.
// Both should cost the same; a splitter that rescans its buffer per chunk
// gets slower as the packet grows.

#include "platform/serial/PacketSplitter.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace {

double microsPorPedaco(serial::PacketSplitter &divisor, int pedacos)
{
    const QString pedaco = QStringLiteral("0012345 ");
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < pedacos; ++i)
        divisor.feed(pedaco);
    return static_cast<double>(t.nsecsElapsed()) / 1000.0 / pedacos;
}

} // namespace

int main()
{
    serial::PacketSplitter divisor;
    divisor.setStartString(QStringLiteral("\x02"));
    divisor.setStopString(QStringLiteral("\r"));
    divisor.feed(QStringLiteral("\x02"));

    const int cheio = static_cast<int>(serial::PacketSplitter::maxPending() / 8);
    const double inicio = microsPorPedaco(divisor, 1000);
    microsPorPedaco(divisor, cheio); // fills the buffer to its limit
    const double noLimite = microsPorPedaco(divisor, 200000);

    std::printf("open packet, 8-character chunks\n");
    std::printf("  short packet        %8.3f us per chunk\n", inicio);
    std::printf("  at the limit (%lld) %8.3f us per chunk\n",
                static_cast<long long>(serial::PacketSplitter::maxPending()), noLimite);
    return 0;
}
