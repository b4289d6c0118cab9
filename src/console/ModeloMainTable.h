#pragma once

#include "platform/core/DateTime.h"
#include "platform/db/Query.h"
#include "platform/core/Variant.h"

#include <QAbstractTableModel>
#include <QList>

#include <array>

// The console grid's records (MainTable) for one day and line, newest first.
//
// A day may hold a hundred thousand events, so opening reads only their ids
// and the first page of rows; further pages are read as the view scrolls
// (canFetchMore/fetchMore). Reopening with the same day and line keeps the
// rows already shown when they did not change, and puts rows that arrived
// since at the top, so the operator's place in the list survives the
// refresh that follows every box.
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
    qsizetype totalDeRegistros() const { return m_chaves.size(); }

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

    QList<double> consultarChaves(core::DateTime dia, double idLinha);
    // The records of the given ids (newest first), in that order; ids whose
    // row is gone are left out.
    QList<Registro> ler(const QList<double> &ids);
    void carregarPagina();
    QString texto(const Registro &r, int coluna) const;
    // Structural changes and their signals run inside this, so that a
    // fetchMore from a listener is put off until they are over.
    template <typename F> void notificar(F &&mudanca);

    db::Query &m_mainTable;
    db::Query m_consultaChaves;
    bool m_aberto = false;
    core::DateTime m_dia;
    double m_idLinha = 0;
    // Ids of every record of the day and line; the first m_registros.size()
    // of them are loaded.
    QList<double> m_chaves;
    QList<Registro> m_registros;
    int m_notificando = 0;
    bool m_cargaAdiada = false;
};
