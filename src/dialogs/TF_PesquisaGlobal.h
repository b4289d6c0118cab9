#pragma once

#include "dialogs/TF_PesquisaBase.h"

#include <QList>

class QLabel;
class QLineEdit;
class QRadioButton;

// The general search dialog: the caller prepares `Query` (with a parameter
// WordSearch when searching is enabled), the operator narrows the rows down
// by the text and picks one.
class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    // The chosen row's value at ResultField, or null when cancelled.
    core::Variant Open();
    // The chosen row's value at a 1-based position.
    core::Variant GetResults(int index) const;

    void FormShow();
    // Binds the text to WordSearch as the chosen mode asks and reopens.
    void B_PesquisarClick();

    QList<core::Variant> Results;
    int ResultField = 1;
    bool WordSearch = false;
    // A form reference kept for callers; the dialog does not read it.
    QWidget *TableForm = nullptr;

    QLabel *Label1 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QToolButton *B_Pesquisar = nullptr;

protected:
    void pesquisa() override { B_PesquisarClick(); }
    void tituloClicado(int coluna) override;
    void showEvent(QShowEvent *event) override;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
