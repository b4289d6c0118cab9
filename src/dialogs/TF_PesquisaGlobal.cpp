#include "TF_PesquisaGlobal.h"

#include "dialogs/OrdenaPorTitulo.h"

#include "platform/ui/QtToolIcons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : TF_PesquisaBase(QStringLiteral("DBGrid1"), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    auto *linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(6, 4, 6, 4);
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setMinimumWidth(200);
    linha->addWidget(Word_Search, 1);
    B_Pesquisar = new QToolButton(Panel1);
    B_Pesquisar->setObjectName(QStringLiteral("B_Pesquisar"));
    B_Pesquisar->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisar->setIcon(ui::QtToolIcons::search());
    B_Pesquisar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    linha->addWidget(B_Pesquisar);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    linha->addWidget(Label1);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(
        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(
        QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    linha->addWidget(RadioButton1);
    linha->addWidget(RadioButton2);
    linha->addWidget(RadioButton3);
    connect(B_Pesquisar, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_PesquisarClick);
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch)
        B_PesquisarClick();
    Query.close();
    Query.open();
    atualizaGrade();
}

void TF_PesquisaGlobal::showEvent(QShowEvent *event)
{
    TF_PesquisaBase::showEvent(event);
    if (WordSearch)
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        grade->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal::B_PesquisarClick()
{
    const QString t = Word_Search->text().trimmed().toUpper();
    QString padrao = QLatin1Char('%') + t + QLatin1Char('%');
    if (RadioButton2->isChecked())
        padrao = t + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        padrao = QLatin1Char('%') + t;
    Query.paramByName(QStringLiteral("WordSearch")).setAsString(padrao);
    Query.close();
    Query.open();
    atualizaGrade();
}

core::Variant TF_PesquisaGlobal::Open()
{
    setResult(0);
    Results.clear();
    FormShow();
    core::Variant resultado;
    if (exibe() == QDialog::Accepted && linhaAtual() >= 0) {
        resultado = valorAtual(ResultField);
        for (int c = 1; c <= DS_Query->columnCount(); ++c)
            Results.append(valorAtual(c));
    }
    Query.close();
    DS_Query->recarrega();
    return resultado;
}

core::Variant TF_PesquisaGlobal::GetResults(int index) const
{
    return index >= 1 && index <= Results.size() ? Results[index - 1] : core::Variant();
}

void TF_PesquisaGlobal::tituloClicado(int coluna)
{
    const QString campo = DS_Query->campos().value(coluna);
    if (campo.isEmpty())
        return;
    OrdenaPorTitulo(Query, campo);
    atualizaGrade();
}
