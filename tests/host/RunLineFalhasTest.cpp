// "producao run-line" under faults while a "Torfresma" controller sends it
// boxes: killed outright and started again, round after round, every box
// the controller was told "200: Transação OK" is in the database, none is
// there in part and none twice; with another program holding the
// database's write lock, the line answers "400", keeps running and records
// the boxes once the lock is gone.

#include "HostFixture.h"

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"
#include "support/OutroEscritor.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <random>
#include <utility>

namespace {

constexpr int kLinha = 2;
// Pre-labels added to the demo line's 20, all of its variable-weight product.
constexpr int kPrimeiraExtra = 2101;
constexpr int kExtras = 60;

QString caixa(int preEtiqueta)
{
    return QStringLiteral("000012345%1R1010%21000g").arg(preEtiqueta, 10, 10, QLatin1Char('0'));
}

class RunLineFalhasTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_porta = criarPlantaDemo().torfresma;
        std::shared_ptr<db::Engine> e = plantdb::open(m_dbFile);
        e->execNative(QStringLiteral(
            "UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET PORTA_IMPRESSORA_1 = '/dev/null';"
            "INSERT INTO \"ZAVRA_PCP.PRE_ETIQUETA\"(ID_PRE_ETIQUETA, ID_ALFA, ID_LINHA_PRODUCAO,"
            " SEQUENCIAL_PRODUTO, DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE)"
            " WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n + 1 < %2)"
            " SELECT %1 + n, 'PL0' || (%1 + n), ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO,"
            " DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE"
            " FROM k, \"ZAVRA_PCP.PRE_ETIQUETA\" WHERE ID_PRE_ETIQUETA = 2001;")
                          .arg(kPrimeiraExtra)
                          .arg(kExtras));
    }

    // Starts the line and connects the controller to it.
    bool inicia(QProcess &linha, QTcpSocket &controlador)
    {
        linha.setProcessEnvironment(ambiente());
        linha.start(QStringLiteral(PRODUCAO_HOST_PATH),
                    {QStringLiteral("run-line"), QStringLiteral("--db"), m_dbFile,
                     QStringLiteral("--line"), QString::number(kLinha)});
        if (!linha.waitForStarted(10000))
            return false;
        const QDeadlineTimer prazo(20000);
        while (!prazo.hasExpired() && linha.state() == QProcess::Running) {
            controlador.connectToHost(QHostAddress::LocalHost, m_porta);
            if (controlador.waitForConnected(200))
                return true;
            controlador.abort();
            QThread::msleep(50);
        }
        return false;
    }

    // What the line answered, read for up to `ms` after the first byte.
    static QString resposta(QTcpSocket &controlador, int ms)
    {
        QString texto;
        if (controlador.bytesAvailable() > 0 || controlador.waitForReadyRead(ms))
            texto = QString::fromLatin1(controlador.readAll());
        // A label failure after the box was recorded adds a second reply.
        while (controlador.waitForReadyRead(30))
            texto += QString::fromLatin1(controlador.readAll());
        return texto;
    }

    static bool confirmada(const QString &texto)
    {
        return texto.contains(QString::fromUtf8("200: Transação OK"));
    }

    quint16 m_porta = 0;
};

TEST_F(RunLineFalhasTest, EveryAcknowledgedBoxIsRecordedOnceAfterKillsMidBox)
{
    std::mt19937 sorte(20240315);
    SCOPED_TRACE("seed 20240315");
    QSet<int> confirmadas;
    QStringList respostas;
    int proxima = kPrimeiraExtra;
    // The box a controller sends again after the line came back without
    // answering it.
    int reenviar = 0;
    int mortesComCaixa = 0;
    for (int rodada = 0; rodada < 12; ++rodada) {
        SCOPED_TRACE(rodada);
        QProcess linha;
        QTcpSocket controlador;
        ASSERT_TRUE(inicia(linha, controlador))
            << linha.readAllStandardError().toStdString();
        // A few boxes answered one by one.
        const int inteiras = 1 + static_cast<int>(sorte() % 2);
        for (int i = 0; i < inteiras; ++i) {
            const bool reenvio = reenviar != 0;
            const int p = reenvio ? std::exchange(reenviar, 0) : proxima++;
            controlador.write(caixa(p).toLatin1());
            ASSERT_TRUE(controlador.waitForBytesWritten(5000));
            const QString r = resposta(controlador, 15000);
            ASSERT_FALSE(r.isEmpty()) << "no reply to box " << p << "\n"
                                      << linha.readAllStandardError().toStdString();
            respostas.append(QString::number(p) + QStringLiteral(": ") + r);
            if (confirmada(r))
                confirmadas.insert(p);
            else
                // Only a box recorded just before the line died, its answer
                // lost, is refused when the controller sends it again.
                EXPECT_TRUE(reenvio && r.contains(QStringLiteral("ERROR_0005"))) << p << ": "
                                                                                   << r.toStdString();
        }
        // Then one the line is killed on, at a varied moment of its cycle.
        const int p = reenviar ? std::exchange(reenviar, 0) : proxima++;
        controlador.write(caixa(p).toLatin1());
        controlador.waitForBytesWritten(5000);
        // Every third round dies at once, before any answer can leave.
        const unsigned espera = sorte() % 60000;
        QThread::usleep(rodada % 3 == 0 ? 0 : espera);
        linha.kill();
        ASSERT_TRUE(linha.waitForFinished(10000));
        ASSERT_EQ(linha.exitStatus(), QProcess::CrashExit) << "the line ended by itself";
        // What reached the controller before the line died counts.
        const QString r = resposta(controlador, 100);
        respostas.append(QString::number(p) + QStringLiteral(" (killed): ") + r);
        if (confirmada(r))
            confirmadas.insert(p);
        else
            reenviar = p;
        mortesComCaixa += r.isEmpty() ? 1 : 0;
        controlador.abort();
    }
    const std::string historia = respostas.join(QLatin1Char('\n')).toStdString();

    std::shared_ptr<db::Engine> e = plantdb::open(m_dbFile);
    auto numero = [&e](const QString &sql) { return e->queryNative(sql).first().first().toInt(); };
    EXPECT_EQ(e->queryNative(QStringLiteral("PRAGMA integrity_check")).first().first().toString(),
              QStringLiteral("ok"));
    for (const int p : confirmadas)
        EXPECT_EQ(numero(QStringLiteral(
                      "SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" pa "
                      "JOIN \"ZAVRA_PCP.LOTE_ENTRADA\" le ON le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA "
                      "WHERE pa.ID_PRE_ETIQUETA = %1 AND pa.MENSAGEM_ERRO = 'Gerado Lote Entrada'")
                             .arg(p)),
                  1)
            << "acknowledged box " << p << "\n"
            << historia;
    // No box twice, and none in part: each LOTE_ENTRADA of the line has one
    // success row, each success row its LOTE_ENTRADA, and the pre-labels in a
    // lot are exactly those of the recorded boxes.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID_PRE_ETIQUETA FROM "
                                    "\"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" WHERE ID_LOTE_ENTRADA IS "
                                    "NOT NULL GROUP BY ID_PRE_ETIQUETA HAVING COUNT(*) > 1)")),
              0);
    const int caixas = numero(QStringLiteral(
        "SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" WHERE ID_LINHA_PRODUCAO = %1").arg(kLinha));
    const int sucessos = numero(QStringLiteral(
        "SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" pa WHERE pa.ID_LOTE_ENTRADA IS NOT "
        "NULL AND EXISTS (SELECT 1 FROM \"ZAVRA_PCP.LOTE_ENTRADA\" le "
        "WHERE le.ID_LOTE_ENTRADA = pa.ID_LOTE_ENTRADA)"));
    EXPECT_EQ(caixas, sucessos);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                                    "WHERE ID_LOTE_ENTRADA IS NOT NULL")),
              sucessos);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.PRE_ETIQUETA\" WHERE "
                                    "ID_LINHA_PRODUCAO = %1 AND ID_LOTE_SEPARACAO IS NOT NULL")
                         .arg(kLinha)),
              caixas);
    EXPECT_GE(caixas, confirmadas.size());
    // Some kills must have hit a box before its answer.
    EXPECT_GT(mortesComCaixa, 0) << historia;
}

TEST_F(RunLineFalhasTest, ALockHeldPastTheBusyTimeOutIsAnswered400AndTheLineGoesOn)
{
    OutroEscritor outro(m_dbFile);
    QProcess linha;
    QTcpSocket controlador;
    ASSERT_TRUE(inicia(linha, controlador)) << linha.readAllStandardError().toStdString();
    auto envia = [&](int p) {
        controlador.write(caixa(p).toLatin1());
        controlador.waitForBytesWritten(5000);
        return resposta(controlador, 20000);
    };

    ASSERT_TRUE(outro.trava());
    EXPECT_EQ(envia(kPrimeiraExtra),
              QStringLiteral("400: ERROR_9999: Erro geral: database is locked"));
    EXPECT_EQ(linha.state(), QProcess::Running);
    ASSERT_TRUE(outro.libera());
    EXPECT_EQ(envia(kPrimeiraExtra + 1), QString::fromUtf8("200: Transação OK"));
    // The refused box, sent again.
    EXPECT_EQ(envia(kPrimeiraExtra), QString::fromUtf8("200: Transação OK"));

    linha.terminate();
    ASSERT_TRUE(linha.waitForFinished(15000));
    EXPECT_EQ(linha.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(linha.exitCode(), 0);
    const QString saida = QString::fromUtf8(linha.readAllStandardOutput());
    const QString erro = QString::fromUtf8(linha.readAllStandardError());
    // The operator saw why, and the refused box's error row reached the
    // database once the lock was gone.
    EXPECT_TRUE(erro.contains(
        QString::fromUtf8("Banco de dados indisponível - caixa não gravada: database is locked")))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(QString::fromUtf8("Banco de dados indisponível - registro retido: "
                                                "ERROR_9999: Erro geral: database is locked")))
        << erro.toStdString();
    EXPECT_TRUE(saida.contains(caixa(kPrimeiraExtra) +
                               QStringLiteral("\tERROR_9999: Erro geral: database is locked")))
        << saida.toStdString();
    EXPECT_EQ(saida.count(QStringLiteral("\tGerado Lote Entrada")), 2) << saida.toStdString();
}

} // namespace
