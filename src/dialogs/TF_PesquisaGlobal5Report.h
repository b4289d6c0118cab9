#pragma once

#include "dialogs/TF_PesquisaPorCampo.h"
#include "dialogs/TParametrosPesquisa.h"

#include <optional>

class QCheckBox;
class QFrame;

// The report variant: a search of the record parametrosPesquisa's statement
// that can filter on an active flag and return several marked rows.
class TF_PesquisaGlobal5Report : public TF_PesquisaPorCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);

    // The chosen values as texts (several with multiple selection), or
    // nothing when cancelled. The parameters are reset afterwards.
    std::optional<QStringList> Open();
    void LimpaParametros();
    void MontaConsulta();
    // The search within the chosen situations, and a single row found
    // picks it.
    void B_PesquisarClick() override;
    void SelecionarTodos();
    void DesmarcarTodos();
    void InverterSelecao();

    TParametrosPesquisa parametrosPesquisa;

    QFrame *pnlMultiplasSelecao = nullptr;
    QToolButton *btnSelecionarTodos = nullptr;
    QToolButton *btnDesmarcarTodos = nullptr;
    QToolButton *btnInverterSelecao = nullptr;
    QFrame *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;

protected:
    void aposAtualizar() override;
    void duploClique() override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    enum class Marcacao { Todos, Nenhum, Inverter };
    void marca(Marcacao como);
    QStringList valoresEscolhidos();
    int colunaSel() const;
    int colunaAtivo() const;
    // Before showing: the situations and the first search.
    void preparaExibicao();
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
