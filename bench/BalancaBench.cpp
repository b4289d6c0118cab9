// Frames per second through the scale frame parser: the fixed-position way of
// processarString and the stream cutter geraStringLeitura, each against a
// loop that only copies every frame (the floor).

#include "peripherals/TBalanca.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kQuadros = 1'000'000;

// Builds S, six zero-padded digits and the given ends: frame 0 holds S012000, frame 8 holds
// S012001. The weight climbs by one every eight frames up to 16999, then starts again at 12000.
QStringList geraQuadros(int n, const QString &prefixo, const QString &sufixo)
{
    QStringList quadros;
    quadros.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Mostly repeated weights, as a scale settling on a box sends them.
        const int peso = 12000 + (i / 8) % 5000;
        quadros.append(prefixo + QStringLiteral("S%1").arg(peso, 6, 10, QLatin1Char('0')) + sufixo);
    }
    return quadros;
}

double porSegundo(int n, qint64 nanos)
{
    // A run too short for the clock to register gives 0 instead of a division by zero.
    return nanos > 0 ? n * 1e9 / static_cast<double>(nanos) : 0.0;
}

template <typename F> qint64 mede(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed();
}

} // namespace

int main()
{
    // Both lists are built before any clock starts, so building them stays out of the
    // measurements.
    const QStringList quadros = geraQuadros(kQuadros, QString(), QStringLiteral("\r\n"));
    const QString stx(QChar(2));
    const QStringList fluxo = geraQuadros(kQuadros, stx, QStringLiteral("kg      \r\n"));

    qint64 soma = 0;
    const qint64 piso = mede([&] {
        for (const QString &q : quadros) {
            // Built from pointer and length, so the characters are really copied; copying the
            // QString itself would only share its buffer.
            const QString copia(q.constData(), q.size());
            soma += copia.size();
        }
    });

    TBalanca balanca;
    // Positions count from 1 here: in S012000 the stability mark is character 1 and the weight is
    // characters 2 to 7.
    balanca.setPosicaoInicioPeso(2);
    balanca.setTamanhoPeso(6);
    balanca.setCasasDecimaisPeso(3);
    balanca.setUtilizaEstabilizacaoBalanca(1);
    balanca.setPosicaoCaracterEstabilizacao(1);
    balanca.setCaracterPesoEstavel(QStringLiteral("S"));
    double pesos = 0.0;
    const qint64 processar = mede([&] {
        for (const QString &q : quadros) {
            balanca.processarString(q);
            pesos += balanca.Peso();
        }
    });

    TBalanca cortador;
    // The same code as the STX character that opens each frame of fluxo.
    cortador.setCaracterInicioString(2);
    QString quadro;
    const qint64 cortar = mede([&] {
        for (const QString &q : fluxo) {
            cortador.geraStringLeitura(q, quadro);
            soma += quadro.size();
        }
    });

    // These frames have 18 characters against 9 in quadros, so the stream cutter needs a floor of
    // its own.
    const qint64 pisoFluxo = mede([&] {
        for (const QString &q : fluxo) {
            const QString copia(q.constData(), q.size());
            soma += copia.size();
        }
    });

    std::printf("frames: %d (checksum %lld, %.3f)\n", kQuadros, static_cast<long long>(soma),
                pesos);
    std::printf("%-38s %14.0f frames/s\n", "floor: copy each frame", porSegundo(kQuadros, piso));
    std::printf("%-38s %14.0f frames/s  (%.1fx floor time)\n", "processarString (fixed positions)",
                porSegundo(kQuadros, processar), static_cast<double>(processar) / piso);
    std::printf("%-38s %14.0f frames/s\n", "floor: copy each stream block",
                porSegundo(kQuadros, pisoFluxo));
    std::printf("%-38s %14.0f frames/s  (%.1fx floor time)\n", "geraStringLeitura (stream cutting)",
                porSegundo(kQuadros, cortar), static_cast<double>(cortar) / pisoFluxo);
    return 0;
}
