#include "TF_PesquisaGlobal5.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : TF_PesquisaPorCampo(QStringLiteral("DBGrid1"),
                          {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                           QStringLiteral("Contendo"), QStringLiteral("="), QStringLiteral("<"),
                           QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                           QStringLiteral("<>")},
                          false, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    B_Pesquisar->setEnabled(false);
    connect(Word_Search, &QLineEdit::textChanged, this, [this](const QString &texto) {
        B_Pesquisar->setEnabled(WordSearch && !texto.isEmpty());
    });
}

void TF_PesquisaGlobal5::aposAtualizar()
{
    for (int c = 0; c < DS_Query->columnCount(); ++c)
        grade->setColumnHidden(c, DS_Query->campos()[c].toUpper() == QLatin1String("ROWID"));
}

core::Variant TF_PesquisaGlobal5::Open(const QString &SQL, int resultField, int DefaultField,
                                     int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    setResult(0);
    ResultField = resultField;
    WordSearch = Style == pgStyle::pgWordSearch;
    montaConsulta(SQL);
    if (!OrderField.trimmed().isEmpty()) {
        Query.close();
        Query.addSql(QStringLiteral("ORDER BY ") +
                     ConsultaPesquisa::CampoCitado(OrderField.trimmed()));
        Query.open();
        atualizaGrade();
    }
    mostraPainel(WordSearch);
    B_Pesquisar->setEnabled(WordSearch && !Word_Search->text().isEmpty());
    if (WordSearch) {
        preencheCampos();
        selecionaPadrao(DefaultField, DefaultOperator);
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID"))
                ComboBox1->removeItem(i);
    }
    core::Variant resultado;
    if (exibe() == QDialog::Accepted && linhaAtual() >= 0)
        resultado = valorAtual(ResultField);
    Query.close();
    DS_Query->recarrega();
    return resultado;
}

void TF_PesquisaGlobal5::B_PesquisarClick()
{
    filtra();
    regraDeUmaLinha();
}

void TF_PesquisaGlobal5::showEvent(QShowEvent *event)
{
    TF_PesquisaPorCampo::showEvent(event);
    if (WordSearch) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        grade->setFocus(Qt::OtherFocusReason);
    }
}
