#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/core/Variant.h"

#include <QAbstractTableModel>
#include <QList>

#include <array>
#include <optional>

// The console grid's records (MainTable) for one day and line, newest first.
//
// A day may hold a hundred thousand events, so opening reads only their ids
// and the first page of rows; further pages are read as the view scrolls
// (canFetchMore/fetchMore). Reopening with the same day and line is the
// refresh that follows every box: it reads only the events written since the
// last reading (MainTableDesde), puts the new records in their place among
// those already shown (at the top, or lower when a writer that took its id
// earlier committed later) and redraws the shown records that changed, so
// the operator's place in the list survives and the cost does not grow with
// the day.
//
// Lives on the user-interface thread.
class ModeloMainTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Formato { Texto, DataHora, Peso };

    // A column of the grid in display order.
    struct Coluna {
        const char *componente; // the column's name in the grid
        const char *legenda;    // caption (UTF-8)
        const char *campo;      // field of MainTable
        Formato formato;
        int largura;        // design width in pixels
        bool alinhaDireita; // header (and figures) right-aligned
    };
    static constexpr int kColunas = 11;
    static const std::array<Coluna, kColunas> &colunas();
    static int colunaMensagem() { return kColunas - 1; }

    // How a record is coloured, from its message: ERROR_0005 with the colour
    // of the "Caixa já utilizada" swatch, any other error code with that of
    // "Erros gerais".
    enum class CorDeErro { Nenhuma, ErrosGerais, CaixaUtilizada };
    static CorDeErro corDaMensagem(const core::Variant &mensagem);

    enum Papel {
        PapelCorErro = Qt::UserRole + 1, // CorDeErro as int (rows)
        PapelComponente,                 // Coluna::componente (header)
        PapelLargura,                    // Coluna::largura (header)
    };

    // Rows read per page.
    static constexpr int kPagina = 100;

    // mainTable: the console's MainTable statement, which this model binds
    // and opens for each page.
    explicit ModeloMainTable(db::Query &mainTable, QObject *parent = nullptr);

    // Binds the day (its date part) and line (0 for every line) and opens.
    // Throws db::Error when the database fails; the rows shown stay as they
    // were.
    void abrir(core::DateTime dia, double idLinha);
    // No records (no date chosen).
    void fechar();

    // Records of the day and line, loaded or not.
    qsizetype totalDeRegistros() const { return m_registros.size() + m_pendentes.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Registro {
        double id = 0;
        std::array<core::Variant, kColunas> valores;
        friend bool operator==(const Registro &, const Registro &) = default;
    };
    // A point in the order events were written: the position and id of the
    // last event written then (position 0 when there was none).
    struct Marca {
        qint64 posicao = 0;
        double id = 0;
    };
    struct Novidades {
        Marca marca;       // where this reading ended
        QList<double> ids; // records of the day and line not known yet, newest first
    };

    Marca consultarMarca();
    QList<double> consultarChaves(core::DateTime dia, double idLinha);
    // What was written since m_marca; nothing when the event at the mark is
    // gone or another took its position, so that rows may have been written
    // at positions already passed.
    std::optional<Novidades> consultarNovidades();
    // The records of the given ids (newest first), in that order; ids whose
    // row is gone are left out.
    QList<Registro> ler(const QList<double> &ids);
    bool conhecido(double id) const;
    // Every id of the day and line that the model holds, newest first.
    QList<double> todasAsChaves() const;

    // Refreshes the same day and line from what was written since the last
    // reading; false when it must start over from every id of the day.
    bool atualizar();
    // Reads every id of the day and line and shows them.
    void reabrir(core::DateTime dia, double idLinha, bool mesmaConsulta);
    // Reads the loaded records again and redraws those that changed; false
    // when one of them is gone.
    bool recarregarCarregados();
    // Puts records of the day and line that were not known (newest first)
    // in their places: read and shown when they are newer than the last
    // loaded row, otherwise kept for their page. False when more than a page
    // would be shown at once, so that the view starts over instead.
    bool inserir(const QList<double> &novos);
    // Shows the first page of the given ids as a new list.
    void recomecar(QList<double> chaves);
    void carregarPagina();
    QString texto(const Registro &r, int coluna) const;
    // Structural changes and their signals run inside this, so that a
    // fetchMore from a listener is put off until they are over.
    template <typename F> void notificar(F &&mudanca);

    db::Query &m_mainTable;
    db::Query m_consultaChaves;
    db::Query m_consultaMarca;
    db::Query m_consultaDesde;
    bool m_aberto = false;
    core::DateTime m_dia;
    double m_idLinha = 0;
    // Where the last reading of the events ended: every event written up to
    // it that is a record of the day and line is loaded or pending.
    Marca m_marca;
    // The records of the day and line loaded (the rows), newest first, and
    // the ids of the others, all older, newest first. Kept apart so that a
    // new record on top touches the rows only, however long the day.
    QList<Registro> m_registros;
    QList<double> m_pendentes;
    int m_notificando = 0;
    bool m_cargaAdiada = false;
};
