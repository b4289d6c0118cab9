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
    const QList<std::pair<const char *, QStringList>> consultas = {
        {"Q_OrdemProducaoDefault", ConsultasOrdem::Q_OrdemProducaoDefault()},
        {"Q_Prioridade_OP", ConsultasOrdem::Q_Prioridade_OP()},
        {"Q_OrdemProducao", ConsultasOrdem::Q_OrdemProducao()},
        {"Q_DetalhesProduto", ConsultasOrdem::Q_DetalhesProduto()},
        {"Q_Tara", ConsultasOrdem::Q_Tara()},
        {"Q_ValidarEtiqueta", ConsultasOrdem::Q_ValidarEtiqueta()},
        {"SituacaoItem", ConsultasOrdem::SituacaoItem()},
        {"Q_DestinoOP", ConsultasGravacao::Q_DestinoOP()},
        {"Q_LoteSeparacao", ConsultasGravacao::Q_LoteSeparacao()},
        {"Q_PreEtiqueta", ConsultasGravacao::Q_PreEtiqueta()},
        {"Q_PreEtiquetaQtdAmostra", ConsultasGravacao::Q_PreEtiquetaQtdAmostra()},
        {"Q_BuscaOPAtiva", ConsultasGravacao::Q_BuscaOPAtiva()},
        {"UltimaSequenciaLoteDoDia", ConsultasGravacao::UltimaSequenciaLoteDoDia()},
        {"AtualizaLoteSeparacao", ConsultasGravacao::AtualizaLoteSeparacao()},
        {"QuantidadeProduzida", ConsultasGravacao::QuantidadeProduzida()},
        {"ConcluiItem", ConsultasGravacao::ConcluiItem()},
        {"PreEtiquetaUtilizada", ConsultasLinha::PreEtiquetaUtilizada()},
    };
    // Full reads allowed: the raw materials of the families (a small
    // reference table) and the one row the pre-label statement keeps of the
    // day's pre-labels.
    const QStringList permitidas = {QStringLiteral("SCAN fo"), QStringLiteral("SCAN T")};
    for (const auto &[nome, sql] : consultas) {
        SCOPED_TRACE(nome);
        const db::Translation traducao = adaptador.translate(sql.join(QLatin1Char('\n')));
        ASSERT_EQ(traducao.steps.size(), 1);
        const auto plano =
            engine->queryNative(QStringLiteral("EXPLAIN QUERY PLAN ") + traducao.steps.first().sql);
        ASSERT_FALSE(plano.isEmpty());
        for (const auto &passo : plano) {
            const QString detalhe = passo.value(3).toString();
            if (detalhe.startsWith(QLatin1String("SCAN "))) {
                EXPECT_TRUE(permitidas.contains(detalhe)) << detalhe.toStdString();
            }
        }
    }
}

} // namespace
