/*
 * Shows the grid's records of one day and line as a table that loads page by page. The list is
 * kept in two parts, both with descending ids: m_registros holds the rows already loaded and
 * m_pendentes the ids, older than those, that still wait. abrir() first tries atualizar(), which
 * reads what was written since m_marca; when that cannot be trusted or the query changed,
 * reabrir() reads the whole id list again. Database reads come before the model's change
 * notifications, so a failed read does not leave a notification half done.
 */
#include "ModeloMainTable.h"

#include "console/ConsoleStatements.h"
#include "base/FormatoNumerico.h"
#include "base/ExceptionGuard.h"
#include "platform/core/FormatSettings.h"
#include "worker/ErrosProducao.h"

#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

// Positive and negative sections, both with thousands grouping and three decimals.
const QString kFormatoPeso = QStringLiteral(",0.000;-,0.000");

} // namespace

// The position in this table is the model's column number and also the index into
// Registro::valores. The campo of each entry must be a column name that MainTable returns, as
// ler() looks it up by that name.
const std::array<ModeloMainTable::Coluna, ModeloMainTable::kColunas> &ModeloMainTable::colunas()
{
    // The component numbers do not follow the positions: Column11 stands between Column7 and
    // Column8. Look columns up by their place here, not by the number in the name.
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

// Classifies by the number ErrosProducao::codigoDaMensagem gives for the text: 5 has a colour of
// its own, 1 to 4 and 6 to 9999 share the general one. A null message, 0, a negative number or
// 10000 and above give no colour.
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

// Model changes run through here so that fetchMore() can tell, by m_notificando, that it was
// called by a view reacting to a change in progress. It is a counter and not a flag, so nested
// changes stay marked until the outermost ends, and the guard lowers it even when the change
// throws.
template <typename F> void ModeloMainTable::notificar(F &&mudanca)
{
    ++m_notificando;
    const auto fim = qScopeGuard([this] { --m_notificando; });
    mudanca();
}

// The page query arrives from outside and its SQL is not set here; it must have the :id_menor and
// :id_maior that ler() binds. The three other queries use the same database name, so ids,
// positions and pages speak of the same tables.
ModeloMainTable::ModeloMainTable(db::Query &mainTable, QObject *parent)
    : QAbstractTableModel(parent), m_mainTable(mainTable),
      m_consultaChaves(mainTable.databaseName()), m_consultaMarca(mainTable.databaseName()),
      m_consultaDesde(mainTable.databaseName())
{
    setObjectName(QStringLiteral("DS_MainTable"));
    m_consultaChaves.setSql(ConsoleStatements::MainTableChaves());
    m_consultaMarca.setSql(ConsoleStatements::MainTableMarca());
    m_consultaDesde.setSql(ConsoleStatements::MainTableDesde());
}

// When the table is empty the default Marca goes back unchanged.
ModeloMainTable::Marca ModeloMainTable::consultarMarca()
{
    db::Query &q = m_consultaMarca;
    q.close();
    q.open();
    Marca marca;
    if (!q.isEmpty()) {
        q.first();
        marca = {q.field(0).asLargeInt(), q.field(1).asFloat()};
    }
    q.close();
    return marca;
}

// Keeps the descending order of the statement, which the searches in conhecido(), inserir() and
// atualizar() depend on.
QList<double> ModeloMainTable::consultarChaves(core::DateTime dia, double idLinha)
{
    db::Query &q = m_consultaChaves;
    // An exception in an earlier call may have skipped the close at the end, so the query is
    // closed before its parameters change.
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

// True for ids already loaded or waiting. Both lists descend, hence the reversed comparisons: with
// 90, 80, 70 loaded, a search for 75 stops at 70 and the equality test rejects it.
bool ModeloMainTable::conhecido(double id) const
{
    const auto antesDe = [](const Registro &r, double outro) { return r.id > outro; };
    const auto r = std::lower_bound(m_registros.cbegin(), m_registros.cend(), id, antesDe);
    return (r != m_registros.cend() && r->id == id) ||
           std::binary_search(m_pendentes.cbegin(), m_pendentes.cend(), id, std::greater<double>());
}

// Loaded ids first and waiting ids after form one descending list without sorting, because the
// waiting ones are older than the last loaded row.
QList<double> ModeloMainTable::todasAsChaves() const
{
    QList<double> ids;
    ids.reserve(totalDeRegistros());
    for (const Registro &r : m_registros)
        ids.append(r.id);
    ids += m_pendentes;
    return ids;
}

// Gives the unknown grid ids and the new mark, or nothing when the marked event is gone or its
// position now holds another id. With the mark at position 50 and events 50, 51 and 52 read, 50
// confirms the mark, 51 and 52 are candidates and 52 is the new mark. m_marca is left alone: the
// caller moves it once the rows are in.
std::optional<ModeloMainTable::Novidades> ModeloMainTable::consultarNovidades()
{
    db::Query &q = m_consultaDesde;
    q.close();
    q.paramByName(QStringLiteral("data_criacao")).setAsDateTime(m_dia);
    q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(m_idLinha);
    q.paramByName(QStringLiteral("marca")).setAsInteger(m_marca.posicao);
    q.open();
    const auto fecha = qScopeGuard([&q] { q.close(); });
    Novidades novidades{m_marca, {}};
    // With no event at the last reading there is nothing to check.
    bool marcaIntacta = m_marca.posicao == 0;
    for (q.first(); !q.eof(); q.next()) {
        const Marca evento{q.field(0).asLargeInt(), q.field(1).asFloat()};
        if (evento.posicao == m_marca.posicao) {
            if (evento.id != m_marca.id)
                return std::nullopt;
            marcaIntacta = true;
        }
        // Moves on with events that are not the grid's too, so the next reading does not go
        // through them again.
        novidades.marca = evento;
        // Events read by the last full reading after its mark come again.
        if (q.field(2).asInteger() == 1 && !conhecido(evento.id))
            novidades.ids.append(evento.id);
    }
    if (!marcaIntacta)
        return std::nullopt;
    // Rows came in the order they were written, which need not be the order of their ids when
    // several writers interleave.
    std::sort(novidades.ids.begin(), novidades.ids.end(), std::greater<double>());
    return novidades;
}

// The ids must descend, as the last and first become the ends of the range. The range may hold
// other rows: for ids 90 and 70, a row 80 of another line is read and then dropped, because the
// result is built from ids. An id without a row is skipped, so a result shorter than ids tells the
// caller that records have vanished.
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

// The time is cut off so that two moments of one day count as the same query and the day's range
// starts at midnight. A first opening, another day or line, or a refresh that returns false goes
// to the full reading.
void ModeloMainTable::abrir(core::DateTime dia, double idLinha)
{
    dia = dia.wholeDay();
    const bool mesmaConsulta = m_aberto && dia == m_dia && idLinha == m_idLinha;
    if (mesmaConsulta && atualizar())
        return;
    reabrir(dia, idLinha, mesmaConsulta);
}

// Returns false when only a full reading can tell the state of the list: the mark was lost or a
// loaded record is gone.
bool ModeloMainTable::atualizar()
{
    std::optional<Novidades> novidades = consultarNovidades();
    if (!novidades)
        return false;
    if (novidades->ids.isEmpty()) {
        // A loaded record that vanished makes it start over.
        if (!recarregarCarregados())
            return false;
    } else if (!inserir(novidades->ids)) {
        // inserir() refused, but the complete list is still known: merging 90, 70 with the new 80
        // gives 90, 80, 70 without reading the day's ids again.
        const QList<double> conhecidas = todasAsChaves();
        QList<double> todas;
        todas.reserve(conhecidas.size() + novidades->ids.size());
        std::merge(conhecidas.cbegin(), conhecidas.cend(), novidades->ids.cbegin(),
                   novidades->ids.cend(), std::back_inserter(todas), std::greater<double>());
        recomecar(std::move(todas));
    }
    // Last, so that an exception above leaves the old mark. The next refresh then reads the same
    // events again, and conhecido() drops those that did get in.
    m_marca = novidades->marca;
    return true;
}

// On an exception the former day and line return, matching the rows still shown, and the next
// abrir() compares against the right query.
void ModeloMainTable::reabrir(core::DateTime dia, double idLinha, bool mesmaConsulta)
{
    const core::DateTime diaAnterior = m_dia;
    const double linhaAnterior = m_idLinha;
    m_dia = dia;
    m_idLinha = idLinha;
    try {
        // The mark before the ids: what is written in between comes in both,
        // and the next refresh knows it.
        const Marca marca = consultarMarca();
        QList<double> chaves = consultarChaves(dia, idLinha);
        const QList<double> anteriores = mesmaConsulta ? todasAsChaves() : QList<double>();
        if (mesmaConsulta && chaves == anteriores) {
            // Same records: refresh what is loaded without disturbing the view.
            if (recarregarCarregados()) {
                m_marca = marca;
                return;
            }
        } else if (mesmaConsulta) {
            // Records that arrived since go on top of those already shown.
            const qsizetype novos = chaves.size() - anteriores.size();
            // Accepts new ids only as a block on top of an unchanged list. With 80, 70 known and
            // 95, 90, 80, 70 read, novos is 2 and the rest from position 2 equals the old list. A
            // deletion or an id in the middle breaks the equality and the list starts over.
            if (novos > 0 && novos <= kPagina && chaves.mid(novos) == anteriores &&
                inserir(chaves.first(novos))) {
                m_marca = marca;
                return;
            }
        }
        // Anything else starts over with the first page.
        recomecar(std::move(chaves));
        m_marca = marca;
    } catch (...) {
        m_dia = diaAnterior;
        m_idLinha = linhaAnterior;
        throw;
    }
}

// Rereads the loaded rows in pages and announces those whose values changed. On false, pages
// already handled keep their new values, and the callers go on to rebuild the list.
bool ModeloMainTable::recarregarCarregados()
{
    for (qsizetype de = 0; de < m_registros.size(); de += kPagina) {
        const qsizetype n = qMin<qsizetype>(kPagina, m_registros.size() - de);
        QList<double> ids;
        ids.reserve(n);
        for (qsizetype i = de; i < de + n; ++i)
            ids.append(m_registros[i].id);
        const QList<Registro> lidos = ler(ids);
        // Equal sizes also guarantee that lidos[i] and m_registros[de + i] are the same record,
        // which the loop below takes for granted.
        if (lidos.size() != n)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            if (lidos[i] == m_registros[de + i])
                continue;
            m_registros[de + i] = lidos[i];
            notificar(
                [&] { emit dataChanged(index(int(de + i), 0), index(int(de + i), kColunas - 1)); });
        }
    }
    return true;
}

// Takes unknown ids in descending order. A false comes before anything has changed, so the caller
// can start over from the intact lists.
bool ModeloMainTable::inserir(const QList<double> &novos)
{
    // With nothing loaded while ids wait, the list is starting over anyway.
    if (m_registros.isEmpty() && !m_pendentes.isEmpty())
        return false;
    // Newer than the last loaded record: shown now. Older: its page shows it.
    qsizetype mostrados = novos.size();
    // Counts the new ids above the last loaded one. With 90, 80, 70 loaded and 95, 75, 60 new, 95
    // and 75 are shown and 60 joins the waiting ids. With no rows loaded and no ids waiting, all
    // count as shown.
    if (!m_registros.isEmpty())
        mostrados = std::upper_bound(novos.cbegin(), novos.cend(), m_registros.last().id,
                                     std::greater<double>()) -
                    novos.cbegin();
    if (mostrados > kPagina)
        return false;
    const QList<Registro> lidos = ler(novos.first(mostrados));
    auto antesDe = [](const Registro &r, double id) { return r.id > id; };
    notificar([&] {
        // Runs of new records that fall between the same two rows go in at once.
        for (qsizetype i = 0; i < lidos.size();) {
            // Searched again for each run, since the previous insertion shifted the rows. With 90,
            // 70 loaded and 95, 93, 80 new, the first run takes rows 0 and 1, and 80 then goes in
            // at row 3.
            const qsizetype lugar =
                std::lower_bound(m_registros.cbegin(), m_registros.cend(), lidos[i].id, antesDe) -
                m_registros.cbegin();
            qsizetype fim = i + 1;
            while (fim < lidos.size() &&
                   (lugar == m_registros.size() || lidos[fim].id > m_registros[lugar].id))
                ++fim;
            beginInsertRows({}, int(lugar), int(lugar + fim - i - 1));
            for (qsizetype k = i; k < fim; ++k)
                m_registros.insert(lugar + k - i, lidos[k]);
            endInsertRows();
            i = fim;
        }
    });
    // Older ones wait with the ids of their page.
    for (qsizetype i = mostrados; i < novos.size(); ++i)
        m_pendentes.insert(std::lower_bound(m_pendentes.cbegin(), m_pendentes.cend(), novos[i],
                                            std::greater<double>()),
                           novos[i]);
    return true;
}

// Reads the first page before the reset begins, so a database failure leaves the former rows on
// screen.
void ModeloMainTable::recomecar(QList<double> chaves)
{
    const qsizetype pagina = qMin<qsizetype>(kPagina, chaves.size());
    QList<Registro> primeira = ler(chaves.first(pagina));
    notificar([&] {
        beginResetModel();
        m_aberto = true;
        // Ids of the page whose record was deleted between the two reads go
        // with it.
        m_registros = std::move(primeira);
        m_pendentes = std::move(chaves);
        m_pendentes.remove(0, pagina);
        endResetModel();
    });
}

// Day, line and mark stay as they were; it is m_aberto that makes the next abrir() read everything
// again, even for the same day and line.
void ModeloMainTable::fechar()
{
    notificar([this] {
        beginResetModel();
        m_aberto = false;
        m_registros.clear();
        m_pendentes.clear();
        endResetModel();
    });
}

// Goes on to the next page when all records of one are gone, so a request adds at least one row
// unless the ids run out.
void ModeloMainTable::carregarPagina()
{
    while (!m_pendentes.isEmpty()) {
        const qsizetype n = qMin<qsizetype>(kPagina, m_pendentes.size());
        // Read before the ids are removed: if it throws, they still wait and the page can be asked
        // for again.
        const QList<Registro> lidos = ler(m_pendentes.first(n));
        // Ids whose record is gone leave with the page.
        m_pendentes.remove(0, n);
        if (lidos.isEmpty())
            continue;
        const qsizetype de = m_registros.size();
        notificar([&] {
            beginInsertRows({}, int(de), int(de + lidos.size() - 1));
            m_registros += lidos;
            endInsertRows();
        });
        return;
    }
}

// Counts loaded rows only; canFetchMore() tells the view that others wait.
int ModeloMainTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_registros.size());
}

int ModeloMainTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColunas;
}

// A null becomes an empty cell, instead of passing through a conversion to date or number.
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
    // Depends on the row's message and not on the column asked, so all cells of a row get the same
    // answer.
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
    return !parent.isValid() && !m_pendentes.isEmpty();
}

// Entry point of the view's incremental loading, also reached through the queued call below.
void ModeloMainTable::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    if (m_notificando > 0) {
        // Asked from inside a change's notification: rows cannot be
        // inserted there, so the page follows once the change is over.
        if (!m_cargaAdiada) {
            // However many requests arrive during one change, a single call is queued.
            m_cargaAdiada = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the call, so that a new postponement can queue again. The
                    // queued call has the model as its context and is discarded if the model is
                    // destroyed first.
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
