#include "labels/TrabalhosEtiqueta.h"
#include "labels/TFixCriticalSection.h"

#include "LabelFixture.h"
#include "support/ScopedSettings.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

class TrabalhosEtiquetaTest : public LabelFixture {};

TEST_F(TrabalhosEtiquetaTest, EncerrarStopsTheRunningJobsAndWaitsForThem)
{
    ScopedSettings settings;
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("1"));
    // Job A prints to a printer that takes part of the label and then stalls;
    // job B waits for the label lock meanwhile.
    const QString fifo = dir.filePath(QStringLiteral("impressora-parada"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const int leitor = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    layoutModelo(4, QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO"),
                 QStringLiteral("^XA^FD") + QString(300 * 1024, QLatin1Char('Z')) +
                     QStringLiteral("<<CODIGO_PRODUTO>>^FS^XZ"));
    layoutModelo(1, QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO"),
                 QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));

    TEtiqueta a = etiquetaBase(4);
    a.qtdEtiquetas = 3;
    a.portaImpressora = fifo;
    auto jobA = TGeraEtiquetaTesteira::CriarEtq(a, false);
    pollfd chegou{leitor, POLLIN, 0};
    ASSERT_EQ(::poll(&chegou, 1, 10000), 1);
    TEtiqueta b = etiquetaBase(1);
    b.qtdEtiquetas = 2;
    auto jobB = TGeraEtiquetaTesteira::CriarEtq(b, false);
    EXPECT_EQ(TrabalhosEtiqueta::emAndamento(), 2);

    EXPECT_TRUE(TrabalhosEtiqueta::encerrar(20000));
    ::close(leitor);
    EXPECT_TRUE(jobA->processoTerminado());
    EXPECT_TRUE(jobB->processoTerminado());
    EXPECT_EQ(TrabalhosEtiqueta::emAndamento(), 0);
    // A ended after the label in hand (whose printer failed); B printed none.
    EXPECT_EQ(textosMensagens(),
              QStringList{QString::fromUtf8("Problemas ao abrir conexão com a porta ") + fifo +
                          QStringLiteral(" da impressora !")});
    EXPECT_TRUE(saida().isEmpty());
    ASSERT_TRUE(SecaoCriticaEtiqueta.TryEnter());
    SecaoCriticaEtiqueta.Release();
}
