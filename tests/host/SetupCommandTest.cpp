// `producao lines`, `stations` and `check` as an integrator runs them, on the
// demo plant with its devices on the test's own loopback ports.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>

namespace {

// Runs the setup commands against a demo plant and compares what they print with the ports and
// paths this fixture chose. SetUp builds the plant and keeps its ports in m_portas; each test then
// decides which devices exist by opening loopback servers on some of those ports, or by leaving
// them closed. The settings name a reader path that is never created and a printer file that is,
// so a missing and a usable device are both at hand. Exit codes separate a good result (0), a
// problem found (1) and wrong usage (2).
class SetupCommandTest : public HostFixture {
protected:
    // The demo's reader (COM1) is a device that is not there; the label
    // printer a file the settings name.
    QByteArray maisConfiguracao() const override
    {
        return QByteArray("[serial]\nCOM1=") + missingReader().toUtf8() +
               "\n[printers]\nETIQUETAS=" + printerFile().toUtf8() + "\n";
    }

    QProcessEnvironment ambiente() const override
    {
        // Extends the base environment instead of replacing it, so the settings the fixture passes
        // that way stay in force. The tag map comes from the source tree, and check(3) expects it
        // to be reported as ok.
        QProcessEnvironment env = HostFixture::ambiente();
        env.insert(QStringLiteral("PRODUCAO_TAG_MAP"),
                   QStringLiteral(PRODUCAO_SOURCE_DIR "/config/asuan-tags.ini"));
        return env;
    }

    // Nothing here creates this path; the tests rely on it being absent.
    QString missingReader() const { return m_dir.filePath(QStringLiteral("ttyUSB7")); }
    QString printerFile() const { return m_dir.filePath(QStringLiteral("etiquetas.prn")); }

    void SetUp() override
    {
        HostFixture::SetUp();
        m_portas = criarPlantaDemo();
        // Creates the printer file empty, so that check(4) finds a path it can write to.
        QFile f(printerFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // A device of the demo that is there: a loopback server on its port.
    void ligar(QTcpServer &s, quint16 porta)
    {
        // The tests never accept a connection: the system completes it from the listen backlog
        // while the test waits for the command. The server must outlive the check, since its
        // destructor closes the port.
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, porta));
    }

    Saida check(int linha)
    {
        return run({QStringLiteral("check"), QStringLiteral("--db"), m_dbFile,
                    QStringLiteral("--line"), QString::number(linha)});
    }

    // Expected texts are built from these values, not from fixed port numbers.
    PortasDemo m_portas;
};

TEST_F(SetupCommandTest, LinesListsEveryDemoLineWithItsLink)
{
    const Saida r = run({QStringLiteral("lines"), QStringLiteral("--db"), m_dbFile});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    const QStringList rows = r.out.split(QLatin1Char('\n'));
    // Written with single spaces, because the rows are compared after simplified() has collapsed
    // the column padding.
    const QStringList expected{
        QStringLiteral(
            "1 LINHA 1 - ESTEIRA APLIPACK \"Aplipack\" Aplipack 127.0.0.1:%1 connects yes DEMO*")
            .arg(m_portas.aplipack),
        QStringLiteral(
            "2 LINHA 2 - ESTEIRA TORFRESMA \"Torfresma\" Torfresma *:%1 listens yes DEMO*")
            .arg(m_portas.torfresma),
        QStringLiteral("3 LINHA 3 - ESTEIRA ASUAN \"Asuan\" Asuan station's PLC_TAG_SERVER tag "
                       "client yes DEMO*"),
        QStringLiteral("4 LINHA 4 - LEITOR E BALANCA - reader and scale - - yes DEMO*"),
    };
    // Each expected row must equal a whole printed row, but order is not checked and further rows,
    // such as a heading, do not fail the test.
    for (const QString &line : expected) {
        bool found = false;
        for (const QString &row : rows)
            found = found || row.simplified() == line;
        EXPECT_TRUE(found) << line.toStdString() << "\nin:\n" << r.out.toStdString();
    }
}

TEST_F(SetupCommandTest, StationsListsTheDemoWorkstationsDevicesAndTheirMapping)
{
    const Saida r = run({QStringLiteral("stations"), QStringLiteral("--db"), m_dbFile});
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    // Turning line ends into '|' keeps rows apart once simplified() has collapsed white space: "a
    // b\nc" becomes "a b|c", so a part cannot match across two rows.
    const QString out = r.out.split(QLatin1Char('\n')).join(QLatin1Char('|')).simplified();
    // One arg() fills every %1 in a text, so the same port is expected both in the configured
    // value and in the address it resolves to.
    for (const QString &part :
         {QStringLiteral("DEMO 1 label printer PORTA_IMPRESSORA_1 socket://127.0.0.1:%1 "
                         "127.0.0.1:%1 (network printer)")
              .arg(m_portas.impressora),
          QStringLiteral("DEMO 1 reader PORTA_LEITOR COM1 (SERIAL) %1 ([serial] COM1)")
              .arg(missingReader()),
          QStringLiteral("DEMO 1 scale 1 (default) COMUNICACAO I: IP, IP_PORTA 127.0.0.1:%1 "
                         "TCP 127.0.0.1:%1")
              .arg(m_portas.balanca),
          QStringLiteral("DEMO 1 tag server PLC_TAG_SERVER 127.0.0.1:%1").arg(m_portas.asuan),
          QStringLiteral("Settings: ") + m_settings})
        EXPECT_TRUE(out.contains(part)) << part.toStdString() << "\nin:\n" << r.out.toStdString();
}

TEST_F(SetupCommandTest, CheckIsOkWhenTheLinesDevicesAreThere)
{
    QTcpServer controlador, impressora;
    ligar(controlador, m_portas.aplipack);
    ligar(impressora, m_portas.impressora);
    const Saida r = check(1);
    EXPECT_EQ(r.codigo, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.out,
              QStringLiteral("line 1 \"LINHA 1 - ESTEIRA APLIPACK\" (Aplipack) on station DEMO:\n"
                             "controller: ok (127.0.0.1:%1 accepts connections)\n"
                             "printer: ok (127.0.0.1:%2 accepts connections)\n")
                  .arg(m_portas.aplipack)
                  .arg(m_portas.impressora));

    // A line that listens: its port is free; the tag line: server and map.
    EXPECT_EQ(check(2).codigo, 0);
    QTcpServer tags;
    ligar(tags, m_portas.asuan);
    const Saida asuan = check(3);
    EXPECT_EQ(asuan.codigo, 0) << asuan.out.toStdString();
    EXPECT_TRUE(asuan.out.contains(QStringLiteral("tag map: ok"))) << asuan.out.toStdString();
}

TEST_F(SetupCommandTest, CheckTellsWhatIsWrongAndHowToFixIt)
{
    // The printer is the file the settings name; the reader is missing and
    // the scale and the other line's controller are not running.
    executaSql({QStringLiteral(
        "UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = 'ETIQUETAS'")});
    const Saida r = check(4);
    EXPECT_EQ(r.codigo, 1) << r.err.toStdString();
    // The two-argument arg() fills both places in one pass, so a percent sign inside a path is not
    // taken for a marker.
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("reader: %1 missing \u2014 plug it in or map COM1 in [serial] of %2\n")
            .arg(missingReader(), m_settings)))
        << r.out.toStdString();
    // No server was opened on the scale's port in this test, so the connection is refused at once.
    EXPECT_TRUE(r.out.contains(
        QStringLiteral("scale: nothing listens on 127.0.0.1:%1 (refused)").arg(m_portas.balanca)))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("printer: ok (%1 can be written)").arg(printerFile())))
        << r.out.toStdString();

    // Unlike the test where all is well, nothing listens on the Aplipack port here, so the same
    // check(1) now ends with 1.
    const Saida parado = check(1);
    EXPECT_EQ(parado.codigo, 1);
    EXPECT_TRUE(parado.out.contains(
        QStringLiteral("controller: nothing listens on 127.0.0.1:%1").arg(m_portas.aplipack)))
        << parado.out.toStdString();

    // Another program on the port the "Torfresma" line listens on.
    QTcpServer outro;
    // Listens on every address, as the line itself would, so the port cannot be free whichever
    // address the check tries.
    ASSERT_TRUE(outro.listen(QHostAddress::Any, m_portas.torfresma));
    const Saida ocupada = check(2);
    EXPECT_EQ(ocupada.codigo, 1);
    EXPECT_TRUE(ocupada.out.contains(
        QStringLiteral("controller: port %1 is taken on this station").arg(m_portas.torfresma)))
        << ocupada.out.toStdString();
}

TEST_F(SetupCommandTest, CheckRefusesAnUnknownLineOrStationAndBadUsage)
{
    // An unknown line is refused on the error stream, whereas the unknown station below is
    // reported in the check's normal output; both end with 1.
    const Saida desconhecida = check(9);
    EXPECT_EQ(desconhecida.codigo, 1);
    EXPECT_EQ(desconhecida.err,
              QStringLiteral("producao: unknown line 9 (the plant's lines: 1, 2, 3, 4)\n"));

    const Saida estacao =
        run({QStringLiteral("check"), QStringLiteral("--db"), m_dbFile, QStringLiteral("--line"),
             QStringLiteral("4"), QStringLiteral("--station"), QStringLiteral("OUTRA")});
    EXPECT_EQ(estacao.codigo, 1);
    EXPECT_TRUE(estacao.out.contains(QStringLiteral(
        "workstation: OUTRA has no row in ZAVRA_PCP.PARAMETRO_BALANCA for company 1")))
        << estacao.out.toStdString();

    // Usage errors end with 2: check without --line, check without --db, lines without --db, and
    // stations with a stray argument.
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--db"), m_dbFile}).codigo, 2);
    EXPECT_EQ(run({QStringLiteral("check"), QStringLiteral("--line"), QStringLiteral("1")}).codigo,
              2);
    EXPECT_EQ(run({QStringLiteral("lines")}).codigo, 2);
    EXPECT_EQ(
        run({QStringLiteral("stations"), QStringLiteral("--db"), m_dbFile, QStringLiteral("x")})
            .codigo,
        2);
}

TEST_F(SetupCommandTest, RefusesAFileThatIsNoPlantDatabase)
{
    const QString outro = m_dir.filePath(QStringLiteral("outro.txt"));
    QFile f(outro);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nada");
    // Closed by hand because f lives to the end of the test, and the text must be on disk before
    // the first command opens the file.
    f.close();
    const QString ausente = m_dir.filePath(QStringLiteral("ausente.db"));
    for (const QString &comando :
         {QStringLiteral("lines"), QStringLiteral("stations"), QStringLiteral("check")}) {
        SCOPED_TRACE(comando.toStdString());
        QStringList args{comando, QStringLiteral("--db"), outro};
        // Without --line, check would stop at the usage error with code 2 and never look at the
        // database.
        if (comando == QLatin1String("check"))
            args << QStringLiteral("--line") << QStringLiteral("1");
        const Saida r = run(args);
        EXPECT_EQ(r.codigo, 1);
        EXPECT_TRUE(
            r.err.startsWith(QStringLiteral("producao: %1: not a plant database").arg(outro)))
            << r.err.toStdString();
        // Index 2 is the path after the command and --db, so the same arguments now name a file
        // that does not exist.
        args[2] = ausente;
        const Saida falta = run(args);
        EXPECT_EQ(falta.codigo, 1);
        EXPECT_EQ(falta.err, QStringLiteral("producao: %1: no such database\n").arg(ausente));
        // SQLite creates a missing database when it is opened in its default mode; a mistyped path
        // must not leave an empty file behind.
        EXPECT_FALSE(QFile::exists(ausente));
    }
    // Read back after all three commands have run, to show that none of them wrote to a file that
    // is not theirs.
    QFile lido(outro);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("nada"));
}

} // namespace
