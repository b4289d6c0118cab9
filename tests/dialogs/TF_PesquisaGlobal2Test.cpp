#include "dialogs/TF_PesquisaGlobal2.h"

#include "PesquisaFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

class TF_PesquisaGlobal2Test : public PesquisaFixture {
protected:
    TF_PesquisaGlobal2 dialog;
};

TEST_F(TF_PesquisaGlobal2Test, TheOperatorSearchesByFieldAndPicksARow)
{
    QStringList campos;
    QString campoPadrao, operadorPadrao;
    int achados = -1;
    dialogs.operador = [&](QDialog &) {
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            campos.append(dialog.ComboBox1->itemText(i));
        campoPadrao = dialog.ComboBox1->currentText();
        operadorPadrao = dialog.ComboBox2->currentText();
        dialog.RadioIdentico->setChecked(true);
        dialog.ComboBox2->setCurrentText(QStringLiteral("Iniciado"));
        dialog.Word_Search->setText(QStringLiteral("Alcatra"));
        dialog.Localizar1->trigger();
        achados = dialog.DS_Query->rowCount();
        dialog.B_OK->click();
    };
    const core::Variant v = dialog.Open(produtos(), 3, 2, 1, pgStyle::pgWordSearch);
    EXPECT_EQ(campos, (QStringList{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("SEQUENCIAL_PRODUTO")}));
    EXPECT_EQ(campoPadrao, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(operadorPadrao, QStringLiteral("Contendo"));
    EXPECT_EQ(achados, 1) << "one row found does not close this dialog by itself";
    EXPECT_EQ(v.toInt(), 4);
    EXPECT_FALSE(dialog.Query.active());
}

TEST_F(TF_PesquisaGlobal2Test, SingleStyleHidesTheSearchAndCancelGivesNull)
{
    dialogs.operador = [&](QDialog &) {
        EXPECT_FALSE(dialog.Panel1->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.B_Pesquisar->isEnabled());
        EXPECT_FALSE(dialog.Pesquisar1->isEnabled());
        EXPECT_EQ(dialog.DS_Query->rowCount(), 6);
        dialog.Cancela1->trigger();
    };
    EXPECT_TRUE(dialog.Open(produtos(), 1, 2, 1, pgStyle::pgSingle).isNull());
}

} // namespace
