// Fuzz target for the scale frame parser: the first bytes choose the parser's
// settings and the module's decimal separator, the rest is received text fed
// in chunks through the stream cutter and the frame reader.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "peripherals/TBalanca.h"
#include "platform/core/FormatSettings.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using apoiofuzz::DecimalDoModulo;
using apoiofuzz::verifica;

constexpr size_t kCabecalho = 12;

qint16 comSinal(uint8_t b)
{
    return static_cast<qint16>(static_cast<int8_t>(b));
}

void configura(TBalanca &b, const uint8_t *d)
{
    b.setPosicaoCaracterEstabilizacao(comSinal(d[0]));
    b.setPosicaoInicioPeso(comSinal(d[1]));
    b.setTamanhoPeso(comSinal(d[2]));
    b.setCasasDecimaisPeso(comSinal(d[3]));
    b.setUtilizaEstabilizacaoBalanca((d[4] & 1) ? 1 : 0);
    b.setUtilizaProtocoloPrt1((d[4] & 2) != 0);
    b.setProtocoloCapturaPeso((d[4] & 4) ? 2 : 0);
    b.setFormaEnvioPeso((d[4] & 8) ? 1 : 0);
    b.setQuantidadeVerificacoesPeso(static_cast<qint16>(d[5] & 7));
    b.setPosicaoInicioIndicadorPesagem(comSinal(d[6]));
    b.setTamanhoBuffer(comSinal(d[7]));
    b.setCaracterInicioString(d[8]);
    b.setCaracterPesoEstavel(QString(QChar(static_cast<char16_t>(d[9]))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kCabecalho)
        return 0;
    const DecimalDoModulo separador(QLatin1Char((data[10] & 1) ? '.' : ','));
    const qsizetype pedaco = (data[11] % 32) + 1;

    QString texto;
    if (data[10] & 2) {
        // UTF-16 code units, lone surrogates included.
        for (size_t i = kCabecalho; i + 1 < size; i += 2)
            texto.append(QChar(static_cast<char16_t>(data[i] | (data[i + 1] << 8))));
    } else {
        texto = QString::fromLatin1(reinterpret_cast<const char *>(data + kCabecalho),
                                    static_cast<qsizetype>(size - kCabecalho));
    }

    // Two parsers with the same settings fed the same text must agree: equal
    // texts give equal weights.
    TBalanca fluxo;
    TBalanca direto;
    TBalanca gemeo;
    configura(fluxo, data);
    configura(direto, data);
    configura(gemeo, data);

    QString quadro;
    for (qsizetype i = 0; i < texto.size(); i += pedaco) {
        const QString parte = texto.mid(i, pedaco);
        fluxo.geraStringLeitura(parte, quadro);
        if (fluxo.StringSerial().size() > 200)
            std::abort();
        fluxo.processarString(quadro);
        direto.processarString(parte);
        gemeo.processarString(parte);
        if (!std::isfinite(fluxo.Peso()) || !std::isfinite(direto.Peso()))
            std::abort();
        if (direto.Peso() != gemeo.Peso() || direto.PesoEstavel() != gemeo.PesoEstavel() ||
            direto.StringProcessada() != gemeo.StringProcessada())
            std::abort();
    }
    direto.processarString(texto);
    if (!std::isfinite(direto.Peso()))
        std::abort();
    return 0;
}
