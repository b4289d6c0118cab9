#include "TF_PesquisaGlobal2.h"

#include <QLineEdit>
#include <QTableView>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : TF_PesquisaPorCampo(QStringLiteral("DBGrid1"),
                          {QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                           QStringLiteral("Finalizado"), QStringLiteral("="), QStringLiteral("<"),
                           QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                           QStringLiteral("<>")},
                          false, parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
}

core::Variant TF_PesquisaGlobal2::Open(const QString &SQL, int resultField, int DefaultField,
                                     int DefaultOperator, pgStyle Style)
{
    setResult(0);
    ResultField = resultField;
    WordSearch = Style == pgStyle::pgWordSearch;
    montaConsulta(SQL);
    mostraPainel(WordSearch);
    if (WordSearch) {
        preencheCampos();
        selecionaPadrao(DefaultField, DefaultOperator);
    }
    core::Variant resultado;
    if (exibe() == QDialog::Accepted && linhaAtual() >= 0)
        resultado = valorAtual(ResultField);
    Query.close();
    DS_Query->recarrega();
    return resultado;
}

void TF_PesquisaGlobal2::showEvent(QShowEvent *event)
{
    TF_PesquisaPorCampo::showEvent(event);
    if (Word_Search->isVisibleTo(this))
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        grade->setFocus(Qt::OtherFocusReason);
}
