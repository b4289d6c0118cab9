// "producao run-line" as a user runs it: its help, its usage errors, the
// reasons a line does not start, and the boxes it counts.

#include "HostFixture.h"

#include "plantdb/PlantSchema.h"
#include "support/Esperas.h"

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <optional>

#include <sqlite3.h>

namespace {

// Starts the built host as a separate process against a demo plant in a temporary directory, and
// judges it by exit code, standard output and standard error. Simulators, or sockets of the test
// itself, play controller, scale, reader and printer. Whichever side listens has to be up before
// the other connects, so most tests wait for a line of output or retry until a deadline. Standard
// output carries one line for each box and nothing else; reasons and status go to standard error.
// Exit code 2 means wrong usage, 1 a line that could not run, 0 a run that ended as asked.
class RunLineCommandTest : public HostFixture {
protected:
    // Adds the tag library of the build and the tag map of the source tree to the fixture's
    // environment, so a line that talks to a tag server depends on nothing installed on the
    // machine.
    QProcessEnvironment ambiente() const override
    {
        QProcessEnvironment env = HostFixture::ambiente();
        env.insert(QStringLiteral("PRODUCAO_TAG_LIBRARY"),
                   QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH));
        env.insert(QStringLiteral("PRODUCAO_TAG_MAP"),
                   QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"));
        return env;
    }

    // Puts the command's name before `args` and passes on a time limit, 30 seconds unless told
    // otherwise, so that a line which waits instead of refusing does not hold up the tests.
    Saida runLine(const QStringList &args, int prazoMs = 30000)
    {
        return executa(QStringLiteral(PRODUCAO_HOST_PATH),
                       QStringList{QStringLiteral("run-line")} + args, ambiente(), prazoMs);
    }

    // The file's bytes, or nothing when it does not exist.
    static std::optional<QByteArray> conteudo(const QString &caminho)
    {
        QFile f(caminho);
        // Nothing is not the same as an empty array: a command that creates an empty file where
        // there was none is noticed by the comparison.
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }
};

TEST_F(RunLineCommandTest, HelpNamesEveryOption)
{
    const Saida r = run({QStringLiteral("run-line"), QStringLiteral("--help")});
    EXPECT_EQ(r.codigo, 0);
    for (const char *opcao : {"--db", "--line", "--date", "--station", "--boxes"})
        EXPECT_TRUE(r.out.contains(QLatin1String(opcao))) << opcao;
    // The general help must list the command too, or a user would not find it.
    const Saida geral = run({QStringLiteral("--help")});
    EXPECT_TRUE(geral.out.contains(QStringLiteral("run-line"))) << geral.out.toStdString();
}

TEST_F(RunLineCommandTest, UsageErrorsExitWithTwo)
{
    // A proper database, so that each case below can fail on its arguments alone.
    ASSERT_EQ(run({QStringLiteral("init-db"), m_dbFile, QStringLiteral("--demo")}).codigo, 0);
    // In order: no database, no line, a line that is not a number, a date not written as
    // day/month/year, a box count below one, an unknown option, and an argument that belongs to no
    // option.
    const QStringList casos[] = {
        {QStringLiteral("--line"), QStringLiteral("4")},
        {QStringLiteral("--db"), m_dbFile},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("quatro")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--date"), QStringLiteral("2024-03-15")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--boxes"), QStringLiteral("0")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("--bogus")},
        {QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
         QStringLiteral("extra")},
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + args);
        // Wrong usage gives 2, which a calling script can tell from the 1 of a line that does not
        // start.
        EXPECT_EQ(r.codigo, 2);
        // As every command says it: what is wrong, then the command's usage.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("producao run-line: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\n\nUsage: producao run-line [options]\n")))
            << r.err.toStdString();
        // A reader of standard output expects boxes there, so even the usage text stays out of it.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(RunLineCommandTest, ALineThatCannotStartExitsWithItsReason)
{
    criarPlantaDemo();
    const struct {
        QStringList args;
        QString motivo;
    } casos[] = {
        {{QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("99")},
         QStringLiteral("line 99 is not an active automated line of this user")},
        // A workstation without scale items cannot run a reader line.
        {{QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"), QStringLiteral("4"),
          QStringLiteral("--date"), QStringLiteral("15/03/2024")},
         QString::fromUtf8("Não existem balanças parametrizadas")},
    };
    ASSERT_EQ(executaSql({QStringLiteral("DELETE ZAVRA_PCP.PARAMETRO_BALANCA_ITEM")}).codigo, 0);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.motivo.toStdString());
        const Saida r = run(QStringList{QStringLiteral("run-line")} + c.args);
        // The arguments are well formed here; the plant's contents are what stops the line, hence
        // 1 and not 2.
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(r.err.contains(c.motivo)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// Another program's file, or a plant of another schema version, is refused
// before anything is written to it: not a table, not a journal mode, not a
// write-ahead log left beside it.
TEST_F(RunLineCommandTest, RefusesWhatIsNotAPlantDatabaseAsSqlDoesAndLeavesItAlone)
{
    // SQLite opens a file of zero bytes as a new, empty database without complaint, so the refusal
    // cannot rely on the open failing.
    const QString vazio = m_dir.filePath(QStringLiteral("vazio.db"));
    ASSERT_TRUE(QFile(vazio).open(QIODevice::WriteOnly));
    const QString texto = m_dir.filePath(QStringLiteral("texto.db"));
    {
        // The block closes the file, so the text is on disk before the command looks at it.
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("relatorio de turno\n");
    }
    // Another program's databases, written with SQLite alone: our own engine
    // would leave its catalog tables in them.
    const auto alheio = [this](const char *nome, const char *modo) {
        const QString caminho = m_dir.filePath(QString::fromLatin1(nome));
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(caminho).constData(), &db), SQLITE_OK);
        // The mode is set before the table is made. WAL is recorded in the file itself, so whoever
        // opens it later works in that mode and may create files beside it; that is why both modes
        // are tried.
        const QByteArray sql =
            QByteArray("PRAGMA journal_mode = ") + modo +
            "; CREATE TABLE CLIENTE(ID INTEGER); INSERT INTO CLIENTE VALUES (7);";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        // Closing the last connection folds a write-ahead log back into the database and removes
        // it, so the directory holds no such file when the listing is taken.
        sqlite3_close(db);
        return caminho;
    };
    const QString alheioDiario = alheio("outro-sistema.db", "DELETE");
    const QString alheioWal = alheio("outro-sistema-wal.db", "WAL");
    const QString outraVersao = m_dir.filePath(QStringLiteral("planta-v2.db"));
    {
        Saida init = run({QStringLiteral("init-db"), outraVersao});
        ASSERT_EQ(init.codigo, 0) << init.err.toStdString();
        // `user_version` is a number SQLite keeps in the file's header for the application. One
        // above `kVersion` makes an otherwise good plant look newer than this program.
        plantdb::open(outraVersao)
            ->execNative(QStringLiteral("PRAGMA user_version = %1")
                             .arg(plantdb::PlantSchema::kVersion + 1));
    }
    // A name only. Opening it must not create the file, which SQLite does by default.
    const QString ausente = m_dir.filePath(QStringLiteral("nao-existe.db"));

    const struct {
        QString arquivo;
        QString motivo;
    } casos[] = {
        {vazio, QStringLiteral("not a plant database")},
        {texto, QStringLiteral("not a plant database")},
        {alheioDiario, QStringLiteral("not a plant database")},
        {alheioWal, QStringLiteral("not a plant database")},
        {outraVersao, QStringLiteral("plant database of schema version %1; this producao works on "
                                     "schema version %2 (the file is of a newer producao)")
                          .arg(plantdb::PlantSchema::kVersion + 1)
                          .arg(plantdb::PlantSchema::kVersion)},
        {ausente, QStringLiteral("no such database")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        // Listing and bytes are taken before both commands, so the check covers what `sql` leaves
        // behind as well as what `run-line` does.
        const QStringList antes = QDir(m_dir.path()).entryList(QDir::Files);
        const auto bytes = conteudo(c.arquivo);
        // This run supplies the expected message: both commands must refuse a file in the very
        // same words.
        const Saida sqlDiz = run({QStringLiteral("sql"), QStringLiteral("--db"), c.arquivo,
                                  QStringLiteral("select 1 A from dual")});
        const Saida r = runLine(
            {QStringLiteral("--db"), c.arquivo, QStringLiteral("--line"), QStringLiteral("2")});
        EXPECT_EQ(r.codigo, 1);
        EXPECT_EQ(r.out, QString());
        // Compares the whole of standard error, so an extra warning from either command fails too.
        EXPECT_EQ(r.err, sqlDiz.err);
        EXPECT_TRUE(r.err.contains(c.arquivo + QStringLiteral(": ") + c.motivo))
            << r.err.toStdString();
        // For the missing file both sides are nothing, which also proves that it was not created.
        EXPECT_EQ(conteudo(c.arquivo), bytes);
        // Not even a journal, write-ahead log or shared-memory file beside it.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), antes);
    }
}

// The console warns and goes on when its line cannot listen for its
// controller; a line without a screen would wait for boxes that never come.
TEST_F(RunLineCommandTest, ALineThatCannotListenForItsControllerExitsNamingThePort)
{
    criarPlantaDemo();
    QTcpServer ocupante;
    ASSERT_TRUE(ocupante.listen(QHostAddress::Any, 0));
    ASSERT_EQ(executaSql({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET "
                                         "PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = 2")
                              .arg(ocupante.serverPort())})
                  .codigo,
              0);
    // With a box count the run would have an end if the line did start, but no controller ever
    // sends that box. The expected end is the early exit with 1.
    const Saida r = runLine({QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
                             QStringLiteral("2"), QStringLiteral("--boxes"), QStringLiteral("1")});
    EXPECT_EQ(r.codigo, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("producao: the line cannot listen for its "
                                              "controller on port %1: ")
                                   .arg(ocupante.serverPort())))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
}

// A workstation the plant does not know has no label printer: its line would
// record every box and fail every label.
TEST_F(RunLineCommandTest, AWorkstationUnknownToThePlantIsRefusedNamingTheOnesItHas)
{
    criarPlantaDemo();
    // The count as the `sql` command prints it. Only equality before and after matters, so the
    // text is not parsed.
    const auto eventos = [this] {
        return executaSql({QStringLiteral("SELECT COUNT(*) N FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA")})
            .out;
    };
    const QString antes = eventos();
    // The two ways a station is chosen. In the first case ClientName holds the known DEMO, so the
    // refusal proves that --station wins over it. In the second there is no option, and the
    // environment decides.
    const struct {
        QStringList args;
        QString clientName;
        QString origem;
    } casos[] = {
        {{QStringLiteral("--station"), QStringLiteral("NINGUEM")},
         QStringLiteral("DEMO"),
         QStringLiteral("chosen for the run")},
        {{}, QStringLiteral("NINGUEM"), QStringLiteral("this computer's: ClientName")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.origem.toStdString());
        // Each case changes its own copy, so one case's ClientName does not reach the next.
        QProcessEnvironment env = ambiente();
        env.insert(QStringLiteral("ClientName"), c.clientName);
        const Saida r =
            executa(QStringLiteral(PRODUCAO_HOST_PATH),
                    QStringList{QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                                QStringLiteral("--line"), QStringLiteral("2")} +
                        c.args,
                    env, 30000);
        EXPECT_EQ(r.codigo, 1);
        // The bracket stays open because `origem` is only the beginning of what stands in it.
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("producao: the workstation NINGUEM (") + c.origem))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(
            QStringLiteral(" has no parameters in the plant (company 1); workstations with "
                           "parameters: DEMO\n")))
            << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
    // The refusal comes before any box is recorded.
    EXPECT_EQ(eventos(), antes);
}

// A box read on this line whose pre-label belongs to another line is
// recorded under that line; it is still one of this run's boxes. A row
// another station records meanwhile, even under this line, is not.
TEST_F(RunLineCommandTest, BoxesCountWhicheverLinesPreLabelTheyCarryAndNoOtherStationsRows)
{
    const quint16 porta = criarPlantaDemo().torfresma;
    // Labels go to the null device, which takes everything, so the boxes succeed without a
    // printer.
    ASSERT_EQ(
        executaSql({QStringLiteral(
                       "UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = '/dev/null'")})
            .codigo,
        0);
    // Started by hand and not through `run`, which returns when the process has ended: this test
    // has to act while the line is running.
    QProcess linha;
    linha.setProcessEnvironment(ambiente());
    linha.start(QStringLiteral(PRODUCAO_HOST_PATH),
                {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                 QStringLiteral("--line"), QStringLiteral("2"), QStringLiteral("--boxes"),
                 QStringLiteral("2")});
    ASSERT_TRUE(linha.waitForStarted(5000));
    QTcpSocket controlador;
    const QDeadlineTimer prazo(20000);
    // The line listens and the test is the controller, so it tries until the line is ready. It
    // gives up early when the process has ended, because then no port will open.
    while (controlador.state() != QAbstractSocket::ConnectedState && !prazo.hasExpired() &&
           linha.state() == QProcess::Running) {
        // Drops what is left of a failed attempt, since a socket can start a new connection only
        // when it is unconnected.
        controlador.abort();
        controlador.connectToHost(QHostAddress::LocalHost, porta);
        // Serves as the pause between attempts and also lets QProcess notice an end of the
        // process, as no event loop runs here.
        if (!controlador.waitForConnected(500))
            linha.waitForFinished(100);
    }
    ASSERT_EQ(controlador.state(), QAbstractSocket::ConnectedState)
        << linha.readAllStandardError().toStdString();
    // Sends one code and waits for the answer, so the second box does not leave before the first
    // is dealt with. An answer has a colon after its status, as in "200: Transação OK", so the
    // colon shows that the status has arrived in full even if the bytes come in pieces. If nothing
    // comes in 20 seconds the text is empty and the caller's assertion fails.
    const auto envia = [&controlador](const QString &caixa) {
        controlador.write(caixa.toLatin1());
        controlador.waitForBytesWritten(5000);
        QString resposta;
        const QDeadlineTimer prazoResposta(20000);
        while (!resposta.contains(QLatin1Char(':')) && !prazoResposta.hasExpired())
            if (controlador.waitForReadyRead(100))
                resposta += QString::fromLatin1(controlador.readAll());
        return resposta;
    };

    const QString propria = QStringLiteral("0000123450000002001R1010%21000g");
    const QString deOutraLinha = QStringLiteral("0000123450000004001R1010%21000g");
    ASSERT_FALSE(envia(propria).isEmpty());
    // Another station records an event under this line while it runs.
    ASSERT_EQ(executaSql({QStringLiteral(
                             "INSERT INTO ZAVRA_PCP.producao_automatica (id_producao_automatica, "
                             "id_linha_producao, data_criacao, string_plc, mensagem_erro) VALUES "
                             "(ZAVRA_PCP.sq_producao_automatica.nextval, 2, sysdate, "
                             "'OUTRA ESTACAO', 'Gerado Lote Entrada')")})
                  .codigo,
              0);
    // The first assertion that the foreign row did not end the run: the line still answers.
    ASSERT_FALSE(envia(deOutraLinha).isEmpty());

    // The second box ends the run.
    EXPECT_TRUE(linha.waitForFinished(20000));
    EXPECT_EQ(linha.exitCode(), 0);
    const QString saida = QString::fromUtf8(linha.readAllStandardOutput());
    const QStringList linhas = saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly two, so the row of the other station was not printed either.
    ASSERT_EQ(linhas.size(), 2) << saida.toStdString()
                                << linha.readAllStandardError().toStdString();
    EXPECT_TRUE(linhas.at(0).contains(QStringLiteral("\t2001\t") + propria + QLatin1Char('\t')))
        << linhas.at(0).toStdString();
    EXPECT_TRUE(
        linhas.at(1).contains(QStringLiteral("\t4001\t") + deOutraLinha + QLatin1Char('\t')))
        << linhas.at(1).toStdString();
    // Recorded under its pre-label's line.
    EXPECT_EQ(executaSql({QStringLiteral("SELECT ID_LINHA_PRODUCAO L FROM "
                                         "ZAVRA_PCP.PRODUCAO_AUTOMATICA WHERE ID_PRE_ETIQUETA = "
                                         "4001")})
                  .out,
              QStringLiteral("L\n4\n"));
}

TEST_F(RunLineCommandTest, ATorfresmaLineRecordsAndAnswersEachBox)
{
    const quint16 porta = criarPlantaDemo().torfresma;
    QProcess controlador;
    // The simulator is the side that connects, and it starts before the line listens. Its second
    // box carries a weight of 00000g, which stands for a scale that was not read.
    controlador.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/torfresma_sim"),
                      {QStringLiteral("--port"), QString::number(porta), QStringLiteral("--box"),
                       QStringLiteral("0000123450000002001R1010%21000g"), QStringLiteral("--box"),
                       QStringLiteral("0000123450000002002R1010%00000g")});
    ASSERT_TRUE(controlador.waitForStarted(5000));
    const Saida r =
        run({QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
             QStringLiteral("2"), QStringLiteral("--boxes"), QStringLiteral("2")});
    // A box that ends in an error counts towards --boxes like a good one, and the run still exits
    // with 0.
    EXPECT_EQ(r.codigo, 0) << r.err.toStdString();
    const QStringList linhas = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(linhas.at(0).endsWith(
        QStringLiteral("\t2001\t0000123450000002001R1010%21000g\tGerado Lote Entrada")))
        << linhas.at(0).toStdString();
    // The error takes the place of the good result in the last column, so each box has its line
    // whatever became of it.
    EXPECT_TRUE(linhas.at(1).endsWith(QString::fromUtf8(
        "\t2002\t0000123450000002002R1010%00000g\tERROR_0002: Não leitura de peso na balança")))
        << linhas.at(1).toStdString();
    // The simulator ends by itself here, so its output is complete when it is read.
    ASSERT_TRUE(controlador.waitForFinished(10000));
    const QString respostas = QString::fromUtf8(controlador.readAllStandardOutput());
    // The controller hears the same outcome as the printed lines tell: 200 for the good box, 400
    // with the error text for the other.
    EXPECT_TRUE(respostas.contains(QString::fromUtf8("reply 1: 200: Transação OK")))
        << respostas.toStdString();
    EXPECT_TRUE(respostas.contains(
        QString::fromUtf8("reply 2: 400: ERROR_0002: Não leitura de peso na balança")))
        << respostas.toStdString();
}

TEST_F(RunLineCommandTest, SigtermStopsAWaitingLine)
{
    criarPlantaDemo();
    // No --boxes, so the line would wait without end and the signal is what stops it.
    QProcess p;
    p.setProcessEnvironment(HostFixture::ambiente());
    p.start(QStringLiteral(PRODUCAO_HOST_PATH),
            {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
             QStringLiteral("2")});
    ASSERT_TRUE(p.waitForStarted(5000));
    QString erro;
    const QDeadlineTimer prazo(20000);
    // Waits until the line says it is ready for boxes, so the signal meets a waiting line and not
    // one that is still starting. The text is gathered, as a message may arrive in several pieces.
    while (!erro.contains(QString::fromUtf8("ERP Disponível - Aguardando...")) &&
           !prazo.hasExpired() && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        erro += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(erro.contains(QString::fromUtf8("ERP Disponível - Aguardando...")))
        << erro.toStdString();
    // On Unix this sends SIGTERM, which a process can handle, unlike the SIGKILL of `kill`.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    // A process that the signal itself ended would count as crashed. A normal exit with 0 shows
    // that the host handled it and closed down in order.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    erro += QString::fromUtf8(p.readAllStandardError());
    // The last status appears after the signal, so what was left in the pipe is added before
    // looking.
    EXPECT_TRUE(erro.contains(QStringLiteral("Parado"))) << erro.toStdString();
}

// The reader-and-scale line's reader named as the plant database names it
// (COM1), pointed by the installation's settings at the device it is on.
TEST_F(RunLineCommandTest, TheReaderLineOpensItsPortWhereTheSettingsPointIt)
{
    const quint16 portaBalanca = criarPlantaDemo().balanca;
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
        // Appended, so the settings already in the file stay in force. The line reads them when it
        // starts, so this comes first.
        QFile f(m_settings);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Cuts the path out of the announcement: "reader on /dev/pts/5" becomes "COM1=/dev/pts/5".
        f.write("[serial]\nCOM1=" + pronto.mid(QStringLiteral("reader on ").size()).toUtf8() +
                "\n");
    }
    // The line connects to the scale, so the scale has to listen before the line is started.
    QProcess balanca;
    ASSERT_FALSE(iniciaDuble(balanca, "scale_sim",
                             {QStringLiteral("--tcp"), QString::number(portaBalanca),
                              QStringLiteral("--input")})
                     .isEmpty());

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
    // Two processes have to report, in no fixed order: the scale that it is connected, the line
    // that it waits for a box. Each gets 50 milliseconds in turn, and the loop ends early if the
    // line does.
    while (!(escala.contains(QStringLiteral("connected")) &&
             diagnostico.contains(QString::fromUtf8("ERP Disponível - Aguardando..."))) &&
           !prazo.hasExpired() && linha.state() == QProcess::Running) {
        balanca.waitForReadyRead(50);
        escala += QString::fromUtf8(balanca.readAll());
        linha.waitForReadyRead(50);
        diagnostico += QString::fromUtf8(linha.readAllStandardError());
    }
    ASSERT_TRUE(escala.contains(QStringLiteral("connected"))) << diagnostico.toStdString();
    // The weight in kilograms; it returns in the recorded code as 21000g.
    balanca.write("21\n");
    EXPECT_TRUE(balanca.waitForBytesWritten(5000));
    // The box lies on the scale: it says so once it sends the weight.
    EXPECT_EQ(aguardaLinhaDoProcesso(balanca, QStringLiteral("weight ")),
              QStringLiteral("weight 21"));
    // A code that comes while the line opens its reader is lost, as on a
    // real line; the reader reads it again until the box is taken.
    const QString codigo = QStringLiteral("0000123450000004001R1010%");
    const QDeadlineTimer prazoCaixa(30000);
    while (linha.state() == QProcess::Running && !prazoCaixa.hasExpired()) {
        leitor.write(codigo.toLatin1() + "\n");
        EXPECT_TRUE(leitor.waitForBytesWritten(5000));
        // Half a second between two reads of the code, cut short when the box is taken and the
        // line ends.
        linha.waitForFinished(500);
    }
    EXPECT_EQ(linha.state(), QProcess::NotRunning);
    const QString saida = QString::fromUtf8(linha.readAllStandardOutput());
    // Gathered for the failure message below; no check depends on it.
    leitor.waitForReadyRead(1000);
    const QString lido = QString::fromUtf8(leitor.readAll());
    leitor.kill();
    balanca.kill();
    leitor.waitForFinished(5000);
    balanca.waitForFinished(5000);
    EXPECT_EQ(linha.exitCode(), 0);
    // The code as read with the weight added: 21 kilograms give "21000g" after the percent sign.
    EXPECT_TRUE(saida.trimmed().endsWith(codigo + QStringLiteral("21000g\tGerado Lote Entrada")))
        << saida.toStdString() << lido.toStdString()
        << (diagnostico + QString::fromUtf8(linha.readAllStandardError())).toStdString();
}

// The whole way of one good box for each kind of controller: from the simulator through the line
// into the database, onto standard output, and as a label at the printer.
TEST_F(RunLineCommandTest, AGoodBoxOfEachControllerIsRecordedLabelledAndShown)
{
    struct Caso {
        const char *fornecedor;
        int linha;
        const char *programa;
        QStringList argumentos; // the port is added
        // The code expected in the output. It need not be what the controller sends: Aplipack's
        // message has a form of its own, and its 21.00 becomes 21000g.
        QString caixa;
        // What the stand-in prints once it listens; null for one that
        // connects to the line.
        const char *pronto;
    };
    const QList<Caso> casos = {
        {"Torfresma",
         2,
         "torfresma_sim",
         {QStringLiteral("--box"), QStringLiteral("0000123450000002001R1010%21000g")},
         QStringLiteral("0000123450000002001R1010%21000g"),
         nullptr},
        {"Aplipack",
         1,
         "aplipack_sim",
         {QStringLiteral("--message"), QStringLiteral("01PL01001 012345010 21.00")},
         QStringLiteral("0000123450000001001R1010%21000g"),
         "listening on "},
        {"Asuan",
         3,
         "asuan_sim",
         {QStringLiteral("--map"), QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"),
          QStringLiteral("--box"), QStringLiteral("0000234560000003011R1005%10500g")},
         QStringLiteral("0000234560000003011R1005%10500g"),
         "listening on "},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fornecedor);
        // Each case starts with a new plant. The query further down has no condition and expects a
        // single row, which boxes of an earlier case would spoil.
        QFile::remove(m_dbFile);
        const PortasDemo portas = criarPlantaDemo();
        // Must agree with the line numbers in `casos`; a line other than 1 or 2 gets the port of
        // the tag server.
        const quint16 porta = c.linha == 1   ? portas.aplipack
                              : c.linha == 2 ? portas.torfresma
                                             : portas.asuan;
        const quint16 impressora = portas.impressora;
        QTemporaryDir etiquetas;
        QProcess printer;
        // Started before the line, so that it is there when the label is sent. It leaves what it
        // receives as files in a directory that is new for each case.
        printer.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/zpl_printer_sim"),
                      {QStringLiteral("--port"), QString::number(impressora),
                       QStringLiteral("--dir"), etiquetas.path()});
        ASSERT_TRUE(printer.waitForStarted(5000));
        QProcess controlador;
        // The same option serves both directions: the port a simulator listens on, or the port of
        // the line that it connects to.
        controlador.start(
            QStringLiteral(PRODUCAO_BINARY_DIR "/bin/") + QString::fromLatin1(c.programa),
            QStringList{QStringLiteral("--port"), QString::number(porta)} + c.argumentos);
        ASSERT_TRUE(controlador.waitForStarted(5000));
        // A line that connects would find nobody if it started too soon, so such a simulator must
        // first say that it listens. One that connects by itself has nothing to wait for.
        if (c.pronto) {
            ASSERT_FALSE(
                aguardaLinhaDoProcesso(controlador, QString::fromLatin1(c.pronto)).isEmpty())
                << "the stand-in does not listen";
        }

        const Saida r = run({QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                             QStringLiteral("--line"), QString::number(c.linha),
                             QStringLiteral("--boxes"), QStringLiteral("1")});
        // One box ends the line but not necessarily the simulator, which must not live on into the
        // next case.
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
        // The column's name and one row, so `linhas.at(1)` below is the box's number.
        ASSERT_EQ(linhas.size(), 2) << numero.out.toStdString();
        QString trabalhos;
        // The printer is another process and may write its file after the line has ended, so the
        // directory is read again until the number appears or 10 seconds pass.
        processEventsUntil(
            [&] {
                // Every pass reads all the files again, so the text of the previous pass has to
                // go.
                trabalhos.clear();
                for (const QString &f : QDir(etiquetas.path()).entryList(QDir::Files)) {
                    QFile job(QDir(etiquetas.path()).filePath(f));
                    if (job.open(QIODevice::ReadOnly))
                        trabalhos += QString::fromUtf8(job.readAll());
                }
                return trabalhos.contains(linhas.at(1));
            },
            10000);
        // Stricter than the wait above, which is content with the digits anywhere. In ZPL, ^FD
        // begins a field's data and ^FS ends it, so the number must fill a field by itself.
        EXPECT_TRUE(
            trabalhos.contains(QStringLiteral("^FD") + linhas.at(1) + QStringLiteral("^FS")))
            << trabalhos.toStdString();
        printer.kill();
        printer.waitForFinished(5000);
    }
}

} // namespace
