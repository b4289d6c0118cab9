/*
 * Runs label jobs from a TEtiqueta and the layouts stored in the fixture's database, then checks
 * the bytes that reached the printer, the messages shown, the recorded cancellation reasons and
 * the database rows. Template layouts such as 1 fill placeholders in a text, while export layout
 * 30 builds its output from registers and fields, usually through a temporary job file. Layouts
 * must be stored before a job runs. Jobs run on their own threads through CriarEtq, or on the
 * calling thread through TrabalhoObservado when a test needs their inner state. Jobs that write
 * straight to a port share the lock SecaoCriticaEtiqueta, which has to be free again afterwards.
 */
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TFixCriticalSection.h"

#include "LabelFixture.h"
#include "platform/db/Error.h"
#include "platform/print/CupsServer.h"
#include "platform/print/LoopbackReceiver.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RawPortPrinter.h"
#include "support/ScopedSettings.h"

#include <QDir>
#include <QEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTcpServer>
#include <QWidget>

#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The box number goes in as a parameter and comes back as the column CAIXA, so the printed text
// shows exactly which number the job bound for that label.
const char *kSqlProduto =
    "SELECT CODIGO_PRODUTO, DESCRICAO, :NUMERO_CAIXA CAIXA FROM ZAVRA_VEN.PRODUTO "
    "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO";

// A job run on the calling thread, remembering why labels were cancelled.
class TrabalhoObservado : public TGeraEtiquetaTesteira {
public:
    using TGeraEtiquetaTesteira::TGeraEtiquetaTesteira;
    // The reason is stored before anything can throw, so motivos also holds cancellations that
    // failed. With cancelamentoFalha set, the base class is not reached and no record is undone.
    void CancelarEtiqueta(const QString &motivo) override
    {
        motivos.append(motivo);
        if (cancelamentoFalha)
            throw db::Error(QStringLiteral("ORA-00054: resource busy"));
        TGeraEtiquetaTesteira::CancelarEtiqueta(motivo);
    }
    // Notes the job file's path, which a test cannot know beforehand, and can delete the file
    // between its writing and its delivery. The real delivery then runs and its result is passed
    // on.
    int EnviarArquivoPorta(const QString &arquivo, const QString &porta) override
    {
        arquivos.append(arquivo);
        if (apagarAntesDeEnviar)
            QFile::remove(arquivo);
        return TGeraEtiquetaTesteira::EnviarArquivoPorta(arquivo, porta);
    }
    QStringList motivos;
    QStringList arquivos;
    bool apagarAntesDeEnviar = false;
    bool cancelamentoFalha = false;
};

// Points the system's temporary folder elsewhere while it lives.
class TmpDir {
public:
    // The old value is saved in the initializer list, before the body overwrites the variable. The
    // setting holds for the whole process, so an object of this class must outlive the jobs that
    // should see the folder.
    explicit TmpDir(const QString &pasta) : m_antes(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", pasta.toLocal8Bit());
    }
    // An empty saved value counts as not set, so the variable is removed instead of being left
    // behind empty.
    ~TmpDir()
    {
        if (m_antes.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_antes);
    }
    // A copy would restore the variable a second time, possibly while the first object still needs
    // its folder.
    TmpDir(const TmpDir &) = delete;
    TmpDir &operator=(const TmpDir &) = delete;

private:
    QByteArray m_antes;
};

} // namespace

class TGeraEtiquetaTesteiraTest : public LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        // With product P100 and box 00000040 this template prints ^XA^FDP100|00000040^FS^XZ, the
        // line that many tests below expect.
        layoutModelo(1, QLatin1String(kSqlProduto),
                     QStringLiteral("^XA^FD<<CODIGO_PRODUTO>>|<<CAIXA>>^FS^XZ"));
    }

    // Export layout 30: register 5 (start, product, end) and register 6
    // (the weight), over the product's data.
    void layoutExportacaoCaixa(int ativo = 1,
                               const char *sql = "SELECT CODIGO_PRODUTO, PESO_PADRAO, "
                                                 "DESCRICAO_UNICODE FROM ZAVRA_VEN.PRODUTO "
                                                 "WHERE SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO")
    {
        // The layout must select every column its fields name. For product P100 register 5 gives
        // the line ^XA^FDP100^FS^XZ and register 6 gives 12,50, the weight put through the mask
        // 990D00.
        layoutExportacao(30, QLatin1String(sql), ativo);
        registroExportacao(300, 30, 5);
        registroExportacao(301, 30, 6);
        campoExportacao(300, 1, QStringLiteral("C"), QStringLiteral("^XA^FD"));
        campoExportacao(300, 2, QStringLiteral("V"), QStringLiteral("CODIGO_PRODUTO"));
        campoExportacao(300, 3, QStringLiteral("C"), QStringLiteral("^FS^XZ"));
        campoExportacao(301, 1, QStringLiteral("V"), QStringLiteral("PESO_PADRAO"),
                        QStringLiteral("990D00"), 0, 1);
    }
};

TEST_F(TGeraEtiquetaTesteiraTest, LabelsAfterTheFirstGetNewBoxNumbers)
{
    LoopbackReceiver impressora;
    // The base label already carries box 00000040. The first label keeps it and the later ones
    // draw 00000041 and 00000042 from the sequence.
    TEtiqueta e = etiquetaBase(1);
    e.qtdEtiquetas = 3;
    e.portaImpressora = impressora.address();
    ASSERT_TRUE(executar(e));
    // The receiver takes its data on its own time, so the jobs must be awaited before the list is
    // compared.
    ASSERT_TRUE(impressora.waitForJobs(3));
    EXPECT_EQ(impressora.jobs(),
              (QList<QByteArray>{"^XA^FDP100|00000040^FS^XZ\r\n", "^XA^FDP100|00000041^FS^XZ\r\n",
                                 "^XA^FDP100|00000042^FS^XZ\r\n"}));
    EXPECT_TRUE(mensagens.mensagens().isEmpty());
    // Usage is counted per printed label, not per job: one job with three labels adds three.
    EXPECT_EQ(usos(1), 3);
}

TEST_F(TGeraEtiquetaTesteiraTest, ExemptBoxesAreNeverNumbered)
{
    LoopbackReceiver impressora;
    TEtiqueta e = etiquetaBase(1);
    e.qtdEtiquetas = 2;
    e.numeroCaixa = QStringLiteral("isento");
    e.portaImpressora = impressora.address();
    ASSERT_TRUE(executar(e));
    ASSERT_TRUE(impressora.waitForJobs(2));
    EXPECT_EQ(impressora.jobs(),
              (QList<QByteArray>{"^XA^FDP100|isento^FS^XZ\r\n", "^XA^FDP100|isento^FS^XZ\r\n"}));
    // An empty number is drawn even for the first label.
    e.numeroCaixa.clear();
    e.qtdEtiquetas = 1;
    ASSERT_TRUE(executar(e));
    ASSERT_TRUE(impressora.waitForJobs(3));
    // Number 41 is the first one drawn after the base label's 40, which also proves that the two
    // exempt labels above took nothing from the sequence.
    EXPECT_EQ(impressora.jobs().at(2), QByteArray("^XA^FDP100|00000041^FS^XZ\r\n"));
}

TEST_F(TGeraEtiquetaTesteiraTest, ScreenObjectsFollowTheJobOnTheInterfaceThread)
{
    QProgressBar gauge;
    // The gauge starts at values the job must replace, so the final 1 of 1 cannot be left over
    // from the setup.
    gauge.setMaximum(50);
    gauge.setValue(20);
    QStatusBar status;
    QStringList textos;
    QObject::connect(&status, &QStatusBar::messageChanged, &status, [&](const QString &t) {
        EXPECT_EQ(QThread::currentThread(), status.thread());
        if (!t.isEmpty())
            textos.append(t);
    });
    TEtiqueta e = etiquetaBase(1);
    // A quantity of zero still prints one label. The running text shows the requested count, 1 de
    // 0, while the closing text shows the printed one, 1 de 1.
    e.qtdEtiquetas = 0;
    e.BarraProgressao = &gauge;
    e.BarraStatus = &status;
    ASSERT_TRUE(executar(e));
    EXPECT_EQ(textos, (QStringList{QStringLiteral("Etiquetas : 1 de 0"),
                                   QStringLiteral("Etiquetas Impressas: 1 de 1")}));
    EXPECT_EQ(gauge.maximum(), 1);
    EXPECT_EQ(gauge.value(), 1);
    EXPECT_EQ(saida(), QByteArray("^XA^FDP100|00000040^FS^XZ\r\n"));
}

TEST_F(TGeraEtiquetaTesteiraTest, TheSecondaryLayoutPrintsOnlyAfterTheFirst)
{
    layoutModelo(2, QLatin1String(kSqlProduto), QStringLiteral("SEGUNDA <<CODIGO_PRODUTO>>"));
    // The job offers no parameter called LOTE, so this layout fails whenever it is used, which
    // makes it the failing primary of the last case.
    layoutModelo(3, QStringLiteral("SELECT 1 X FROM DUAL WHERE 1 = :LOTE"),
                 QStringLiteral("^XA<<X>>^XZ"));
    struct Case {
        double primaria;
        double secundaria;
        int etiquetas;
    };
    // Layouts 1 and 2 print two labels. A secondary id of 0.5 or 0 counts as none and leaves one
    // label. When primary 3 fails, secondary 2 is not printed either, which leaves zero.
    const Case cases[] = {{1, 2, 2}, {1, 0.5, 1}, {1, 0, 1}, {3, 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.primaria).arg(c.secundaria).toStdString());
        LoopbackReceiver impressora;
        TEtiqueta e = etiquetaBase(1);
        e.idLayoutImpressao = c.primaria;
        e.idLayoutImpressaoSecundaria = c.secundaria;
        e.portaImpressora = impressora.address();
        ASSERT_TRUE(executar(e));
        // With no label expected there is nothing to wait for, and the size check below is the
        // whole test.
        if (c.etiquetas > 0) {
            ASSERT_TRUE(impressora.waitForJobs(c.etiquetas));
        }
        EXPECT_EQ(impressora.jobs().size(), c.etiquetas);
    }
    // Layout 2 is named in the first and last cases but used only in the first, since the failed
    // primary kept it back in the last.
    EXPECT_EQ(usos(2), 1);
    // The failed primary told the operator why.
    EXPECT_EQ(textosMensagens(),
              QStringList{QString::fromUtf8(
                  "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (3) não "
                  "previsto na Rotina de Impressão")});
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 20);
}

TEST_F(TGeraEtiquetaTesteiraTest, AMissingLayoutStopsTheWholeJob)
{
    TEtiqueta e = etiquetaBase(99);
    e.qtdEtiquetas = 3;
    // A true result means that the job came to its end, not that it printed: here it ends with a
    // message and an empty port.
    ASSERT_TRUE(executar(e));
    // Three labels were asked for, yet there is one message: the job gives up at the first label
    // instead of repeating the failure for each.
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_EQ(mensagens.mensagens().at(0).texto,
              QString::fromUtf8("Verifique a existência do Layout Informado(99)!"));
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 20);
    EXPECT_TRUE(mensagens.mensagens().at(0).disparaSom);
    EXPECT_TRUE(saida().isEmpty());
}

TEST_F(TGeraEtiquetaTesteiraTest, ExportLayoutWritesOneLinePerRegisterAndDeliversTheFile)
{
    layoutExportacaoCaixa();
    // Execute is called directly, so the job runs on this thread and its fields can be read as
    // soon as the call returns.
    TrabalhoObservado t(etiquetaBase(30), false);
    t.Execute();
    EXPECT_TRUE(t.processoTerminado());
    EXPECT_TRUE(t.motivos.isEmpty()) << t.motivos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textosMensagens().isEmpty())
        << textosMensagens().join(QLatin1Char('|')).toStdString();
    // The job file's two lines reach the port as one line.
    EXPECT_EQ(saida(), QByteArray("^XA^FDP100^FS^XZ12,50\r\n"));
    ASSERT_EQ(t.arquivos.size(), 1);
    // The job file exists only between writing and delivery. Its name ends in the box number, here
    // 00000040.
    EXPECT_FALSE(QFile::exists(t.arquivos.at(0)));
    EXPECT_TRUE(t.arquivos.at(0).endsWith(QStringLiteral("ZAVRA/etiqueta_00000040")));
    EXPECT_TRUE(t.etiquetaImpressa);
    EXPECT_EQ(usos(30), 1);
}

TEST_F(TGeraEtiquetaTesteiraTest, DirectModeSendsTheValuesAsOneText)
{
    layoutExportacaoCaixa();
    // One field of type U is enough to switch the whole label to direct sending: no job file is
    // written, so EnviarArquivoPorta is never called and arquivos stays empty.
    campoExportacao(300, 4, QStringLiteral("U"), QStringLiteral("DESCRICAO_UNICODE"));
    TrabalhoObservado t(etiquetaBase(30), false);
    t.Execute();
    EXPECT_TRUE(t.motivos.isEmpty()) << t.motivos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.arquivos.isEmpty());
    // The decoded "Aç^" keeps its letters but not its command prefix.
    EXPECT_EQ(saida(), QString::fromUtf8("^XA^FDP100^FS^XZAç 12,50\r\n").toUtf8());
    EXPECT_TRUE(t.etiquetaImpressa);
    EXPECT_FALSE(t.Impressaodll);
}

TEST_F(TGeraEtiquetaTesteiraTest, JobFileValuesCarryNoPrinterCommands)
{
    // The layout's constants are commands; a product code from the database
    // that tries to end the label and start a control command stays data.
    exec(QStringLiteral("UPDATE \"ZAVRA_VEN.PRODUTO\" SET CODIGO_PRODUTO = 'Pi^FS^XZ^XA~JR'"));
    layoutExportacaoCaixa();
    TrabalhoObservado t(etiquetaBase(30), false);
    t.Execute();
    EXPECT_TRUE(t.motivos.isEmpty()) << t.motivos.join(QLatin1Char('|')).toStdString();
    // Each caret and tilde in the value becomes a blank, so Pi^FS^XZ^XA~JR prints as Pi FS XZ XA
    // JR. The carets from the layout's own constants are untouched.
    EXPECT_EQ(saida(), QByteArray("^XA^FDPi FS XZ XA JR^FS^XZ12,50\r\n"));
}

TEST_F(TGeraEtiquetaTesteiraTest, AnInactiveLayoutIsCancelledTwice)
{
    layoutExportacaoCaixa(0);
    TrabalhoObservado t(etiquetaBase(30), false);
    t.Execute();
    const QStringList textos = textosMensagens();
    // The inactive layout first gets its own message, then the general printing error follows with
    // the layout's number and name.
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(
        textos.at(0),
        QString::fromUtf8("O Layout Informado(30) encontra-se inativo! Por favor, verifique!"));
    EXPECT_TRUE(
        textos.at(1).startsWith(QString::fromUtf8("Erro ao Imprimir Etiqueta. Verifique Lay-Out de "
                                                  "Impressão !\n30 - Caixa exportação!\n\n")));
    EXPECT_EQ(mensagens.mensagens().at(1).tamanhoFonte, 9);
    // The first reason repeats the general error behind the prefix 03-. The second, 04-, is added
    // because the label was not printed, and it brings no message of its own.
    ASSERT_EQ(t.motivos.size(), 2);
    EXPECT_EQ(t.motivos.at(0), QStringLiteral("03-") + textos.at(1));
    EXPECT_EQ(t.motivos.at(1), QString::fromUtf8("04-Falha na impressão"));
    EXPECT_TRUE(saida().isEmpty());
    // The use is counted even though nothing was printed.
    EXPECT_EQ(usos(30), 1);
}

TEST_F(TGeraEtiquetaTesteiraTest, AnExportWithoutDataListsItsParameters)
{
    layoutExportacaoCaixa();
    TEtiqueta e = etiquetaBase(30);
    // No product has this number, so the layout's query returns no row. The message lists the
    // bound parameters so that the operator can see what was searched for.
    e.sequencialProduto = 555;
    TrabalhoObservado t(e, false);
    t.Execute();
    const QString esperado = QString::fromUtf8(
        "Etiqueta não impressa, faça a pesagem novamente.Layout (30) ! Parametros: "
        "SEQUENCIAL_PRODUTO = 555\nTotal parametros: 1");
    EXPECT_EQ(textosMensagens(), QStringList{esperado});
    // The text shown to the operator is also stored as the first reason, behind 02-. The closing
    // 04- reason is recorded without a second message.
    EXPECT_EQ(t.motivos, (QStringList{QStringLiteral("02-") + esperado,
                                      QString::fromUtf8("04-Falha na impressão")}));
}

TEST_F(TGeraEtiquetaTesteiraTest, AJobFileThatDisappearedIsCancelledSilently)
{
    layoutExportacaoCaixa();
    TrabalhoObservado t(etiquetaBase(30), false);
    // The file is gone by the time the delivery opens it. That fails without a message, so the 04-
    // reason is the only trace besides etiquetaImpressa staying false.
    t.apagarAntesDeEnviar = true;
    t.Execute();
    EXPECT_TRUE(textosMensagens().isEmpty());
    EXPECT_EQ(t.motivos, QStringList{QString::fromUtf8("04-Falha na impressão")});
    EXPECT_FALSE(t.etiquetaImpressa);
    EXPECT_TRUE(saida().isEmpty());
}

TEST_F(TGeraEtiquetaTesteiraTest, TheJobFileGoesWhateverFailsAfterItWasWritten)
{
    layoutExportacaoCaixa();
    struct Caso {
        const char *nome;
        // Runs after the job is built but before Execute, so a case can change both the label's
        // data and the switches of the observed job.
        std::function<void(TrabalhoObservado &)> prepara;
    };
    const Caso casos[] = {
        {"slaughter-registry mark stops the job",
         [](TrabalhoObservado &t) {
             t.etiqueta.setaImpressaoClassificacaoFinalRastreabilidade = true;
             t.etiqueta.cracha = QStringLiteral("1234");
         }},
        {"cancellation after a failed delivery fails",
         [this](TrabalhoObservado &t) {
             // The folder sem does not exist, so the delivery fails first. The cancellation that
             // follows then throws, which takes the job out through its error path with the job
             // file already written.
             t.etiqueta.portaImpressora = dir.filePath(QStringLiteral("sem/pasta"));
             t.cancelamentoFalha = true;
         }},
    };
    const QString temp = dir.filePath(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // With a private temporary folder, the check below sees only files left by these jobs and none
    // from other programs or tests.
    const TmpDir tmpdir(temp);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TrabalhoObservado t(etiquetaBase(30), false);
        c.prepara(t);
        t.Execute();
        // The job must report its end even after an exception, or whoever waits for it would never
        // be released.
        EXPECT_TRUE(t.processoTerminado());
        EXPECT_FALSE(t.etiquetaImpressa);
        EXPECT_EQ(QDir(temp + QStringLiteral("/ZAVRA")).entryList(QDir::Files), QStringList());
    }
}

TEST_F(TGeraEtiquetaTesteiraTest, PortJobsWaitForEachOtherButSpooledOnesDoNot)
{
    // Job A writes more than a pipe holds into a FIFO the test reads only
    // later, so it holds the label lock until then.
    const QString fifo = dir.filePath(QStringLiteral("impressora-lenta"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // The read end is opened first and without blocking: it succeeds with no writer there, and job
    // A then finds a reader when it opens the other end.
    const int leitor = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    // These 307200 bytes exceed the 65536 a Linux pipe holds by default, so the write cannot
    // finish until the test starts reading.
    const QString grande = QString(300 * 1024, QLatin1Char('Z'));
    layoutModelo(4, QLatin1String(kSqlProduto),
                 QStringLiteral("^XA^FD") + grande + QStringLiteral("^FS^XZ"));

    TEtiqueta a = etiquetaBase(4);
    a.portaImpressora = fifo;
    auto jobA = TGeraEtiquetaTesteira::CriarEtq(a, false);
    // A writes holding the lock: once data arrives, it has the lock.
    pollfd chegou{leitor, POLLIN, 0};
    // Job B must not start before this point. It could otherwise take the lock first and finish,
    // and the checks on waiting would prove nothing.
    ASSERT_EQ(::poll(&chegou, 1, 10000), 1);

    TEtiqueta b = etiquetaBase(1);
    b.portaImpressora = dir.filePath(QStringLiteral("b.txt"));
    criarSaida(b.portaImpressora);
    auto jobB = TGeraEtiquetaTesteira::CriarEtq(b, false);
    TEtiqueta c = etiquetaBase(1);
    // This is what sets C apart from B: a job for the spooler does not take the label lock, so it
    // can finish while A still holds it.
    c.usaSpoolImpressora = true;
    c.portaImpressora = dir.filePath(QStringLiteral("c.txt"));
    criarSaida(c.portaImpressora);
    auto jobC = TGeraEtiquetaTesteira::CriarEtq(c, false);

    // C has to be awaited before looking at A and B. Its finished label shows that there was time
    // to print, so B's empty output comes from waiting for the lock.
    ASSERT_TRUE(aguardar(jobC));
    EXPECT_EQ(saida(c.portaImpressora), QByteArray("^XA^FDP100|00000040^FS^XZ\r\n"));
    EXPECT_FALSE(jobA->processoTerminado());
    EXPECT_FALSE(jobB->processoTerminado());
    EXPECT_TRUE(saida(b.portaImpressora).isEmpty());
    EXPECT_FALSE(SecaoCriticaEtiqueta.TryEnter());

    // Everything A sends, until it closes its end.
    QByteArray lido;
    char buf[65536];
    for (;;) {
        pollfd pronto{leitor, POLLIN, 0};
        // The wait also ends when the writer closes its end, so the loop gets to the read that
        // returns zero. Ten seconds without either fails the test instead of hanging it.
        ASSERT_GT(::poll(&pronto, 1, 10000), 0);
        const ssize_t n = ::read(leitor, buf, sizeof buf);
        if (n == 0)
            break;
        // A negative result, such as no data yet on the non-blocking descriptor, is passed over
        // and the loop polls again.
        if (n > 0)
            lido.append(buf, static_cast<qsizetype>(n));
    }
    ::close(leitor);
    ASSERT_TRUE(aguardar(jobA));
    ASSERT_TRUE(aguardar(jobB));
    // The total is 307200 + 14 = 307214 bytes, so nothing was lost while the writer was held up by
    // the full pipe.
    EXPECT_EQ(lido.size(), grande.size() + 14); // "^XA^FD", "^FS^XZ", CR LF
    EXPECT_EQ(saida(b.portaImpressora), QByteArray("^XA^FDP100|00000040^FS^XZ\r\n"));
    ASSERT_TRUE(SecaoCriticaEtiqueta.TryEnter());
    // A successful TryEnter takes the lock, so it must be given back here or later port jobs would
    // wait for it.
    SecaoCriticaEtiqueta.Release();
}

TEST_F(TGeraEtiquetaTesteiraTest, APrinterThatStopsTakingDataFailsTheLabelAndFreesTheLock)
{
    ScopedSettings settings;
    // Sets the limit for a stalled printer to one second, which keeps the test short. It must be
    // set before the job starts.
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("1"));
    const QString fifo = dir.filePath(QStringLiteral("impressora-parada"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Connected, and never reading.
    const int leitor = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    layoutModelo(4, QLatin1String(kSqlProduto),
                 QStringLiteral("^XA^FD") + QString(300 * 1024, QLatin1Char('Z')) +
                     QStringLiteral("^FS^XZ"));
    TEtiqueta e = etiquetaBase(4);
    e.portaImpressora = fifo;
    auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(aguardar(job));
    ::close(leitor);
    // A template label reports a stalled write with the same text as a port that cannot be opened.
    EXPECT_EQ(textosMensagens(),
              QStringList{QString::fromUtf8("Problemas ao abrir conexão com a porta ") + fifo +
                          QStringLiteral(" da impressora !")});
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 20);
    // The lock must be free after the failure too, or one stopped printer would hold up the label
    // jobs that write to ports.
    ASSERT_TRUE(SecaoCriticaEtiqueta.TryEnter());
    SecaoCriticaEtiqueta.Release();
}

TEST_F(TGeraEtiquetaTesteiraTest, AnUnmappedLegacyPrinterNameFailsAndWritesNoFile)
{
    const QString pasta = dir.filePath(QStringLiteral("trabalho"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString cwdAntes = QDir::currentPath();
    // An empty working folder makes a stray file visible: a job that took LPT1 for a relative path
    // would create it here.
    ASSERT_TRUE(QDir::setCurrent(pasta));
    layoutExportacaoCaixa();

    TEtiqueta modelo = etiquetaBase(1);
    modelo.portaImpressora = QStringLiteral("LPT1");
    TrabalhoObservado t1(modelo, false);
    t1.Execute();
    TEtiqueta exportacao = etiquetaBase(30);
    exportacao.portaImpressora = QStringLiteral("LPT1");
    TrabalhoObservado t2(exportacao, false);
    t2.Execute();
    // The current folder belongs to the whole process, so it is put back before the checks, and
    // later tests do not run inside this one's folder.
    QDir::setCurrent(cwdAntes);

    EXPECT_FALSE(t1.etiquetaImpressa);
    EXPECT_FALSE(t2.etiquetaImpressa);
    // The two texts tell the delivery paths apart: the template label speaks of opening a
    // connection with the port, the job file only of opening the port.
    EXPECT_EQ(textosMensagens(),
              (QStringList{QString::fromUtf8("Problemas ao abrir conexão com a porta LPT1 da "
                                             "impressora !"),
                           QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !")}));
    EXPECT_EQ(t2.motivos, QStringList{QString::fromUtf8("04-Falha na impressão")});
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A network printer that resets the connection has not printed the label:
// the label fails with the printing alarm, whenever the reset came.
TEST_F(TGeraEtiquetaTesteiraTest, APrinterThatResetsTheConnectionFailsTheLabelWithTheAlarm)
{
    layoutExportacaoCaixa();
    struct Caso {
        const char *como;
        RawPortPrinter::Behaviour comportamento;
        // How much the printer reads before it resets the connection; it is 0 where the reset
        // comes at once.
        qsizetype parte;
        int layout;
        const char *mensagem; // %1: the printer
    };
    const Caso casos[] = {
        {"template, reset at once", RawPortPrinter::Behaviour::ResetAtOnce, 0, 1,
         "Problemas ao abrir conexão com a porta %1 da impressora !"},
        {"template, reset after part", RawPortPrinter::Behaviour::ReadPartThenReset, 8, 1,
         "Problemas ao abrir conexão com a porta %1 da impressora !"},
        {"job file, reset at once", RawPortPrinter::Behaviour::ResetAtOnce, 0, 30, nullptr},
        {"job file, reset after part", RawPortPrinter::Behaviour::ReadPartThenReset, 8, 30,
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        RawPortPrinter impressora(c.comportamento, c.parte);
        // The messages pile up over the cases, so the count taken before the job marks where this
        // case's own messages begin.
        const int antes = static_cast<int>(mensagens.mensagens().size());
        TEtiqueta e = etiquetaBase(c.layout);
        e.portaImpressora = impressora.address();
        TrabalhoObservado t(e, false);
        t.Execute();
        EXPECT_FALSE(t.etiquetaImpressa);
        const auto vistas = mensagens.mensagens().mid(antes);
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_TRUE(vistas.at(0).disparaSom);
        // A null text marks the job file cases, where the failing step depends on when the reset
        // is noticed, so one of three messages is accepted.
        if (c.mensagem) {
            EXPECT_EQ(vistas.at(0).texto, QString::fromUtf8(c.mensagem).arg(e.portaImpressora));
        } else {
            // The job file's delivery names the step that failed; a reset at
            // once may come before the connection is even established.
            const QStringList passos{
                QStringLiteral("Problemas ao abrir a porta ") + e.portaImpressora +
                    QStringLiteral(" da impressora !"),
                QStringLiteral("Problemas ao enviar dados para a impressora !"),
                QString::fromUtf8("Problemas ao fechar a conexão com a impressora !")};
            EXPECT_TRUE(passos.contains(vistas.at(0).texto)) << vistas.at(0).texto.toStdString();
            EXPECT_EQ(t.motivos, QStringList{QString::fromUtf8("04-Falha na impressão")});
        }
    }
}

// The station's printer name comes from the database; one that names an
// ordinary file, the plant database say, fails the label and leaves the file
// as it was, whichever way the label goes out.
TEST_F(TGeraEtiquetaTesteiraTest, APrinterNameThatIsAnOrdinaryFileFailsAndLeavesItUntouched)
{
    // The explicit length 16 keeps the closing zero byte, at which a plain conversion from the
    // literal would stop. With the filler the file has 16 + 8192 = 8208 bytes.
    const QByteArray banco = QByteArray("SQLite format 3\0", 16) + QByteArray(8192, '\x07');
    const QString caminho = dir.filePath(QStringLiteral("fabrica.db"));
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(banco);
    }
    layoutExportacaoCaixa();
    TEtiqueta modelo = etiquetaBase(1);
    modelo.portaImpressora = caminho;
    TrabalhoObservado t1(modelo, false);
    t1.Execute();
    TEtiqueta exportacao = etiquetaBase(30);
    exportacao.portaImpressora = caminho;
    TrabalhoObservado t2(exportacao, false);
    t2.Execute();

    EXPECT_FALSE(t1.etiquetaImpressa);
    EXPECT_FALSE(t2.etiquetaImpressa);
    EXPECT_EQ(textosMensagens(),
              (QStringList{QString::fromUtf8("Problemas ao abrir conexão com a porta ") + caminho +
                               QStringLiteral(" da impressora !"),
                           QStringLiteral("Problemas ao abrir a porta ") + caminho +
                               QStringLiteral(" da impressora !")}));
    EXPECT_EQ(t2.motivos, QStringList{QString::fromUtf8("04-Falha na impressão")});
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole content catches a label appended to the file as well as a file cut short
    // by being opened for writing.
    EXPECT_EQ(f.readAll(), banco);
}

TEST_F(TGeraEtiquetaTesteiraTest, CancellingUndoesTheLabelsRecords)
{
    // Lot 70 is the one this label created and lot 60 the one before it, with both of its flags
    // set, so that the cancellation has something to undo in each.
    exec(QStringLiteral("INSERT INTO \"ZAVRA_PCP.LOTE_ENTRADA\" VALUES (70, '00000040', 0, 0), "
                        "(60, '00000030', 1, 1)"));
    exec(QStringLiteral("INSERT INTO \"ZAVRA_PCP.ITEM_PRATELEIRA\" VALUES (1, 70), (2, 71)"));
    const double hoje = core::DateTime::now().wholeDay().days();
    // Movements 1 and 2 share the same moment, today at noon, and movement 3 is three days old.
    // Only number 2 may be deleted: between equal times the higher id counts as the latest.
    exec(QStringLiteral("INSERT INTO \"ZAVRA_PCP.CONTA_CORRENTE_LOTE\" VALUES (1, 60, %1), (2, 60, "
                        "%1), (3, 60, %2)")
             .arg(hoje + 0.5)
             .arg(hoje - 3));
    TEtiqueta e = etiquetaBase(1);
    e.atualizaPrateleira = true;
    e.geraLoteEntrada = true;
    e.reprocessamento = 1;
    e.idLoteEntradaGerado = core::Variant::fromInt(70);
    e.idLoteAnteriorRep = core::Variant::fromInt(60);
    TGeraEtiquetaTesteira t(e, false);
    t.CancelarEtiqueta(QStringLiteral("04-Falha na impressão"));

    EXPECT_TRUE(scalar(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM \"ZAVRA_PCP.ITEM_PRATELEIRA\" "
                                      "WHERE ID_ITEM_PRATELEIRA = 1"))
                    .isNull());
    // The item tied to lot 71 belongs to another label and must keep its link, so only rows that
    // point to lot 70 are released.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM \"ZAVRA_PCP.ITEM_PRATELEIRA\" "
                                    "WHERE ID_ITEM_PRATELEIRA = 2"))
                  .toInt(),
              71);
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" WHERE ID_LOTE_ENTRADA = 70"))
            .toInt(),
        0);
    EXPECT_EQ(
        engine->packageVariable(QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_MOTIVO_NAO_IMPRESSAO"))
            .toString(),
        QString::fromUtf8("04-Falha na impressão"));
    // The cancelling mark is back at 0 after the work, while the reason above stays readable in
    // its package variable.
    EXPECT_EQ(
        engine->packageVariable(QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO"))
            .toInt(),
        0);
    // The flags start at 1 + 1 = 2, and since neither is ever negative here, a sum of 0 means both
    // were cleared.
    EXPECT_EQ(scalar(QStringLiteral("SELECT REPROCESSAMENTO + CANCELADO FROM "
                                    "\"ZAVRA_PCP.LOTE_ENTRADA\" WHERE ID_LOTE_ENTRADA = 60"))
                  .toInt(),
              0);
    // Only the latest movement of today goes.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(ID_CONTA_CORRENTE_LOTE) FROM "
                                    "\"ZAVRA_PCP.CONTA_CORRENTE_LOTE\""))
                  .toString(),
              QStringLiteral("1,3"));
}

class EnviarArquivoTest : public LabelFixture {
protected:
    // Writes a job file of three lines, each ended by CR LF, so a test can tell whether a delivery
    // joins the lines or keeps them. The path returned lies in the fixture's folder.
    QString arquivoDeTresLinhas()
    {
        const QString path = dir.filePath(QStringLiteral("etiqueta_1"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("^XA\r\n^FDum^FS\r\n^XZ\r\n");
        return path;
    }
};

TEST_F(EnviarArquivoTest, AJobFileReachesAPortAsOneLine)
{
    TGeraEtiquetaTesteira t(etiquetaBase(1), false);
    EXPECT_EQ(t.EnviarArquivoPorta(arquivoDeTresLinhas(), porta()), 0);
    // The breaks between the lines are dropped and a single CR LF closes the label.
    EXPECT_EQ(saida(), QByteArray("^XA^FDum^FS^XZ\r\n"));
    EXPECT_TRUE(mensagens.mensagens().isEmpty());
}

TEST_F(EnviarArquivoTest, PrnInLowerCaseIsAPrinterName)
{
    // Not the default printer: a name like LPT1, mapped in the settings.
    ScopedSettings settings;
    // The setting is stored in capitals and the call below asks for prn, so the lookup has to
    // ignore case to reach the port.
    settings.set(QStringLiteral("printers/PRN"), porta());
    TGeraEtiquetaTesteira t(etiquetaBase(1), false);
    EXPECT_EQ(t.EnviarArquivoPorta(arquivoDeTresLinhas(), QStringLiteral("prn")), 0);
    EXPECT_EQ(saida(), QByteArray("^XA^FDum^FS^XZ\r\n"));
}

TEST_F(EnviarArquivoTest, ProblemsWithThePortAreShown)
{
    TGeraEtiquetaTesteira t(etiquetaBase(1), false);
    const QString porta = dir.filePath(QStringLiteral("sem/pasta"));
    EXPECT_EQ(t.EnviarArquivoPorta(arquivoDeTresLinhas(), porta), 1);
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_EQ(mensagens.mensagens().at(0).texto, QStringLiteral("Problemas ao abrir a porta ") +
                                                     porta + QStringLiteral(" da impressora !"));
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 20);
    EXPECT_TRUE(t.disparaSomErro);
    // A missing file fails without a message of its own.
    EXPECT_EQ(t.EnviarArquivoPorta(dir.filePath(QStringLiteral("sumiu")), porta), 1);
    // The count stays at 1: the second call returned 1 as well but added no message, which leaves
    // it to the caller to report a missing job file.
    EXPECT_EQ(mensagens.mensagens().size(), 1);
}

TEST_F(EnviarArquivoTest, WithoutASpoolerThereIsNoDefaultPrinter)
{
    quint16 fechada = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // the block, so the number then belongs to a port where nobody answers.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        fechada = probe.serverPort();
    }
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(fechada).toUtf8());
    // The printer list is one shared object, so a printer chosen by an earlier test has to be
    // cleared for the search for a default to take place.
    print::PrinterList::instance().setCurrent(QString());
    TGeraEtiquetaTesteira t(etiquetaBase(1), false);
    EXPECT_NE(t.EnviarArquivoSpool(arquivoDeTresLinhas(), QString()), 0);
    qunsetenv("CUPS_SERVER");
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_EQ(mensagens.mensagens().at(0).texto,
              QString::fromUtf8(
                  "Impressora Padrão não localizada !\nCaso não exista impressora Padrão Instale "
                  "uma ou use impressão diretamente para porta da Impressora selecionando por "
                  "exemplo a porta \"LPT1\"!"));
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 9);
}

TEST_F(EnviarArquivoTest, ThroughTheSpoolerTheFileArrivesUnchanged)
{
    LoopbackReceiver impressora;
    CupsServer server;
    // The start returns a text describing the problem, empty on success. A machine that cannot run
    // the scheduler skips the test instead of failing it.
    const QString problema = server.start({{QStringLiteral("linha1"), impressora.address(), true}});
    if (!problema.isEmpty())
        GTEST_SKIP() << "CUPS scheduler could not start here: " << problema.toStdString();
    print::PrinterList::instance().setCurrent(QString());
    TGeraEtiquetaTesteira t(etiquetaBase(1), false);
    EXPECT_EQ(t.EnviarArquivoSpool(arquivoDeTresLinhas(), QString()), 0);
    ASSERT_TRUE(impressora.waitForJobs(1)) << server.log().toStdString();
    // Unlike the way to a port, which joins the lines, the spooler gets the file byte for byte
    // with its three line ends.
    EXPECT_EQ(impressora.jobs().at(0), QByteArray("^XA\r\n^FDum^FS\r\n^XZ\r\n"));
    EXPECT_TRUE(mensagens.mensagens().isEmpty());

    // An export label with the spooler option goes the same way.
    layoutExportacao(30, QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE "
                                        "SEQUENCIAL_PRODUTO = :SEQUENCIAL_PRODUTO"));
    registroExportacao(300, 30, 1);
    registroExportacao(301, 30, 2);
    campoExportacao(300, 1, QStringLiteral("C"), QStringLiteral("^XA"));
    campoExportacao(301, 1, QStringLiteral("V"), QStringLiteral("CODIGO_PRODUTO"));
    TEtiqueta e = etiquetaBase(30);
    e.usaSpoolImpressora = true;
    ASSERT_TRUE(executar(e));
    ASSERT_TRUE(impressora.waitForJobs(2)) << server.log().toStdString();
    // Two registers give two lines, ^XA and P100, and both line ends survive because the job file
    // goes out through the spooler.
    EXPECT_EQ(impressora.jobs().at(1), QByteArray("^XA\r\nP100\r\n"));
}

TEST_F(TGeraEtiquetaTesteiraTest, TheCallersDataSetsAndPanelAreRefreshed)
{
    db::Query rastreabilidade(QStringLiteral("Data_Base"));
    rastreabilidade.setSql(QStringLiteral("SELECT COUNT(*) N FROM ZAVRA_VEN.PRODUTO"));
    rastreabilidade.open();
    db::Query saldo(QStringLiteral("Data_Base"));
    saldo.setSql(
        QStringLiteral("SELECT CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO ORDER BY CODIGO_PRODUTO"));
    saldo.open();
    // Moves to the second of two rows, P200. Once P150 is added it becomes the third, so a refresh
    // that only kept the row's position would land on P150.
    saldo.moveTo(1);
    ASSERT_EQ(saldo.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString(),
              QStringLiteral("P200"));
    exec(QStringLiteral("CREATE TABLE \"ZAVRA_PCP.PALLET\" (ID_PALLET NUMBER)"));
    db::Query pallet(QStringLiteral("Data_Base"));
    pallet.setSql(QStringLiteral("SELECT ID_PALLET FROM ZAVRA_PCP.PALLET"));
    pallet.open();
    pallet.close();
    // The query was opened once while the table existed. Dropping the table now makes its refresh
    // fail, which should bring a message without stopping the job.
    exec(QStringLiteral("DROP TABLE \"ZAVRA_PCP.PALLET\""));
    // New data the refresh must bring.
    exec(QStringLiteral(
        "INSERT INTO \"ZAVRA_VEN.PRODUTO\" VALUES (150, 'P150', 'Fraldinha', 1, NULL)"));

    QWidget painel;
    int exibicoes = 0;
    struct Contador : QObject {
        int *n;
        explicit Contador(int *c) : n(c) {}
        // The panel is hidden again by the time the job ends, so its final state cannot show that
        // it ever appeared; counting Show events can. Returning false lets the event go on to the
        // panel.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                ++*n;
            return false;
        }
    } contador(&exibicoes);
    painel.installEventFilter(&contador);

    TEtiqueta e = etiquetaBase(1);
    e.Q_Rastreabilidade = &rastreabilidade;
    e.Q_SaldoProducao = &saldo;
    e.Q_BuscaPallet = &pallet;
    e.pnlConfirmaPesagem = &painel;
    ASSERT_TRUE(executar(e));

    EXPECT_EQ(rastreabilidade.fieldByName(QStringLiteral("N")).asInteger(), 3);
    EXPECT_EQ(saldo.recordCount(), 3);
    // The refreshed set has three rows and still stands on P200, so the record was found again by
    // its content.
    EXPECT_EQ(saldo.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString(),
              QStringLiteral("P200"));
    EXPECT_EQ(textosMensagens(),
              QStringList{QString::fromUtf8("Problemas com a impressão da Etiqueta Pallet!")});
    EXPECT_EQ(exibicoes, 1);
    EXPECT_FALSE(painel.isVisible());
}
