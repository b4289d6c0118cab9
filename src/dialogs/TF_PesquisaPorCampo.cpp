#include "TF_PesquisaPorCampo.h"

#include "platform/ui/QtToolIcons.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace {

struct Ampulheta {
    Ampulheta() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~Ampulheta() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

TF_PesquisaPorCampo::TF_PesquisaPorCampo(const QString &nomeGrade, const QStringList &operadores,
                                         bool relatorio, QWidget *parent)
    : TF_PesquisaBase(nomeGrade, parent), m_relatorio(relatorio)
{
    auto *linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(6, 4, 6, 4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(150);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setMinimumWidth(160);
    B_Pesquisar = new QToolButton(Panel1);
    B_Pesquisar->setObjectName(QStringLiteral("B_Pesquisar"));
    B_Pesquisar->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisar->setIcon(ui::QtToolIcons::search());
    B_Pesquisar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    linha->addWidget(ComboBox1);
    linha->addWidget(ComboBox2);
    linha->addWidget(Word_Search, 1);
    linha->addWidget(B_Pesquisar);
    linha->addWidget(RadioMaiuscula);
    linha->addWidget(RadioMinuscula);
    linha->addWidget(RadioIdentico);
    Localizar1->setText(relatorio ? QStringLiteral("Localizar") : QStringLiteral("&Localizar"));
    // The variants add their own steps to the search.
    connect(B_Pesquisar, &QToolButton::clicked, this, [this] { pesquisa(); });
}

QString TF_PesquisaPorCampo::Predicado(const QString &operador, const QString &valor)
{
    return ConsultaPesquisa::MontaPredicado(operador, valor).texto;
}

ConsultaPesquisa::Caixa TF_PesquisaPorCampo::caixa() const
{
    if (RadioMinuscula->isChecked())
        return ConsultaPesquisa::Caixa::Minusculas;
    if (RadioIdentico->isChecked())
        return ConsultaPesquisa::Caixa::Identico;
    return ConsultaPesquisa::Caixa::Maiusculas;
}

void TF_PesquisaPorCampo::montaConsulta(const QString &sql)
{
    Query.close();
    Query.setSql(ConsultaPesquisa::Monta(sql, m_relatorio));
    Query.open();
    m_camposDaConsulta = Query.fieldNames();
    atualizaGrade();
}

void TF_PesquisaPorCampo::preencheCampos()
{
    ComboBox1->clear();
    ComboBox1->addItems(m_camposDaConsulta);
}

void TF_PesquisaPorCampo::selecionaPadrao(int campo, int operador)
{
    if (campo >= 1 && campo <= ComboBox1->count())
        ComboBox1->setCurrentIndex(campo - 1);
    if (operador >= 1 && operador <= ComboBox2->count())
        ComboBox2->setCurrentIndex(operador - 1);
}

void TF_PesquisaPorCampo::mostraPainel(bool mostra)
{
    Panel1->setVisible(mostra);
    B_Pesquisar->setVisible(mostra);
    B_Pesquisar->setEnabled(mostra);
    Pesquisar1->setEnabled(mostra);
    Localizar1->setEnabled(mostra);
}

void TF_PesquisaPorCampo::filtra(const QString &linhaFinal)
{
    Ampulheta ampulheta;
    ConsultaPesquisa::Filtra(Query, m_camposDaConsulta, ComboBox1->currentText(),
                             ComboBox2->currentText(), Word_Search->text(), caixa(), linhaFinal);
    atualizaGrade();
}

void TF_PesquisaPorCampo::B_PesquisarClick()
{
    filtra();
}

void TF_PesquisaPorCampo::regraDeUmaLinha()
{
    const int linhas = DS_Query->rowCount();
    if (linhas == 1)
        B_OK->click();
}

void TF_PesquisaPorCampo::tituloClicado(int coluna)
{
    const QString campo = DS_Query->campos().value(coluna);
    if (campo.isEmpty())
        return;
    Query.close();
    Query.setSql(ConsultaPesquisa::ComOrdem(Query.sql(), campo));
    Query.open();
    atualizaGrade();
}
