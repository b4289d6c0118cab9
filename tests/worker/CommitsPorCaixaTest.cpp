// What a box costs the disk. Each box is one durable commit (one sync of the
// write-ahead log), whatever it writes: its lot, its number and the sequence
// values it takes, its rows; a rejected box's error row and what the lot
// rules wrote before rejecting it. The order look-up's scratch list and the
// label layout's date of use cost no sync of their own.

#include "BancoFixture.h"
#include "VfsFalha.h"

#include "base/Utilitarios.h"
#include "plantdb/DemoPlant.h"

using namespace banco::test;

namespace {

class CommitsPorCaixa : public BancoFixture {
protected:
    void SetUp() override
    {
        BancoFixture::SetUp();
        abrePlanta(QString::fromLatin1(VfsFalha::registra()));
        // Checkpoints sync too, at the database's own pace rather than the
        // box's: none while the boxes are counted.
        engine->execNative(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    }

    // Syncs made while the line handles the boxes.
    int sincronizacoesDe(const QStringList &caixas)
    {
        const int antes = VfsFalha::sincronizacoes();
        executaLinha(caixas);
        return VfsFalha::sincronizacoes() - antes;
    }
};

TEST_F(CommitsPorCaixa, EachBoxIsOneDurableCommit)
{
    struct Caso {
        const char *nome;
        QString caixa;
        QString resposta;
    };
    const QString ok = QStringLiteral("200: Transação OK");
    const QList<Caso> casos = {
        {"the day's first box, which opens a lot", caixa(2001).texto(), ok},
        {"a box that joins the lot", caixa(2002).texto(), ok},
        {"a box rejected for its weight", caixa(2003, 0).texto(),
         QStringLiteral("400: ") + ErrosProducao::texto(2)},
        {"a box whose pre-label was used", caixa(2001).texto(),
         QStringLiteral("400: ") + ErrosProducao::texto(5)},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        etapasBanco->respostas.clear();
        EXPECT_EQ(sincronizacoesDe({c.caixa}), 1);
        EXPECT_EQ(etapasBanco->respostas, QStringList{c.resposta});
    }
    EXPECT_EQ(sucessos(2001), 1);
    EXPECT_EQ(sucessos(2002), 1);
    EXPECT_EQ(mensagensDeErro(),
              (QStringList{ErrosProducao::texto(2), ErrosProducao::texto(5)}));
    verificaArquivo(2);
}

// A sample taken out of its lot: the lot's count and the pre-label's sample
// marks are written with the box's error row, in the same commit.
TEST_F(CommitsPorCaixa, ASamplesLotWritesGoWithItsErrorRow)
{
    execute({QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET UTILIZA_COLETA_LOTE = 1,"
                            " COLETA_PRIMEIRA_CAIXA_LOTE = 1 WHERE ID_DESTINO_ABATE = 1")});
    EXPECT_EQ(sincronizacoesDe({caixa(2001).texto()}), 1);
    EXPECT_EQ(etapasBanco->respostas,
              QStringList{QStringLiteral("400: ") + ErrosProducao::texto(20)});
    EXPECT_EQ(mensagensDeErro(), QStringList{ErrosProducao::texto(20)});
    EXPECT_EQ(scalar(QStringLiteral("SELECT AMOSTRA FROM \"ZAVRA_PCP.PRE_ETIQUETA\""
                                    " WHERE ID_PRE_ETIQUETA = 2001"))
                  .toString(),
              QStringLiteral("S"));
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO")), 1);
}

// The label layout's date of use is bookkeeping: written at once, synced
// with the next durable commit.
TEST_F(CommitsPorCaixa, ALayoutsDateOfUseCostsNoSync)
{
    const QString usos = QStringLiteral("SELECT COALESCE(QTDE_UTILIZACAO, 0) FROM"
                                        " \"ZAVRA_VEN.LAYOUT_EXP\" WHERE ID_LAYOUT_EXP = %1")
                             .arg(plantdb::DemoPlant::kBoxLayout);
    const int usosAntes = engine->queryNative(usos).first().first().toInt();
    const int antes = VfsFalha::sincronizacoes();
    SetarDataUtilizacaoLayout(QStringLiteral("Data_Base"), plantdb::DemoPlant::kBoxLayout);
    EXPECT_EQ(VfsFalha::sincronizacoes() - antes, 0);
    // Another connection sees it: it is in the log, not only in memory.
    std::shared_ptr<db::Engine> outra = plantdb::open(m_caminho);
    EXPECT_EQ(outra->queryNative(usos).first().first().toInt(), usosAntes + 1);
    // And the connection is back to syncing its commits.
    EXPECT_EQ(sincronizacoesDe({caixa(2001).texto()}), 1);
}

} // namespace
