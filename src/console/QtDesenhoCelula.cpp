#include "QtDesenhoCelula.h"

#include "console/ModeloMainTable.h"

#include <QWidget>

QtDesenhoCelula::QtDesenhoCelula(QWidget *amostraErrosGerais, QWidget *amostraCaixaUtilizada,
                                 QObject *parent)
    : QStyledItemDelegate(parent), m_errosGerais(amostraErrosGerais),
      m_caixaUtilizada(amostraCaixaUtilizada)
{
}

void QtDesenhoCelula::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const auto cor = ModeloMainTable::CorDeErro(index.data(ModeloMainTable::PapelCorErro).toInt());
    const QWidget *amostra = cor == ModeloMainTable::CorDeErro::ErrosGerais ? m_errosGerais.data()
                             : cor == ModeloMainTable::CorDeErro::CaixaUtilizada
                                 ? m_caixaUtilizada.data()
                                 : nullptr;
    if (amostra)
        option->backgroundBrush = amostra->palette().color(amostra->backgroundRole());
}
