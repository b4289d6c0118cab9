#pragma once

#include "dialogs/ModeloConsulta.h"
#include "dialogs/TF_Global_Form5.h"

#include "platform/db/Query.h"
#include "platform/core/Variant.h"

class QAction;
class QFrame;
class QMenu;
class QTableView;
class QToolButton;

// What the four search dialogs share: the white tool bar with "&OK" and
// "&Cancela", the search panel, the result grid over the statement `Query`
// and the menus that reach them from the keyboard.
class TF_PesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
public:
    // `nomeGrade`: the grid's name (DBGrid1, or cxGrid1 in the report variant).
    TF_PesquisaBase(const QString &nomeGrade, QWidget *parent = nullptr);
    ~TF_PesquisaBase() override;

    void B_OKClick();
    void B_CancelaClick();

    // The grid's current row (0-based), or -1.
    int linhaAtual() const;
    // A value of the current row by 1-based field position; null without one.
    core::Variant valorAtual(int campo) const;
    // Reads the statement's rows into the grid, the first row current.
    void atualizaGrade();

    QToolButton *B_OK = nullptr;
    QToolButton *B_Cancela = nullptr;
    QToolButton *B_Tabela = nullptr;
    QFrame *Panel1 = nullptr;
    QTableView *grade = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Pesquisar1 = nullptr;
    QAction *OK1 = nullptr;
    QAction *Cancela1 = nullptr;
    QMenu *PopupMenu2 = nullptr;
    QAction *Localizar1 = nullptr;

    db::Query Query;
    ModeloConsulta *DS_Query = nullptr;

protected:
    // Shows the dialog modally unless it was already answered (a search that
    // found one row accepts at once); returns the result code.
    int exibe();
    // The search the panel's entries run.
    virtual void pesquisa() = 0;
    // A click on a column title.
    virtual void tituloClicado(int coluna) = 0;
    // Runs after each reading of the rows.
    virtual void aposAtualizar() {}
    // The double click on a row.
    virtual void duploClique();
};
