#include "dialogs/TF_PesquisaGlobal5.h"

#include "PesquisaFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

namespace {

class TF_PesquisaGlobal5Test : public PesquisaFixture {
protected:
    static QString comRowid()
    {
        return QStringLiteral(
            "SELECT p.ROWID, p.CODIGO_PRODUTO, p.DESCRICAO FROM ZAVRA_VEN.PRODUTO p");
    }
    TF_PesquisaGlobal5 dialog;
};

TEST_F(TF_PesquisaGlobal5Test, RowidStaysHiddenAndOneRowFoundIsPickedAtOnce)
{
    QStringList campos;
    bool rowidOculto = false;
    bool pesquisaVazia = true;
    int achadosComDois = -1;
    int linhaComDois = -1;
    dialogs.operador = [&](QDialog &) {
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            campos.append(dialog.ComboBox1->itemText(i));
        const int rowid = dialog.DS_Query->colunaDoCampo(QStringLiteral("ROWID"));
        rowidOculto = rowid >= 0 && dialog.grade->isColumnHidden(rowid);
        pesquisaVazia = dialog.B_Pesquisar->isEnabled();
        dialog.Word_Search->setText(QStringLiteral("picanha"));
        dialog.B_Pesquisar->click();
        achadosComDois = dialog.DS_Query->rowCount();
        linhaComDois = dialog.linhaAtual();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "two rows: the operator chooses";
        EXPECT_TRUE(dialog.grade->isColumnHidden(rowid)) << "hidden again after each search";
        dialog.Word_Search->setText(QStringLiteral("suína"));
        dialog.B_Pesquisar->click();
    };
    const core::Variant v = dialog.Open(comRowid(), 2, 3, 3, pgStyle::pgWordSearch, QString());
    EXPECT_EQ(campos, (QStringList{QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("DESCRICAO")}));
    EXPECT_TRUE(rowidOculto);
    EXPECT_FALSE(pesquisaVazia) << "the search button waits for a text";
    EXPECT_EQ(achadosComDois, 2);
    EXPECT_EQ(linhaComDois, 0);
    EXPECT_EQ(v.toString(), QStringLiteral("A200"));
}

TEST_F(TF_PesquisaGlobal5Test, TheCallersOrderFieldOrdersTheRows)
{
    QString primeiro;
    dialogs.operador = [&](QDialog &) {
        primeiro = dialog.DS_Query->valor(0, 1).toString();
        dialog.B_OK->click();
    };
    // Described products only: where nulls sort differs between engines.
    const core::Variant v = dialog.Open(comRowid() + QStringLiteral(" WHERE p.DESCRICAO IS NOT NULL"),
                                      3, 3, 3, pgStyle::pgSingle, QStringLiteral(" DESCRICAO "));
    EXPECT_EQ(primeiro, QStringLiteral("B400")) << "Alcatra first";
    EXPECT_EQ(v.toString(), QStringLiteral("Alcatra d'Oeste"));
}

} // namespace
