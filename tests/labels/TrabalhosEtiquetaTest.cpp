/*
 * Checks label jobs that print on background threads, from their start to an orderly stop. A job
 * enters through CriarEtq or TrabalhosEtiqueta::iniciar, prints under the shared label lock and
 * reports its end through its ConclusaoEtiqueta. The tests follow jobs by the number still
 * running, by the thread they print on and by what reaches each printer.
 */
#include "labels/TrabalhosEtiqueta.h"
#include "labels/TFixCriticalSection.h"

#include "LabelFixture.h"
#include "support/ScopedSettings.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

class TrabalhosEtiquetaTest : public LabelFixture {
protected:
    // A job that notes the thread it prints on.
    class TrabalhoAnotado : public TGeraEtiquetaTesteira {
    public:
        // The job keeps a reference to the caller's thread id, so that variable must outlive the
        // job.
        TrabalhoAnotado(const TEtiqueta &e, std::thread::id &thread)
            : TGeraEtiquetaTesteira(e, false), m_thread(thread)
        {
        }

    protected:
        bool ImprimirEtiqueta(bool secundaria) override
        {
            // Noted before the real print, so the id is known even if printing fails. The test
            // reads it only after waiting for the job's completion.
            m_thread = std::this_thread::get_id();
            return TGeraEtiquetaTesteira::ImprimirEtiqueta(secundaria);
        }

    private:
        std::thread::id &m_thread;
    };

    // Starts a job that prints one label to a printer of its own and waits
    // for it; the thread it printed on goes to thread.
    bool executarAnotado(const QString &impressora, std::thread::id &thread)
    {
        TEtiqueta e = etiquetaBase(1);
        e.portaImpressora = dir.filePath(impressora);
        criarSaida(e.portaImpressora);
        auto trabalho = std::make_unique<TrabalhoAnotado>(e, thread);
        // The completion is taken before the job is moved into iniciar; afterwards this pointer is
        // empty and couldn't be asked for it.
        const std::shared_ptr<ConclusaoEtiqueta> conclusao = trabalho->conclusao();
        TrabalhosEtiqueta::iniciar(std::move(trabalho));
        return aguardar(conclusao);
    }
};

TEST_F(TrabalhosEtiquetaTest, EncerrarStopsTheRunningJobsAndWaitsForThem)
{
    ScopedSettings settings;
    // The stalled write gives up after about a second, well inside the 20 seconds that encerrar is
    // given below.
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("1"));
    // Job A prints to a printer that takes part of the label and then stalls;
    // job B waits for the label lock meanwhile.
    const QString fifo = dir.filePath(QStringLiteral("impressora-parada"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // O_NONBLOCK lets the reading end open before any writer exists. It is never read from, so the
    // pipe fills up; the 300 KB label below exceeds the usual 64 KB pipe capacity on Linux and the
    // write stalls.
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
    // Arriving bytes prove that A is in the middle of printing before B is created. Without this
    // wait B could get the lock first.
    ASSERT_EQ(::poll(&chegou, 1, 10000), 1);
    TEtiqueta b = etiquetaBase(1);
    b.qtdEtiquetas = 2;
    auto jobB = TGeraEtiquetaTesteira::CriarEtq(b, false);
    EXPECT_EQ(TrabalhosEtiqueta::emAndamento(), 2);

    // The stop is noticed between labels: A has three to print but may report only one failure,
    // not three.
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
    // The lock must be free again after both jobs ended. It is released at once so that later
    // tests can enter it.
    ASSERT_TRUE(SecaoCriticaEtiqueta.TryEnter());
    SecaoCriticaEtiqueta.Release();
}

TEST_F(TrabalhosEtiquetaTest, JobsOneAfterAnotherShareAThreadAndStillRunAfterAStop)
{
    layoutModelo(1,
                 QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO "
                                "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"),
                 QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>^FS^XZ"));
    const QByteArray etiqueta("^XA^FDP100^FS^XZ\r\n");
    std::thread::id threads[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString impressora = QStringLiteral("impressora-%1.txt").arg(i);
        // Each job is awaited before the next one starts, so the thread that served the last job
        // is idle and can be reused.
        ASSERT_TRUE(executarAnotado(impressora, threads[i]));
        EXPECT_EQ(saida(dir.filePath(impressora)), etiqueta);
    }
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    EXPECT_TRUE(TrabalhosEtiqueta::encerrar(5000));
    EXPECT_EQ(TrabalhosEtiqueta::emAndamento(), 0);

    // The threads ended with the stop: the next job gets another.
    std::thread::id depois;
    ASSERT_TRUE(executarAnotado(QStringLiteral("impressora-depois.txt"), depois));
    // A default id would mean that the job never printed. The new id isn't compared with
    // threads[0], since the system may reuse the id of a thread that has ended.
    EXPECT_NE(depois, std::thread::id());
    EXPECT_NE(depois, std::this_thread::get_id());
    EXPECT_EQ(saida(dir.filePath(QStringLiteral("impressora-depois.txt"))), etiqueta);
    EXPECT_TRUE(TrabalhosEtiqueta::encerrar(5000));
}
