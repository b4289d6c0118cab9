// The statements a box runs read the rows of its order, product, lot and
// day through indexes, so their cost does not grow with the plant's history
// of boxes, pre-labels, lots and orders.

#include "OrdemFixture.h"

#include "platform/db/OracleAdapter.h"
#include "worker/ConsultasGravacao.h"
#include "worker/ConsultasLinha.h"
#include "worker/ConsultasOrdem.h"

using namespace ordem::test;

namespace {

using ConsultasIndexadas = OrdemFixture;

TEST_F(ConsultasIndexadas, NoStatementOfABoxScansTheHistory)
{
    const db::OracleAdapter adaptador(
        {[this](const QString &n) { return engine->isRoutine(n); },
         [this](const QString &n) { return engine->isPackageVariable(n); },
         {}});
    const QList<std::pair<const char *, const db::SqlText *>> consultas = {
        {"Q_OrdemProducaoDefault", &ConsultasOrdem::Q_OrdemProducaoDefault()},
        {"Q_Prioridade_OP", &ConsultasOrdem::Q_Prioridade_OP()},
        {"Q_OrdemProducao", &ConsultasOrdem::Q_OrdemProducao()},
        {"Q_DetalhesProduto", &ConsultasOrdem::Q_DetalhesProduto()},
        {"Q_Tara", &ConsultasOrdem::Q_Tara()},
        {"Q_ValidarEtiqueta", &ConsultasOrdem::Q_ValidarEtiqueta()},
        {"SituacaoItem", &ConsultasOrdem::SituacaoItem()},
        {"Q_DestinoOP", &ConsultasGravacao::Q_DestinoOP()},
        {"Q_LoteSeparacao", &ConsultasGravacao::Q_LoteSeparacao()},
        {"Q_PreEtiqueta", &ConsultasGravacao::Q_PreEtiqueta()},
        {"Q_PreEtiquetaEmLote", &ConsultasGravacao::Q_PreEtiquetaEmLote()},
        {"Q_PreEtiquetaQtdAmostra", &ConsultasGravacao::Q_PreEtiquetaQtdAmostra()},
        {"Q_BuscaOPAtiva", &ConsultasGravacao::Q_BuscaOPAtiva()},
        {"UltimaSequenciaLoteDoDia", &ConsultasGravacao::UltimaSequenciaLoteDoDia()},
        {"AtualizaLoteSeparacao", &ConsultasGravacao::AtualizaLoteSeparacao()},
        {"QuantidadeProduzida", &ConsultasGravacao::QuantidadeProduzida()},
        {"ConcluiItem", &ConsultasGravacao::ConcluiItem()},
        {"PreEtiquetaUtilizada", &ConsultasLinha::PreEtiquetaUtilizada()},
    };
    // Full reads allowed: the raw materials of the families (a small
    // reference table) and the rows the pre-label statement hands on, read
    // one lot at a time until the first fits.
    const QStringList permitidas = {QStringLiteral("SCAN fo"), QStringLiteral("SCAN T")};
    // The indexes that read a whole day of pre-labels or events.
    const QStringList doDia = {QStringLiteral("PRE_ETIQUETA_CRIACAO"),
                               QStringLiteral("PRODUCAO_AUTOMATICA_DATA")};
    for (const auto &[nome, sql] : consultas) {
        SCOPED_TRACE(nome);
        const db::Translation traducao = adaptador.translate(sql->text());
        ASSERT_EQ(traducao.steps.size(), 1);
        const auto plano =
            engine->queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + traducao.steps.first().sql);
        ASSERT_FALSE(plano.isEmpty());
        for (const auto &passo : plano) {
            const QString detalhe = passo.value(3).toString();
            if (detalhe.startsWith(QLatin1String("SCAN "))) {
                EXPECT_TRUE(permitidas.contains(detalhe)) << detalhe.toStdString();
            }
            for (const QString &indice : doDia)
                EXPECT_FALSE(detalhe.contains(indice)) << detalhe.toStdString();
            // The newest pre-label comes in the indexes' order: at most one
            // lot's pre-labels are put in order, never the day's.
            if (qstrcmp(nome, "Q_PreEtiqueta") == 0) {
                EXPECT_FALSE(detalhe.startsWith(QLatin1String("USE TEMP B-TREE FOR ORDER BY")))
                    << detalhe.toStdString();
            }
        }
    }
}

} // namespace
