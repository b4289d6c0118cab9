#pragma once

#include "dialogs/TF_PesquisaPorCampo.h"
#include "dialogs/pgStyle.h"

// Search over a caller's statement by one of its fields.
class TF_PesquisaGlobal2 : public TF_PesquisaPorCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    // The chosen row's value at ResultField (1-based), or null.
    core::Variant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                     pgStyle Style);

    int ResultField = 1;
    bool WordSearch = false;
    QWidget *TableForm = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
