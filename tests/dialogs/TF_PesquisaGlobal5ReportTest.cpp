#include "dialogs/TF_PesquisaGlobal5Report.h"

#include "PesquisaFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace {

class TF_PesquisaGlobal5ReportTest : public PesquisaFixture {
protected:
    QStringList gradeCodigos()
    {
        const int c = dialog.DS_Query->colunaDoCampo(QStringLiteral("CODIGO_PRODUTO"));
        QStringList out;
        for (int r = 0; r < dialog.DS_Query->rowCount(); ++r)
            out.append(dialog.DS_Query->valor(r, c).toString());
        return out;
    }
    void marca(int linha)
    {
        dialog.DS_Query->setData(dialog.DS_Query->index(linha, 0), Qt::Checked, Qt::CheckStateRole);
    }
    TF_PesquisaGlobal5Report dialog;
};

TEST_F(TF_PesquisaGlobal5ReportTest, MultipleSelectionReturnsTheMarkedRowsInOrder)
{
    dialog.parametrosPesquisa.Sql =
        QStringLiteral("SELECT 0 SEL, CODIGO_PRODUTO, DESCRICAO FROM ZAVRA_VEN.PRODUTO WHERE "
                       "SEQUENCIAL_PRODUTO IN (1, 2, 4) "
                       "ORDER BY SEQUENCIAL_PRODUTO");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList campos;
    bool selecaoVisivel = false, ativoVisivel = true;
    dialogs.operador = [&](QDialog &) {
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            campos.append(dialog.ComboBox1->itemText(i));
        selecaoVisivel =
            dialog.pnlMultiplasSelecao->isVisibleTo(&dialog) && !dialog.grade->isColumnHidden(0);
        ativoVisivel = dialog.pnlAtivo->isVisibleTo(&dialog);
        EXPECT_EQ(dialog.DS_Query->headerData(0, Qt::Horizontal).toString(), QString());
        marca(2);
        marca(0);
        dialog.B_OK->click();
    };
    const auto valores = dialog.Open();
    ASSERT_TRUE(valores.has_value());
    EXPECT_EQ(*valores, (QStringList{QStringLiteral("A100"), QStringLiteral("B400")}));
    EXPECT_EQ(campos, (QStringList{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO")}));
    EXPECT_TRUE(selecaoVisivel);
    EXPECT_FALSE(ativoVisivel);
    EXPECT_TRUE(dialog.parametrosPesquisa.Sql.isEmpty()) << "parameters reset after the choice";
    EXPECT_FALSE(dialog.parametrosPesquisa.utilizaMultiplasSelecao);
}

TEST_F(TF_PesquisaGlobal5ReportTest, SelectionCommandsAndTheDoubleClick)
{
    dialog.parametrosPesquisa.Sql = QStringLiteral(
        "SELECT 0 SEL, CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO <= 3 "
        "ORDER BY SEQUENCIAL_PRODUTO");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    QList<QStringList> marcados;
    auto marcadas = [&] {
        QStringList out;
        for (int r = 0; r < dialog.DS_Query->rowCount(); ++r)
            out.append(dialog.DS_Query->valor(r, 0).toString());
        return out;
    };
    dialogs.operador = [&](QDialog &) {
        dialog.grade->setCurrentIndex(dialog.DS_Query->index(1, 1));
        dialog.btnSelecionarTodos->click();
        marcados.append(marcadas());
        dialog.btnDesmarcarTodos->click();
        marcados.append(marcadas());
        marca(0);
        dialog.btnInverterSelecao->click();
        marcados.append(marcadas());
        EXPECT_EQ(dialog.linhaAtual(), 1) << "back on the remembered row";
        dialog.btnDesmarcarTodos->click();
        emit dialog.grade->doubleClicked(dialog.DS_Query->index(1, 1));
    };
    const auto valores = dialog.Open();
    const QString um = QStringLiteral("1"), zero = QStringLiteral("0");
    ASSERT_EQ(marcados.size(), 3);
    EXPECT_EQ(marcados[0], (QStringList{um, um, um}));
    EXPECT_EQ(marcados[1], (QStringList{zero, zero, zero}));
    EXPECT_EQ(marcados[2], (QStringList{zero, um, um}));
    ASSERT_TRUE(valores.has_value());
    EXPECT_EQ(*valores, QStringList{QStringLiteral("A200")}) << "the double-clicked row, marked";
}

TEST_F(TF_PesquisaGlobal5ReportTest, ASingleRowIsReturnedMarkedOrNotAndCancelGivesNothing)
{
    dialog.parametrosPesquisa.Sql = QStringLiteral(
        "SELECT 0 SEL, CODIGO_PRODUTO FROM ZAVRA_VEN.PRODUTO WHERE CODIGO_PRODUTO = 'B400'");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto um = dialog.Open();
    ASSERT_TRUE(um.has_value());
    EXPECT_EQ(*um, QStringList{QStringLiteral("B400")});
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "the search on show found one row and took it";

    dialog.parametrosPesquisa.Sql = produtos();
    dialog.parametrosPesquisa.ResultField = core::Variant::fromInt(3);
    dialogs.operador = [&](QDialog &) {
        EXPECT_EQ(dialog.DS_Query->rowCount(), 5) << "empty text, Contendo: every described row";
        dialog.B_Cancela->click();
    };
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_TRUE(dialog.parametrosPesquisa.Sql.isEmpty()) << "reset on cancel";
    EXPECT_EQ(dialog.parametrosPesquisa.ResultField.toInt(), 1);

    dialog.parametrosPesquisa.Sql = produtos();
    dialog.parametrosPesquisa.ResultField = core::Variant::fromInt(3);
    QString esperado;
    dialogs.operador = [&](QDialog &) {
        dialog.grade->setCurrentIndex(dialog.DS_Query->index(2, 0));
        esperado = dialog.DS_Query->valor(2, 2).toString();
        dialog.B_OK->click();
    };
    const auto atual = dialog.Open();
    ASSERT_TRUE(atual.has_value());
    EXPECT_EQ(*atual, QStringList{esperado})
        << "without multiple selection: the current row's third field";
}

TEST_F(TF_PesquisaGlobal5ReportTest, TheActivePanelFiltersBySituationAndColoursInactiveRows)
{
    // INATIVO contains the word: the panel filters on ATIVO.
    dialog.parametrosPesquisa.Sql = QStringLiteral(
        "SELECT CODIGO_PRODUTO, DESCRICAO, ATIVO, 1 - ATIVO INATIVO FROM ZAVRA_VEN.PRODUTO");
    QList<QStringList> vistos;
    bool ativoOculto = false;
    QColor inativa, ativa;
    dialogs.operador = [&](QDialog &) {
        EXPECT_TRUE(dialog.pnlAtivo->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.chkAtivos->isChecked());
        EXPECT_FALSE(dialog.chkInativos->isChecked());
        ativoOculto =
            dialog.grade->isColumnHidden(dialog.DS_Query->colunaDoCampo(QStringLiteral("ATIVO")));
        vistos.append(gradeCodigos());
        dialog.chkInativos->click();
        vistos.append(gradeCodigos());
        const int b300 = static_cast<int>(gradeCodigos().indexOf(QStringLiteral("B300")));
        inativa = dialog.DS_Query->data(dialog.DS_Query->index(b300, 0), Qt::ForegroundRole)
                      .value<QColor>();
        ativa =
            dialog.DS_Query->data(dialog.DS_Query->index(0, 0), Qt::ForegroundRole).value<QColor>();
        dialog.chkAtivos->click();
        vistos.append(gradeCodigos());
        dialog.chkInativos->click();
        vistos.append(gradeCodigos());
        dialog.B_Cancela->click();
    };
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_EQ(dialog.parametrosPesquisa.nomeCampoAtivo, QString()) << "reset";
    EXPECT_TRUE(ativoOculto);
    ASSERT_EQ(vistos.size(), 4);
    for (QStringList &v : vistos)
        v.sort();
    EXPECT_EQ(vistos[0], (QStringList{QStringLiteral("A100"), QStringLiteral("A200"),
                                      QStringLiteral("B400")}));
    EXPECT_EQ(vistos[1].size(), 5) << "both situations";
    EXPECT_EQ(vistos[2], (QStringList{QStringLiteral("B300"), QStringLiteral("C600")}));
    EXPECT_EQ(vistos[3], vistos[2]) << "no situation: nothing searched";
    EXPECT_EQ(inativa, QColor(Qt::red));
    EXPECT_EQ(ativa, QColor(Qt::black));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text,
              QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
    EXPECT_EQ(dialogs.asked[0].icon, ui::Icon::Information);
}

} // namespace
