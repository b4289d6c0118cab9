#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

// The console grid's cell drawing: a record whose message carries an error
// code gets the background of the legend swatch of its kind, read from the
// swatch each time a cell is drawn so that legend and grid always agree.
// Nothing else of the normal drawing changes, except that the focused row
// is not highlighted.
class QtDesenhoCelula : public QStyledItemDelegate {
    Q_OBJECT
public:
    QtDesenhoCelula(QWidget *amostraErrosGerais, QWidget *amostraCaixaUtilizada,
                    QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QPointer<QWidget> m_errosGerais;
    QPointer<QWidget> m_caixaUtilizada;
};
