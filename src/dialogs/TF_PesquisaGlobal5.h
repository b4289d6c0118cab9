#pragma once

#include "dialogs/TF_PesquisaPorCampo.h"
#include "dialogs/pgStyle.h"

// Search over a caller's statement by one of its fields, with an order of
// the caller's choosing; ROWID columns stay hidden, and a search that finds
// one row picks it at once.
class TF_PesquisaGlobal5 : public TF_PesquisaPorCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    core::Variant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                     pgStyle Style, const QString &OrderField);
    // The search, and a single row found picks it.
    void B_PesquisarClick() override;

    int ResultField = 1;
    bool WordSearch = false;
    QWidget *TableForm = nullptr;

protected:
    void aposAtualizar() override;
    void showEvent(QShowEvent *event) override;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
