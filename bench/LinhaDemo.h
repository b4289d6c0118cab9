#pragma once

// Shared by the line benchmarks: a demo plant in a temporary folder with the
// devices moved to ports of their own, and `producao run-line` or a
// stand-in as a child process.

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace linhademo {

// Ports away from the demo's, so that a demo line running beside does not
// answer in our place.
constexpr int kPortaTorfresma = 19102;
constexpr int kPortaAsuan = 19103;
constexpr int kPortaAplipack = 19101;
constexpr int kLinhaAplipack = 1;
constexpr int kPortaImpressora = 19100;
constexpr int kLinhaTorfresma = 2;
constexpr int kLinhaAsuan = 3;
inline const char *const kSenha = "bench";

inline void falhar(const QString &motivo)
{
    std::fprintf(stderr, "%s\n", qPrintable(motivo));
    std::exit(1);
}

// Box string of product 12345 with pre-label `preEtiqueta` (10 pieces, 21 kg).
inline QByteArray caixa(int preEtiqueta)
{
    return QStringLiteral("000012345%1R1010%21000g")
        .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
        .toLatin1();
}

// The demo plant with the devices on our ports, orders large enough for
// every box, and `preEtiquetasExtra` more pre-labels of product 12345 on the
// "Torfresma" line, ids 2101 onward.
inline void criarPlanta(const QString &arquivo, int preEtiquetasExtra)
{
    auto engine = plantdb::open(arquivo);
    plantdb::create(*engine, QString::fromLatin1(kSenha), true);
    engine->transaction([&] {
        engine->execNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET "
                                          "PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = %2")
                               .arg(kPortaTorfresma)
                               .arg(kLinhaTorfresma));
        engine->execNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET "
                                          "PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = %2")
                               .arg(kPortaAsuan)
                               .arg(kLinhaAsuan));
        engine->execNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET "
                                          "PORT_AUTOMATIZACAO = %1 WHERE ID_LINHA_PRODUCAO = %2")
                               .arg(kPortaAplipack)
                               .arg(kLinhaAplipack));
        engine->execNative(QStringLiteral("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA\" SET "
                                          "PORTA_IMPRESSORA_1 = 'socket://127.0.0.1:%1', "
                                          "PLC_TAG_SERVER = '127.0.0.1:%2'")
                               .arg(kPortaImpressora)
                               .arg(kPortaAsuan));
        engine->execNative(QStringLiteral(
            "UPDATE \"ZAVRA_PCP.ITEM_TABELA_PCP\" SET QUANTIDADE_PRODUZIR = 100000000"));
        if (preEtiquetasExtra > 0) {
            engine->execNative(
                QStringLiteral(
                    "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                    "INSERT INTO \"ZAVRA_PCP.PRE_ETIQUETA\" (ID_PRE_ETIQUETA, ID_ALFA, "
                    "ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, DATA_CRIACAO, AMOSTRA, "
                    "AMOSTRA_AUTOMATICA, ULTIMA_ETIQUETA_LOTE) "
                    "SELECT 2100 + k, printf('PL%05d', 2100 + k), ID_LINHA_PRODUCAO, "
                    "SEQUENCIAL_PRODUTO, DATA_CRIACAO, AMOSTRA, AMOSTRA_AUTOMATICA, "
                    "ULTIMA_ETIQUETA_LOTE FROM \"ZAVRA_PCP.PRE_ETIQUETA\", n "
                    "WHERE ID_PRE_ETIQUETA = 2001")
                    .arg(preEtiquetasExtra));
        }
    });
}

// History: `linhas` events and boxes of the past year, ids below the ones the
// sequences hand out next.
inline void criarHistorico(const QString &arquivo, int linhas)
{
    auto engine = plantdb::open(arquivo);
    const double hoje = engine->sysdate().days();
    constexpr qint64 kPrimeiro = 10'000'000;
    engine->transaction([&] {
        engine->execNative(
            QStringLiteral(
                "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                "INSERT INTO \"ZAVRA_PCP.LOTE_ENTRADA\" (ID_LOTE_ENTRADA, NUMERO_CAIXA, "
                "SEQUENCIAL_PRODUTO, PESO, QUANTIDADE, DATA_PRODUCAO, DATA_ETIQUETA, "
                "TARA_TOTAL, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, ID_LINHA_PRODUCAO, PRODUCAO) "
                "SELECT %2 + k, printf('%010d', %2 + k), 1, 20, 10, "
                "%3 - 1 - (k % 365), %3 - 1 - (k % 365) + (k % 86400) / 86400.0, 1, "
                "1000000 + k % 365, 1000000 + k % 365, 1 + k % 4, 1 FROM n")
                .arg(linhas - 1)
                .arg(kPrimeiro)
                .arg(hoje, 0, 'f', 6));
        engine->execNative(
            QStringLiteral(
                "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < %1) "
                "INSERT INTO \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" (ID_PRODUCAO_AUTOMATICA, "
                "ID_LINHA_PRODUCAO, ID_PRE_ETIQUETA, ID_LOTE_ENTRADA, ID_TABELA_PCP, "
                "DATA_PRODUCAO, DATA_CRIACAO, USUARIO_CRIACAO, STRING_PLC, MENSAGEM_ERRO) "
                "SELECT %2 + k, 1 + k % 4, CASE WHEN k % 5 = 0 THEN NULL ELSE 900000000 + k END, "
                "CASE WHEN k % 5 = 0 THEN NULL ELSE %2 + k END, 1000000 + k % 365, "
                "%3 - 1 - (k % 365), %3 - 1 - (k % 365) + (k % 86400) / 86400.0, 'ZAVRA', "
                "'0000123450000002001R1010%21000g', CASE WHEN k % 5 = 0 THEN "
                "'ERROR_0002: Não leitura de peso na balança' ELSE 'Gerado Lote Entrada' END "
                "FROM n")
                .arg(linhas - 1)
                .arg(kPrimeiro)
                .arg(hoje, 0, 'f', 6));
        engine->execNative(QStringLiteral(
            "UPDATE ORACLE_SEQUENCE SET LAST_NUMBER = MAX(LAST_NUMBER, %1) WHERE NAME IN "
            "('ZAVRA_PCP.SQ_LOTE_ENTRADA', 'ZAVRA_PCP.SQ_PRODUCAO_AUTOMATICA')")
                               .arg(kPrimeiro + linhas));
    });
}

inline QString escreverSettings(const QString &pasta)
{
    const QString caminho = pasta + QStringLiteral("/producao.ini");
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        falhar(QStringLiteral("cannot write ") + caminho);
    f.write(QByteArray("[database]\nrole_password=") + kSenha + '\n');
    return caminho;
}

inline QString programa(const char *nome)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(nome);
}

// A child process that is stopped (SIGTERM, then killed) when it goes.
class Filho {
public:
    Filho(const QString &pasta, const QString &nome, const QStringList &argumentos)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ClientName"), QStringLiteral("DEMO"));
        env.insert(QStringLiteral("PRODUCAO_SETTINGS"), escreverSettings(pasta));
        m_processo.setProcessEnvironment(env);
        m_processo.setStandardOutputFile(pasta + QLatin1Char('/') + QFileInfo(nome).fileName() +
                                         QStringLiteral(".out"));
        m_processo.setStandardErrorFile(pasta + QLatin1Char('/') + QFileInfo(nome).fileName() +
                                        QStringLiteral(".err"));
        m_processo.start(nome, argumentos);
        if (!m_processo.waitForStarted(5000))
            falhar(QStringLiteral("cannot start ") + nome);
    }
    ~Filho()
    {
        if (m_processo.state() == QProcess::NotRunning)
            return;
        m_processo.terminate();
        if (!m_processo.waitForFinished(5000)) {
            m_processo.kill();
            m_processo.waitForFinished(2000);
        }
    }
    Filho(const Filho &) = delete;
    Filho &operator=(const Filho &) = delete;

    qint64 pid() const { return m_processo.processId(); }
    bool rodando() const { return m_processo.state() == QProcess::Running; }

private:
    QProcess m_processo;
};

} // namespace linhademo
