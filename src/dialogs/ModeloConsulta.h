#pragma once

#include "platform/db/Query.h"
#include "platform/core/Variant.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>

#include <functional>

// The rows of an open statement for a grid: one column per field, titles
// from the field names unless given. The rows are copied when reloaded, so
// the grid's current row is independent of the statement's cursor, and a
// selection column ("1"/"0", shown as a check box) can be changed in memory.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloConsulta(db::Query &query, QObject *parent = nullptr);

    // Reads the statement's rows again (empty when it is closed).
    void recarrega();

    db::Query &consulta() const { return m_query; }
    const QStringList &campos() const { return m_campos; }
    // The field's type as the statement gave it (Unknown without rows).
    db::FieldType tipo(int coluna) const
    {
        return coluna >= 0 && coluna < m_tipos.size() ? m_tipos[coluna] : db::FieldType::Unknown;
    }
    // Column of a field (without regard to case), or -1.
    int colunaDoCampo(const QString &campo) const;

    core::Variant valor(int linha, int coluna) const;
    // Changes a value in memory only.
    void setValor(int linha, int coluna, const core::Variant &valor);

    void setTitulo(int coluna, const QString &titulo);
    // The column shown as a check box: 1 checked, anything else not.
    void setColunaMarcacao(int coluna);
    int colunaMarcacao() const { return m_colunaMarcacao; }
    // Text colour of a row; none keeps the grid's.
    std::function<QColor(int linha)> corDoTexto;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    db::Query &m_query;
    QStringList m_campos;
    QList<db::FieldType> m_tipos;
    QList<QList<core::Variant>> m_linhas;
    QHash<int, QString> m_titulos;
    int m_colunaMarcacao = -1;
};
