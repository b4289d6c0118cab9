#pragma once

// Shared by the line benchmarks: a demo plant in a temporary folder with the
// devices moved to ports of their own (`producao run-line` or a stand-in as a
// child process: ProcessoFilho.h).

#include "ProcessoFilho.h"

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <QFile>

#include <memory>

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

} // namespace linhademo
