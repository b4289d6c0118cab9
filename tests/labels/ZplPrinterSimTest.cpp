/*
 * Runs the printer simulator as a child process, sends it two labels over a loopback socket and
 * compares the files it leaves behind. The port is known only from the simulator's first output
 * line, so that line must be read before anything is sent. The job files are opened only after the
 * process has ended.
 */
#include "labels/EtiquetaZPL.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The label printer stand-in keeps each job it receives as a file.
TEST(ZplPrinterSimTest, StoresEachJobAsAFile)
{
    const QString program = QStringLiteral(PRODUCAO_BINARY_DIR "/bin/zpl_printer_sim");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    QTemporaryDir dir;
    QProcess sim;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. The job count
    // matches the two sends below, and the wait for exit relies on it.
    sim.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"),
                        dir.path(), QStringLiteral("--jobs"), QStringLiteral("2")});
    ASSERT_TRUE(sim.waitForStarted(10000));
    ASSERT_TRUE(sim.waitForReadyRead(10000));
    const QString primeira = QString::fromUtf8(sim.readLine()).trimmed();
    const auto m =
        QRegularExpression(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$")).match(primeira);
    ASSERT_TRUE(m.hasMatch()) << primeira.toStdString();
    const QString porta = QStringLiteral("socket://127.0.0.1:") + m.captured(1);

    EnviarTextoPorta(QStringLiteral("^XA^FDum^FS^XZ"), porta);
    EnviarTextoPorta(QStringLiteral("^XA^FDdois^FS^XZ"), porta);
    ASSERT_TRUE(sim.waitForFinished(20000));
    EXPECT_EQ(sim.exitCode(), 0);

    QFile um(QDir(dir.path()).filePath(QStringLiteral("job-0001.zpl")));
    QFile dois(QDir(dir.path()).filePath(QStringLiteral("job-0002.zpl")));
    ASSERT_TRUE(um.open(QIODevice::ReadOnly));
    ASSERT_TRUE(dois.open(QIODevice::ReadOnly));
    // The expected bytes end in CR LF, which the strings passed to the sender do not contain.
    EXPECT_EQ(um.readAll(), QByteArray("^XA^FDum^FS^XZ\r\n"));
    EXPECT_EQ(dois.readAll(), QByteArray("^XA^FDdois^FS^XZ\r\n"));
}
