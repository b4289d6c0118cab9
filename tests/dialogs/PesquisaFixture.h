#pragma once

#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include "support/PlantFixture.h"

#include <QDialog>

#include <functional>

// Six products whose descriptions carry the cases the searches must get
// right: letter case, accents, a quote, "%" and "_", and a null.
class PesquisaFixture : public PlantFixture {
protected:
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        PlantFixture::SetUp();
        exec(QStringLiteral(
            "INSERT INTO ZAVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, ATIVO) "
            "SELECT 1, 'A100', 'Picanha Bovina', 1 FROM DUAL UNION ALL "
            "SELECT 2, 'A200', 'PICANHA SUÍNA', 1 FROM DUAL UNION ALL "
            "SELECT 3, 'B300', 'Costela 50% gordura', 0 FROM DUAL UNION ALL "
            "SELECT 4, 'B400', 'Alcatra d''Oeste', 1 FROM DUAL UNION ALL "
            "SELECT 5, 'C500', NULL, 1 FROM DUAL UNION ALL "
            "SELECT 6, 'C600', 'Fraldinha_especial', 0 FROM DUAL"));
    }
    void TearDown() override
    {
        ui::setDialogs(nullptr);
        PlantFixture::TearDown();
    }

    static QString produtos()
    {
        return QStringLiteral(
            "SELECT CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_PRODUTO FROM ZAVRA_VEN.PRODUTO");
    }

    // Shows nothing: runs the test's hands on the dialog, then answers with
    // whatever result the dialog got (OK or cancel), as the modal run would.
    struct Dialogs : ui::RecordingDialogs {
        std::function<void(QDialog &)> operador;
        int showModal(QObject &dialog) override
        {
            RecordingDialogs::showModal(dialog);
            auto *d = qobject_cast<QDialog *>(&dialog);
            if (!d)
                return 0;
            if (operador)
                operador(*d);
            return d->result();
        }
    } dialogs;
};
