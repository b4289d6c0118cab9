// Fuzz target for the serial packet splitter. The first byte gives the
// lengths of the start and stop strings (0 to 3 each), the next bytes those
// strings, then one byte the size of the reads; the rest is the received
// text as Latin-1.
//
// The packets delivered while the text arrives piece by piece are those a
// plain search over the whole text finds; with neither string each read is
// a packet; the unfinished text kept is the end of what was received.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "platform/serial/PacketSplitter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using apoiofuzz::verifica;

QString latin1(const uint8_t *d, size_t n)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(d), static_cast<qsizetype>(n));
}

// The packets of the whole text, found by plain searches.
QStringList esperados(const QString &texto, const QString &inicio, const QString &fim)
{
    QStringList out;
    qsizetype pos = 0;
    if (!inicio.isEmpty()) {
        const qsizetype s = texto.indexOf(inicio);
        if (s < 0)
            return out;
        pos = s + inicio.size();
    }
    for (;;) {
        const QString &marca = fim.isEmpty() ? inicio : fim;
        const qsizetype e = texto.indexOf(marca, pos);
        if (e < 0)
            return out;
        out.append(texto.mid(pos, e - pos));
        pos = e + marca.size();
        if (!inicio.isEmpty() && !fim.isEmpty()) {
            const qsizetype s = texto.indexOf(inicio, pos);
            if (s < 0)
                return out;
            pos = s + inicio.size();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t tamInicio = data[0] & 3;
    const size_t tamFim = (data[0] >> 2) & 3;
    const size_t cabecalho = 1 + tamInicio + tamFim + 1;
    if (size < cabecalho)
        return 0;
    const QString inicio = latin1(data + 1, tamInicio);
    const QString fim = latin1(data + 1 + tamInicio, tamFim);
    const qsizetype pedaco = (data[cabecalho - 1] % 64) + 1;
    const QString texto = latin1(data + cabecalho, size - cabecalho);
    verifica(texto.size() <= serial::PacketSplitter::maxPending());

    serial::PacketSplitter divisor;
    divisor.setStartString(inicio);
    divisor.setStopString(fim);
    QStringList pacotes;
    QObject::connect(&divisor, &serial::PacketSplitter::packet,
                     [&pacotes](const QString &p) { pacotes.append(p); });
    QStringList leituras;
    for (qsizetype i = 0; i < texto.size(); i += pedaco) {
        leituras.append(texto.mid(i, pedaco));
        divisor.feed(leituras.last());
        verifica(texto.left(i + leituras.last().size()).endsWith(divisor.pending()));
    }

    if (inicio.isEmpty() && fim.isEmpty())
        verifica(pacotes == leituras);
    else
        verifica(pacotes == esperados(texto, inicio, fim));
    return 0;
}
