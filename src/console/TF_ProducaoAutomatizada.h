#pragma once

#include "platform/db/Query.h"

#include <QDialog>

// The operator's console for one automated boxing line.
class TF_ProducaoAutomatizada : public QDialog {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget *parent = nullptr);
    ~TF_ProducaoAutomatizada() override;

    void FormShow();

    db::Query Q_Empresa;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TF_ProducaoAutomatizada *F_ProducaoAutomatizada;
