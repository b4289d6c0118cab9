// "producao run-line" as a user runs it: its help, its usage errors and the
// reasons a line does not start.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

namespace {

class RunLineCommandTest : public HostFixture {
protected:
    QProcessEnvironment ambiente() const override
    {
        QProcessEnvironment env = HostFixture::ambiente();
        env.insert(QStringLiteral("PRODUCAO_TAG_LIBRARY"),
                   QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
        env.insert(QStringLiteral("PRODUCAO_TAG_MAP"),
                   QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"));
        return env;
    }

    static quint16 portaLivre()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }
};

TEST_F(RunLineCommandTest, HelpNamesEveryOption)
{
    const Saida r = run({QStringLiteral("run-line"), QStringLiteral("--help")});
    EXPECT_EQ(r.codigo, 0);
    for (const char *opcao : {"--db", "--line", "--date", "--station", "--boxes"})
        EXPECT_TRUE(r.out.contains(QLatin1String(opcao))) << opcao;
    const Saida geral = run({QStringLiteral("--help")});
    EXPECT_TRUE(geral.out.contains(QStringLiteral("run-line"))) << geral.out.toStdString();
}

TEST_F(RunLineCommandTest, UsageErrorsExitWithTwo)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    const QStringList casos[] = {
        {QStringLiteral("--line"), QStringLiteral("4")},
        {QStringLiteral("--db"), m_dbFile},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("quatro")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--date"), QStringLiteral("2024-03-15")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--boxes"), QStringLiteral("0")},
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + args);
        EXPECT_EQ(r.codigo, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: producao run-line")))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(RunLineCommandTest, ALineThatCannotStartExitsWithItsReason)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    const struct {
        QStringList args;
        QString motivo;
    } casos[] = {
        {{QStringLiteral("--db"), m_dir.filePath(QStringLiteral("nenhum.db")),
          QStringLiteral("--line"), QStringLiteral("4")},
         QStringLiteral("no database")},
        {{QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("99")},
         QStringLiteral("line 99 is not an active automated line of this user")},
        // A workstation without scale parameters cannot run a reader line.
        {{QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
          QStringLiteral("--date"), QStringLiteral("15/03/2024"), QStringLiteral("--station"),
          QStringLiteral("NINGUEM")},
         QString::fromUtf8("Não existem balanças parametrizadas")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo.toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + c.args);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(c.motivo)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST_F(RunLineCommandTest, ATorfresmaLineRecordsAndAnswersEachBox)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    // The demo line listens on 9102; a free port keeps parallel runs apart.
    const quint16 porta = portaLivre();
    ASSERT_EQ(run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                   QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = %1 "
                                  "WHERE ID_LINHA_PRODUCAO = 2")
                       .arg(porta)})
                  .codigo,
              0);
    QProcess controlador;
    controlador.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/torfresma_sim"),
                      {QStringLiteral("--port"), QString::number(porta), QStringLiteral("--box"),
                       QStringLiteral("0000123450000002001R1010%21000g"), QStringLiteral("--box"),
                       QStringLiteral("0000123450000002002R1010%00000g")});
    ASSERT_TRUE(controlador.waitForStarted(5000));
    const Saida r =
        run({QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
             QStringLiteral("2"), QStringLiteral("--boxes"), QStringLiteral("2")});
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    const QStringList linhas = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(linhas.at(0).endsWith(
        QStringLiteral("\t2001\t0000123450000002001R1010%21000g\tGerado Lote Entrada")))
        << linhas.at(0).toStdString();
    EXPECT_TRUE(linhas.at(1).endsWith(QString::fromUtf8(
        "\t2002\t0000123450000002002R1010%00000g\tERROR_0002: Não leitura de peso na balança")))
        << linhas.at(1).toStdString();
    ASSERT_TRUE(controlador.waitForFinished(10000));
    const QString respostas = QString::fromUtf8(controlador.readAllStandardOutput());
    EXPECT_TRUE(respostas.contains(QString::fromUtf8("reply 1: 200: Transação OK")))
        << respostas.toStdString();
    EXPECT_TRUE(respostas.contains(
        QString::fromUtf8("reply 2: 400: ERROR_0002: Não leitura de peso na balança")))
        << respostas.toStdString();
}

TEST_F(RunLineCommandTest, SigtermStopsAWaitingLine)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    ASSERT_EQ(run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                   QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = %1 "
                                  "WHERE ID_LINHA_PRODUCAO = 2")
                       .arg(portaLivre())})
                  .codigo,
              0);
    QProcess p;
    p.setProcessEnvironment(HostFixture::ambiente());
    p.start(QStringLiteral(PRODUCAO_HOST_PATH),
            {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
             QStringLiteral("2")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString erro;
    const QDeadlineTimer prazo(20000);
    while (!erro.contains(QString::fromUtf8("ERP Disponível - Aguardando...")) &&
           !prazo.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        erro += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(erro.contains(QString::fromUtf8("ERP Disponível - Aguardando...")))
        << erro.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    erro += QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(erro.contains(QStringLiteral("Parado"))) << erro.toStdString();
}

// The reader-and-scale line's reader named as the plant database names it
// (COM1), pointed by the installation's settings at the device it is on.
TEST_F(RunLineCommandTest, TheReaderLineOpensItsPortWhereTheSettingsPointIt)
{
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    // Both stand-ins take what to send on their input; each says it is
    // ready on its first line of output.
    auto iniciaDuble = [](QProcess &p, const char *programa, const QStringList &args) {
        p.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/") + QString::fromLatin1(programa), args);
        EXPECT_TRUE(p.waitForStarted(5000));
        EXPECT_TRUE(p.waitForReadyRead(5000));
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    QProcess leitor;
    const QString pronto = iniciaDuble(leitor, "reader_sim", {});
    ASSERT_TRUE(pronto.startsWith(QStringLiteral("reader on /dev/"))) << pronto.toStdString();
    {
        QFile f(m_settings);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[serial]\nCOM1=" + pronto.mid(QStringLiteral("reader on ").size()).toUtf8() +
                "\n");
    }
    const quint16 portaBalanca = portaLivre();
    QProcess balanca;
    ASSERT_FALSE(iniciaDuble(balanca, "scale_sim",
                            {QStringLiteral("--tcp"), QString::number(portaBalanca),
                             QStringLiteral("--input")})
                     .isEmpty());
    ASSERT_EQ(run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                   QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA_ITEM SET IP_PORTA = %1")
                       .arg(portaBalanca)})
                  .codigo,
              0);

    QProcess linha;
    linha.setProcessEnvironment(ambiente());
    linha.start(QStringLiteral(PRODUCAO_HOST_PATH),
                {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                 QStringLiteral("--line"), QStringLiteral("4"), QStringLiteral("--boxes"),
                 QStringLiteral("1")});
    ASSERT_TRUE(linha.waitForStarted(5000));
    // The box goes on the scale once the line holds the scale's connection
    // and waits for a box (a box's start clears what the reader read), and
    // its code is read while it lies there, as the demo's boxes are.
    QString escala;
    QString diagnostico;
    const QDeadlineTimer prazo(20000);
    while (!(escala.contains(QStringLiteral("connected")) &&
             diagnostico.contains(QString::fromUtf8("ERP Disponível - Aguardando..."))) &&
           !prazo.hasExpired() && linha.state() == QProcess::Running) {
        balanca.waitForReadyRead(50);
        escala += QString::fromUtf8(balanca.readAll());
        linha.waitForReadyRead(50);
        diagnostico += QString::fromUtf8(linha.readAllStandardError());
    }
    ASSERT_TRUE(escala.contains(QStringLiteral("connected"))) << diagnostico.toStdString();
    QThread::msleep(200);
    balanca.write("21\n");
    EXPECT_TRUE(balanca.waitForBytesWritten(5000));
    QThread::msleep(300);
    // A code that comes while the line opens its reader is lost, as on a
    // real line; the reader reads it again until the box is taken.
    const QString codigo = QStringLiteral("0000123450000004001R1010%");
    const QDeadlineTimer prazoCaixa(30000);
    while (linha.state() == QProcess::Running && !prazoCaixa.hasExpired()) {
        leitor.write(codigo.toLatin1() + "\n");
        EXPECT_TRUE(leitor.waitForBytesWritten(5000));
        linha.waitForFinished(500);
    }
    EXPECT_EQ(linha.state(), QProcess::NotRunning);
    const QString saida = QString::fromUtf8(linha.readAllStandardOutput());
    leitor.waitForReadyRead(1000);
    const QString lido = QString::fromUtf8(leitor.readAll());
    leitor.kill();
    balanca.kill();
    leitor.waitForFinished(5000);
    balanca.waitForFinished(5000);
    EXPECT_EQ(linha.exitCode(), 0);
    EXPECT_TRUE(saida.trimmed().endsWith(codigo + QStringLiteral("21000g\tGerado Lote Entrada")))
        << saida.toStdString() << lido.toStdString()
        << (diagnostico + QString::fromUtf8(linha.readAllStandardError())).toStdString();
}

TEST_F(RunLineCommandTest, AGoodBoxOfEachControllerIsRecordedLabelledAndShown)
{
    struct Caso {
        const char *fornecedor;
        int linha;
        const char *programa;
        QStringList argumentos; // the port is added
        QString caixa;
    };
    const QList<Caso> casos = {
        {"Torfresma",
         2,
         "torfresma_sim",
         {QStringLiteral("--box"), QStringLiteral("0000123450000002001R1010%21000g")},
         QStringLiteral("0000123450000002001R1010%21000g")},
        {"Aplipack",
         1,
         "aplipack_sim",
         {QStringLiteral("--message"), QStringLiteral("01PL01001 012345010 21.00")},
         QStringLiteral("0000123450000001001R1010%21000g")},
        {"Asuan",
         3,
         "asuan_sim",
         {QStringLiteral("--map"), QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"),
          QStringLiteral("--box"), QStringLiteral("0000234560000003011R1005%10500g")},
         QStringLiteral("0000234560000003011R1005%10500g")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fornecedor);
        QFile::remove(m_dbFile);
        ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
        const quint16 porta = portaLivre();
        const quint16 impressora = portaLivre();
        ASSERT_EQ(run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                       QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET PORT_AUTOMATIZACAO = %1 "
                                      "WHERE ID_LINHA_PRODUCAO = %2")
                           .arg(porta)
                           .arg(c.linha),
                       QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = "
                                      "'socket://127.0.0.1:%1', PLC_TAG_SERVER = '127.0.0.1:%2'")
                           .arg(impressora)
                           .arg(porta)})
                      .codigo,
                  0);
        QTemporaryDir etiquetas;
        QProcess printer;
        printer.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/zpl_printer_sim"),
                      {QStringLiteral("--port"), QString::number(impressora),
                       QStringLiteral("--dir"), etiquetas.path()});
        ASSERT_TRUE(printer.waitForStarted(5000));
        QProcess controlador;
        controlador.start(
            QStringLiteral(PRODUCAO_BINARY_DIR "/bin/") + QString::fromLatin1(c.programa),
            QStringList{QStringLiteral("--port"), QString::number(porta)} + c.argumentos);
        ASSERT_TRUE(controlador.waitForStarted(5000));
        QThread::msleep(300); // the controllers that listen are up

        const Saida r = run({QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                             QStringLiteral("--line"), QString::number(c.linha),
                             QStringLiteral("--boxes"), QStringLiteral("1")});
        controlador.kill();
        controlador.waitForFinished(5000);
        EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.trimmed().endsWith(c.caixa + QStringLiteral("\tGerado Lote Entrada")))
            << r.out.toStdString() << r.err.toStdString();

        // The box's label reached the printer with the box's number.
        const Saida numero =
            run({QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile,
                 QStringLiteral("SELECT le.NUMERO_CAIXA FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA pa "
                                "JOIN ZAVRA_PCP.LOTE_ENTRADA le "
                                "ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA")});
        const QStringList linhas = numero.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(linhas.size(), 2) << numero.out.toStdString();
        QString trabalhos;
        const QDeadlineTimer prazo(10000);
        while (!trabalhos.contains(linhas.at(1)) && !prazo.hasExpired()) {
            QThread::msleep(50);
            trabalhos.clear();
            for (const QString &f : QDir(etiquetas.path()).entryList(QDir::Files)) {
                QFile job(QDir(etiquetas.path()).filePath(f));
                if (job.open(QIODevice::ReadOnly))
                    trabalhos += QString::fromUtf8(job.readAll());
            }
        }
        EXPECT_TRUE(
            trabalhos.contains(QStringLiteral("^FD") + linhas.at(1) + QStringLiteral("^FS")))
            << trabalhos.toStdString();
        printer.kill();
        printer.waitForFinished(5000);
    }
}

} // namespace
