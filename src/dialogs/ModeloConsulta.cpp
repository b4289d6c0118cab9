#include "ModeloConsulta.h"

#include "platform/core/FormatSettings.h"

ModeloConsulta::ModeloConsulta(db::Query &query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query)
{
}

void ModeloConsulta::recarrega()
{
    beginResetModel();
    m_campos.clear();
    m_tipos.clear();
    m_linhas.clear();
    if (m_query.active()) {
        m_campos = m_query.fieldNames();
        const int atual = m_query.recNo() - 1;
        for (m_query.first(); !m_query.eof(); m_query.next()) {
            QList<core::Variant> linha;
            linha.reserve(m_query.fieldCount());
            for (int c = 0; c < m_query.fieldCount(); ++c)
                linha.append(m_query.field(c).value());
            m_linhas.append(linha);
        }
        if (!m_query.isEmpty()) {
            m_query.first();
            for (int c = 0; c < m_query.fieldCount(); ++c)
                m_tipos.append(m_query.field(c).dataType());
            m_query.moveTo(atual);
        }
    }
    endResetModel();
}

int ModeloConsulta::colunaDoCampo(const QString &campo) const
{
    for (int c = 0; c < m_campos.size(); ++c)
        if (m_campos[c].compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

core::Variant ModeloConsulta::valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_campos.size())
        return core::Variant();
    return m_linhas[linha][coluna];
}

void ModeloConsulta::setValor(int linha, int coluna, const core::Variant &v)
{
    if (linha < 0 || linha >= m_linhas.size() || coluna < 0 || coluna >= m_campos.size())
        return;
    m_linhas[linha][coluna] = v;
    emit dataChanged(index(linha, 0), index(linha, columnCount() - 1));
}

void ModeloConsulta::setTitulo(int coluna, const QString &titulo)
{
    m_titulos.insert(coluna, titulo);
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

void ModeloConsulta::setColunaMarcacao(int coluna)
{
    m_colunaMarcacao = coluna;
    if (!m_linhas.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ModeloConsulta::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_linhas.size());
}

int ModeloConsulta::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_campos.size());
}

QVariant ModeloConsulta::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size() || index.column() >= m_campos.size())
        return QVariant();
    const core::Variant &v = m_linhas[index.row()][index.column()];
    const bool marcacao = index.column() == m_colunaMarcacao;
    switch (role) {
    case Qt::DisplayRole:
        if (marcacao || v.isNull())
            return QVariant();
        if (v.type() == core::VarType::DateTime)
            return core::moduleFormat().formatDateTime(v.toDateTime());
        return v.toString();
    case Qt::CheckStateRole:
        if (!marcacao)
            return QVariant();
        return !v.isNull() && v.toString() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (v.isNumeric())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (corDoTexto) {
            const QColor c = corDoTexto(index.row());
            if (c.isValid())
                return c;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool ModeloConsulta::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != m_colunaMarcacao || role != Qt::CheckStateRole)
        return false;
    const bool marcado = value.toInt() == Qt::Checked;
    setValor(index.row(), index.column(), core::Variant::fromInt(marcado ? 1 : 0));
    return true;
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_campos.size())
        return QVariant();
    return m_titulos.value(section, m_campos[section]);
}

Qt::ItemFlags ModeloConsulta::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == m_colunaMarcacao)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
