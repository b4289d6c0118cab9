#pragma once

#include "dialogs/ConsultaPesquisa.h"
#include "dialogs/TF_PesquisaBase.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

// The search panel of the field-based dialogs: a field of the statement, an
// operator, the text and the letter case; the caller's statement wrapped so
// the search and the order fill in its clauses.
class TF_PesquisaPorCampo : public TF_PesquisaBase {
    Q_OBJECT
public:
    TF_PesquisaPorCampo(const QString &nomeGrade, const QStringList &operadores, bool relatorio,
                        QWidget *parent = nullptr);

    // The condition for an operator and value; the value is what the search
    // binds, never part of the text.
    QString Predicado(const QString &operador, const QString &valor);
    // Runs the search with the panel's choices ("&Pesquisar", "&Localizar"):
    // what the button and the menu do, and what a dialog over this panel
    // adds to it.
    virtual void B_PesquisarClick();

    QComboBox *ComboBox1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *Word_Search = nullptr;
    QRadioButton *RadioMaiuscula = nullptr;
    QRadioButton *RadioMinuscula = nullptr;
    QRadioButton *RadioIdentico = nullptr;
    QToolButton *B_Pesquisar = nullptr;

protected:
    void pesquisa() override { B_PesquisarClick(); }
    void tituloClicado(int coluna) override;

    // Wraps the caller's statement and opens it.
    void montaConsulta(const QString &sql);
    // The statement's field names into ComboBox1.
    void preencheCampos();
    // 1-based positions; out-of-range ones leave the lists as they are.
    void selecionaPadrao(int campo, int operador);
    void mostraPainel(bool mostra);
    ConsultaPesquisa::Caixa caixa() const;
    // The search itself; `linhaFinal` ends the statement when given.
    void filtra(const QString &linhaFinal = QString());
    // Exactly one row found accepts it at once; more go back to the first.
    void regraDeUmaLinha();

private:
    bool m_relatorio = false;
    QStringList m_camposDaConsulta;
};
