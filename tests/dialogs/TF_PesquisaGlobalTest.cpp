#include "dialogs/TF_PesquisaGlobal.h"

#include "PesquisaFixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

class TF_PesquisaGlobalTest : public PesquisaFixture {
protected:
    QStringList gradeCodigos()
    {
        QStringList out;
        for (int r = 0; r < dialog.DS_Query->rowCount(); ++r)
            out.append(dialog.DS_Query->valor(r, 0).toString());
        return out;
    }
    TF_PesquisaGlobal dialog;
};

TEST_F(TF_PesquisaGlobalTest, WithoutWordSearchThePanelIsHiddenAndEveryRowShown)
{
    dialog.Query.setSql(QStringLiteral(
        "SELECT CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_PRODUTO FROM ZAVRA_VEN.PRODUTO "
        "ORDER BY SEQUENCIAL_PRODUTO"));
    dialog.WordSearch = false;
    dialog.ResultField = 2;
    int linhas = -1;
    dialogs.operador = [&](QDialog &) {
        EXPECT_FALSE(dialog.Panel1->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.Pesquisar1->isEnabled());
        linhas = dialog.DS_Query->rowCount();
        dialog.grade->setCurrentIndex(dialog.DS_Query->index(3, 0));
        dialog.B_OK->click();
    };
    const core::Variant escolhido = dialog.Open();
    EXPECT_EQ(linhas, 6);
    EXPECT_EQ(escolhido.toString(), QStringLiteral("Alcatra d'Oeste"));
    EXPECT_EQ(dialog.GetResults(1).toString(), QStringLiteral("B400"));
    EXPECT_EQ(dialog.GetResults(3).toInt(), 4);
    EXPECT_TRUE(dialog.GetResults(4).isNull());
    EXPECT_FALSE(dialog.Query.active()) << "closed after the choice";
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("F_PesquisaGlobal")});
}

TEST_F(TF_PesquisaGlobalTest, TheTextIsBoundByModeAndCancelGivesNull)
{
    dialog.Query.setSql(QStringLiteral("SELECT CODIGO_PRODUTO, DESCRICAO FROM ZAVRA_VEN.PRODUTO "
                                       "WHERE UPPER(DESCRICAO) LIKE :WordSearch"));
    dialog.WordSearch = true;
    struct Passo {
        QRadioButton *modo;
        const char *texto;
    };
    QList<QStringList> vistos;
    dialogs.operador = [&](QDialog &) {
        EXPECT_TRUE(dialog.Panel1->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.Word_Search->text().isEmpty());
        vistos.append(gradeCodigos());
        const Passo passos[] = {{dialog.RadioButton1, "bovina"},
                                {dialog.RadioButton2, " pic"},
                                {dialog.RadioButton3, "na"}};
        for (const Passo &p : passos) {
            p.modo->setChecked(true);
            dialog.Word_Search->setText(QString::fromUtf8(p.texto));
            dialog.B_Pesquisar->click();
            QStringList codigos = gradeCodigos();
            codigos.sort();
            vistos.append(codigos);
        }
        dialog.B_Cancela->click();
    };
    EXPECT_TRUE(dialog.Open().isNull());
    ASSERT_EQ(vistos.size(), 4);
    EXPECT_EQ(vistos[0].size(), 5) << "empty text: every described row";
    EXPECT_EQ(vistos[1], QStringList{QStringLiteral("A100")});
    EXPECT_EQ(vistos[2], (QStringList{QStringLiteral("A100"), QStringLiteral("A200")}));
    EXPECT_EQ(vistos[3], (QStringList{QStringLiteral("A100"), QStringLiteral("A200")}));
    EXPECT_TRUE(dialog.Results.isEmpty());
}

TEST_F(TF_PesquisaGlobalTest, ClickingATitleTwiceSortsUpThenDown)
{
    dialog.Query.setSql(QStringLiteral("SELECT CODIGO_PRODUTO, DESCRICAO FROM ZAVRA_VEN.PRODUTO"));
    dialog.WordSearch = false;
    QList<QStringList> ordens;
    dialogs.operador = [&](QDialog &) {
        for (int i = 0; i < 2; ++i) {
            emit dialog.grade->horizontalHeader()->sectionClicked(0);
            ordens.append(gradeCodigos());
        }
        dialog.B_OK->click();
    };
    EXPECT_EQ(dialog.Open().toString(), QStringLiteral("C600"))
        << "the first row of the last order";
    ASSERT_EQ(ordens.size(), 2);
    EXPECT_EQ(ordens[0].first(), QStringLiteral("A100"));
    EXPECT_EQ(ordens[1].first(), QStringLiteral("C600"));
}

} // namespace
