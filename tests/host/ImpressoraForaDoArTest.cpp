// A line whose label printer is offline for a while, run as a user runs it
// ("producao run-line" against the printer stand-in): every box is
// recorded and answered while the labels fail, and labels print again once
// the printer is back. Nothing is lost or recorded twice.

#include "HostFixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

// Plays both neighbours of a production line: the controller that sends boxes over TCP and the
// label printer, which is absent for the first two boxes and simulated for the last two. run-line
// runs as its own process while the test waits for each reply before sending the next box, so the
// order of boxes is fixed. The results are then compared across the replies, the program's output,
// the database and the label files.
class ImpressoraForaDoArTest : public HostFixture {
protected:
    // Reaches the settings file because the fixture calls this from SetUp(), when the override is
    // already in effect, and not from a constructor.
    QByteArray maisConfiguracao() const override { return "[printing]\ntimeout_seconds=5\n"; }

    QString sql(const QStringList &statements)
    {
        QProcess p;
        p.setProcessEnvironment(ambiente());
        p.start(QStringLiteral(PRODUCAO_HOST_PATH),
                QStringList{QStringLiteral("sql"), QStringLiteral("--db"), m_dbFile} + statements);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Reads the line's replies, 8-bit text without terminators.
bool aguardaRespostas(QTcpSocket &s, QString &recebido, const QString &texto, int n)
{
    const QDeadlineTimer prazo(20000);
    // Replies may arrive split or joined, so matches are counted in all the text so far. n is
    // therefore a total over the connection: with one reply already in recebido, n = 2 waits for
    // one more.
    while (recebido.count(texto) < n && !prazo.hasExpired()) {
        s.waitForReadyRead(100);
        recebido += QString::fromLatin1(s.readAll());
    }
    return recebido.count(texto) >= n;
}

QString trabalhosImpressos(const QString &pasta)
{
    QString out;
    for (const QString &f : QDir(pasta).entryList({QStringLiteral("*.zpl")}, QDir::Files)) {
        QFile job(QDir(pasta).filePath(f));
        if (job.open(QIODevice::ReadOnly))
            out += QString::fromUtf8(job.readAll());
    }
    return out;
}

TEST_F(ImpressoraForaDoArTest, BoxesAreKeptWhileThePrinterIsOfflineAndLabelledOnceItIsBack)
{
    // Nothing listens on the printer's port until the printer comes back.
    const PortasDemo portas = criarPlantaDemo();
    const quint16 porta = portas.torfresma;
    const quint16 impressora = portas.impressora;

    auto caixasGuardadas = [this] {
        return sql({QStringLiteral("SELECT COUNT(*) FROM ZAVRA_PCP.LOTE_ENTRADA")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .value(1)
            .toInt();
    };
    // The demo may come with boxes of its own, so only the difference is checked at the end.
    const int guardadasAntes = caixasGuardadas();

    QProcess linha;
    linha.setProcessEnvironment(ambiente());
    // Told to handle four boxes, the program ends by itself after the last one, which the wait
    // further down relies on.
    linha.start(QStringLiteral(PRODUCAO_HOST_PATH),
                {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                 QStringLiteral("--line"), QStringLiteral("2"), QStringLiteral("--boxes"),
                 QStringLiteral("4")});
    ASSERT_TRUE(linha.waitForStarted(5000));
    QTcpSocket controlador;
    const QDeadlineTimer prazo(20000);
    // The process may be running before it listens, so refused connections are retried. abort()
    // resets the socket for each attempt, and waiting on the process serves as the pause.
    while (controlador.state() != QAbstractSocket::ConnectedState && !prazo.hasExpired()) {
        controlador.abort();
        controlador.connectToHost(QHostAddress::LocalHost, porta);
        if (!controlador.waitForConnected(500))
            linha.waitForFinished(100);
    }
    ASSERT_EQ(controlador.state(), QAbstractSocket::ConnectedState);

    auto caixa = [](int preEtiqueta) {
        // The number is padded to ten digits: 2001 gives 0000123450000002001R1010%21000g. The
        // second percent sign stays as text, because one arg() call fills only the lowest-numbered
        // marker, %1.
        return QStringLiteral("000012345%1R1010%21000g").arg(preEtiqueta, 10, 10, QLatin1Char('0'));
    };
    const QString ok = QString::fromUtf8("200: Transação OK");
    QString recebido;
    // The printer is offline: the boxes are recorded and answered all the same.
    for (int i = 1; i <= 2; ++i) {
        controlador.write(caixa(2000 + i).toLatin1());
        ASSERT_TRUE(aguardaRespostas(controlador, recebido, ok, i)) << recebido.toStdString();
    }
    // The printer comes back.
    QTemporaryDir etiquetas;
    QProcess printer;
    printer.start(QStringLiteral(PRODUCAO_BINARY_DIR "/bin/zpl_printer_sim"),
                  {QStringLiteral("--port"), QString::number(impressora), QStringLiteral("--dir"),
                   etiquetas.path()});
    ASSERT_TRUE(printer.waitForStarted(5000));
    // Its first output is taken as the sign that it is up; a third box sent sooner could still
    // find the port closed.
    ASSERT_TRUE(printer.waitForReadyRead(5000));
    for (int i = 3; i <= 4; ++i) {
        controlador.write(caixa(2000 + i).toLatin1());
        ASSERT_TRUE(aguardaRespostas(controlador, recebido, ok, i)) << recebido.toStdString();
    }
    ASSERT_TRUE(linha.waitForFinished(20000));
    EXPECT_EQ(linha.exitCode(), 0);
    const QString saida = QString::fromUtf8(linha.readAllStandardOutput());
    const QString erros = QString::fromUtf8(linha.readAllStandardError());
    // Equality also catches foreign text or a surplus reply between the expected ones, which
    // counting would let pass.
    EXPECT_EQ(recebido, ok + ok + ok + ok) << "one reply per box";

    // Each box recorded once, with its number.
    const QStringList linhas = saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 4) << saida.toStdString() << erros.toStdString();
    // Output order must match sending order, so line i - 1 belongs to box 2000 + i.
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(
            linhas.at(i - 1).endsWith(caixa(2000 + i) + QStringLiteral("\tGerado Lote Entrada")))
            << linhas.at(i - 1).toStdString();
    // Sorted by the production record, so positions 0 and 1 are the boxes sent while the printer
    // was away. The join drops a record without a stored box, which the size check would then
    // reveal.
    const QStringList numeros =
        sql({QStringLiteral(
                "SELECT le.NUMERO_CAIXA FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA pa "
                "JOIN ZAVRA_PCP.LOTE_ENTRADA le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
                "ORDER BY pa.ID_PRODUCAO_AUTOMATICA")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            .mid(1);
    ASSERT_EQ(numeros.size(), 4);
    // A set drops repeats, so fewer than four entries would mean a box number was used twice.
    EXPECT_EQ(QSet<QString>(numeros.begin(), numeros.end()).size(), 4);
    EXPECT_EQ(caixasGuardadas(), guardadasAntes + 4);

    // The labels of the offline boxes failed, and the operator was told.
    const QString falha =
        QStringLiteral("Problemas ao abrir conexão com a porta socket://127.0.0.1:%1")
            .arg(impressora);
    // Exactly one message for each of the two offline boxes, and none for those sent after the
    // printer returned.
    EXPECT_EQ(erros.count(falha), 2) << erros.toStdString();
    // The later boxes' labels reached the printer, one each.
    QString trabalhos;
    const QDeadlineTimer prazoEtiquetas(10000);
    // The simulator may still be writing files after the line has ended. The loop stops at two or
    // after ten seconds, and the exact count is checked afterwards to catch a third.
    while (QDir(etiquetas.path()).entryList({QStringLiteral("*.zpl")}, QDir::Files).size() < 2 &&
           !prazoEtiquetas.hasExpired())
        printer.waitForReadyRead(100);
    trabalhos = trabalhosImpressos(etiquetas.path());
    EXPECT_EQ(QDir(etiquetas.path()).entryList({QStringLiteral("*.zpl")}, QDir::Files).size(), 2);
    // The field marks on both sides keep a number from matching inside a longer one. Boxes 0 and 1
    // must have no label, not even a late one; boxes 2 and 3 have one each.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trabalhos.count(QStringLiteral("^FD") + numeros.at(i) + QStringLiteral("^FS")),
                  i < 2 ? 0 : 1)
            << numeros.at(i).toStdString();
    printer.kill();
    printer.waitForFinished(5000);
}

} // namespace
