#include "ModeloMainTable.h"

#include "console/ConsoleStatements.h"
#include "base/FormatoNumerico.h"
#include "base/ExceptionGuard.h"
#include "platform/core/FormatSettings.h"
#include "worker/ErrosProducao.h"

#include <QScopeGuard>
#include <QSet>

namespace {

const QString kFormatoPeso = QStringLiteral(",0.000;-,0.000");

} // namespace

const std::array<ModeloMainTable::Coluna, ModeloMainTable::kColunas> &ModeloMainTable::colunas()
{
    static const std::array<Coluna, kColunas> tabela{{
        {"cxGrid1DBTableView1Column1", "Registro", "data_criacao", Formato::DataHora, 142, false},
        {"cxGrid1DBTableView1Column2", "Serial", "id_pre_etiqueta", Formato::Texto, 61, false},
        {"cxGrid1DBTableView1Column3", "Produto", "codigo_produto", Formato::Texto, 70, false},
        {"cxGrid1DBTableView1Column4", "Descrição", "descproduto", Formato::Texto, 203, false},
        {"cxGrid1DBTableView1Column5", "Peso Bruto", "peso", Formato::Peso, 96, true},
        {"cxGrid1DBTableView1Column6", "Tara", "tara", Formato::Peso, 65, true},
        {"cxGrid1DBTableView1Column7", "Peso Liquido", "peso_liquido", Formato::Peso, 105, true},
        {"cxGrid1DBTableView1Column11", "Qtd", "qtd_pecas", Formato::Texto, 54, true},
        {"cxGrid1DBTableView1Column8", "OP", "op", Formato::Texto, 83, true},
        {"cxGrid1DBTableView1Column9", "Número", "numero_caixa", Formato::Texto, 89, false},
        {"cxGrid1DBTableView1Column10", "Mensagem", "mensagem", Formato::Texto, 117, false},
    }};
    return tabela;
}

ModeloMainTable::CorDeErro ModeloMainTable::corDaMensagem(const core::Variant &mensagem)
{
    if (mensagem.isNull())
        return CorDeErro::Nenhuma;
    const int codigo = ErrosProducao::codigoDaMensagem(mensagem.toString());
    if (codigo == 5)
        return CorDeErro::CaixaUtilizada;
    if ((codigo >= 1 && codigo <= 4) || (codigo >= 6 && codigo <= 9999))
        return CorDeErro::ErrosGerais;
    return CorDeErro::Nenhuma;
}

template <typename F> void ModeloMainTable::notificar(F &&mudanca)
{
    ++m_notificando;
    const auto fim = qScopeGuard([this] { --m_notificando; });
    mudanca();
}

ModeloMainTable::ModeloMainTable(db::Query &mainTable, QObject *parent)
    : QAbstractTableModel(parent), m_mainTable(mainTable),
      m_consultaChaves(mainTable.databaseName())
{
    setObjectName(QStringLiteral("DS_MainTable"));
    m_consultaChaves.setSql(ConsoleStatements::MainTableChaves());
}

QList<double> ModeloMainTable::consultarChaves(core::DateTime dia, double idLinha)
{
    db::Query &q = m_consultaChaves;
    q.close();
    q.paramByName(QStringLiteral("data_criacao")).setAsDateTime(dia);
    q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(idLinha);
    q.open();
    QList<double> chaves;
    chaves.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next())
        chaves.append(q.field(0).asFloat());
    q.close();
    return chaves;
}

QList<ModeloMainTable::Registro> ModeloMainTable::ler(const QList<double> &ids)
{
    if (ids.isEmpty())
        return {};
    db::Query &q = m_mainTable;
    q.close();
    q.paramByName(QStringLiteral("id_menor")).setAsFloat(ids.last());
    q.paramByName(QStringLiteral("id_maior")).setAsFloat(ids.first());
    q.open();
    QHash<double, Registro> porId;
    porId.reserve(q.recordCount());
    for (q.first(); !q.eof(); q.next()) {
        Registro r;
        r.id = q.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
        for (int c = 0; c < kColunas; ++c)
            r.valores[c] = q.fieldByName(QString::fromLatin1(colunas()[c].campo)).value();
        porId.insert(r.id, std::move(r));
    }
    q.close();
    QList<Registro> registros;
    registros.reserve(ids.size());
    for (double id : ids) {
        auto it = porId.find(id);
        if (it != porId.end())
            registros.append(std::move(*it));
    }
    return registros;
}

void ModeloMainTable::abrir(core::DateTime dia, double idLinha)
{
    dia = dia.wholeDay();
    const bool mesmaConsulta = m_aberto && dia == m_dia && idLinha == m_idLinha;
    const core::DateTime diaAnterior = m_dia;
    const double linhaAnterior = m_idLinha;
    m_dia = dia;
    m_idLinha = idLinha;
    try {
        QList<double> chaves = consultarChaves(dia, idLinha);
        if (mesmaConsulta && chaves == m_chaves) {
            // Same records: refresh what is loaded without disturbing the view.
            bool completo = true;
            for (qsizetype de = 0; completo && de < m_registros.size(); de += kPagina) {
                const qsizetype n = qMin<qsizetype>(kPagina, m_registros.size() - de);
                const QList<Registro> lidos = ler(m_chaves.mid(de, n));
                completo = lidos.size() == n;
                for (qsizetype i = 0; completo && i < n; ++i) {
                    if (lidos[i] == m_registros[de + i])
                        continue;
                    m_registros[de + i] = lidos[i];
                    notificar([&] {
                        emit dataChanged(index(int(de + i), 0), index(int(de + i), kColunas - 1));
                    });
                }
            }
            // A record that vanished meanwhile makes it start over below.
            if (completo)
                return;
        } else if (mesmaConsulta) {
            // Records that arrived since go on top of those already shown.
            const qsizetype novos = chaves.size() - m_chaves.size();
            if (novos > 0 && novos <= kPagina && chaves.mid(novos) == m_chaves) {
                const QList<Registro> lidos = ler(chaves.first(novos));
                if (lidos.size() == novos) {
                    notificar([&] {
                        beginInsertRows({}, 0, int(novos - 1));
                        m_chaves = std::move(chaves);
                        m_registros = lidos + m_registros;
                        endInsertRows();
                    });
                    return;
                }
            }
        }
        // Anything else starts over with the first page.
        QList<Registro> primeira = ler(chaves.first(qMin<qsizetype>(kPagina, chaves.size())));
        notificar([&] {
            beginResetModel();
            m_aberto = true;
            m_chaves = std::move(chaves);
            m_registros.clear();
            if (primeira.size() == qMin<qsizetype>(kPagina, m_chaves.size())) {
                m_registros = std::move(primeira);
            } else {
                // Records deleted between the two reads: drop their ids, then
                // load the page again from what is left.
                QSet<double> presentes;
                for (const Registro &r : std::as_const(primeira))
                    presentes.insert(r.id);
                const qsizetype lidosAte = qMin<qsizetype>(kPagina, m_chaves.size());
                for (qsizetype i = lidosAte - 1; i >= 0; --i)
                    if (!presentes.contains(m_chaves[i]))
                        m_chaves.removeAt(i);
                m_registros = std::move(primeira);
            }
            endResetModel();
        });
    } catch (...) {
        m_dia = diaAnterior;
        m_idLinha = linhaAnterior;
        throw;
    }
}

void ModeloMainTable::fechar()
{
    notificar([this] {
        beginResetModel();
        m_aberto = false;
        m_chaves.clear();
        m_registros.clear();
        endResetModel();
    });
}

void ModeloMainTable::carregarPagina()
{
    while (m_registros.size() < m_chaves.size()) {
        const qsizetype de = m_registros.size();
        const QList<double> ids = m_chaves.mid(de, kPagina);
        QList<Registro> lidos = ler(ids);
        if (lidos.size() != ids.size()) {
            QSet<double> presentes;
            for (const Registro &r : std::as_const(lidos))
                presentes.insert(r.id);
            for (qsizetype i = de + ids.size() - 1; i >= de; --i)
                if (!presentes.contains(m_chaves[i]))
                    m_chaves.removeAt(i);
        }
        if (lidos.isEmpty())
            continue;
        notificar([&] {
            beginInsertRows({}, int(de), int(de + lidos.size() - 1));
            m_registros += lidos;
            endInsertRows();
        });
        return;
    }
}

int ModeloMainTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_registros.size());
}

int ModeloMainTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColunas;
}

QString ModeloMainTable::texto(const Registro &r, int coluna) const
{
    const core::Variant &v = r.valores[coluna];
    if (v.isNull())
        return {};
    switch (colunas()[coluna].formato) {
    case Formato::DataHora:
        return core::moduleFormat().formatDateTime(v.toDateTime());
    case Formato::Peso:
        return FormatarNumero(kFormatoPeso, v.toDouble());
    case Formato::Texto:
        break;
    }
    return v.toString();
}

QVariant ModeloMainTable::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Registro &r = m_registros[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return texto(r, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter |
            (colunas()[index.column()].alinhaDireita ? Qt::AlignRight : Qt::AlignLeft));
    case PapelCorErro:
        return int(corDaMensagem(r.valores[colunaMensagem()]));
    default:
        return {};
    }
}

QVariant ModeloMainTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColunas)
        return {};
    const Coluna &c = colunas()[section];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(c.legenda);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (c.alinhaDireita ? Qt::AlignRight : Qt::AlignLeft));
    case PapelComponente:
        return QString::fromLatin1(c.componente);
    case PapelLargura:
        return c.largura;
    default:
        return {};
    }
}

Qt::ItemFlags ModeloMainTable::flags(const QModelIndex &index) const
{
    // Read-only and without selection: the grid only shows.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

bool ModeloMainTable::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_registros.size() < m_chaves.size();
}

void ModeloMainTable::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    if (m_notificando > 0) {
        // Asked from inside a change's notification: rows cannot be
        // inserted there, so the page follows once the change is over.
        if (!m_cargaAdiada) {
            m_cargaAdiada = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_cargaAdiada = false;
                    fetchMore({});
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Called by the view while it scrolls: a failure goes to the error
    // dialog, not into the view's event handling.
    runGuarded([this] { carregarPagina(); });
}
