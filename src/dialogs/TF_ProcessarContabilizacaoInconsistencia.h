#pragma once

#include "dialogs/ModeloConsulta.h"
#include "dialogs/TF_Single_Form5.h"

#include "platform/db/Query.h"

#include <memory>

class QLabel;
class QPrinter;
class QTableView;
class QToolButton;

namespace report {
class Report;
}

// "Inconsistências Contábeis": the accounting inconsistencies the database
// recorded, in a grid with their count, printed straight to the printer.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    void B_ImprimeClick();
    // The report with the header's company and period filled in.
    std::unique_ptr<report::Report> RelatorioBeforePrint();
    // Reads the statement's rows into the grid again (after it reopened).
    void atualizaGrade();

    // The printer B_ImprimeClick prints on (the default one).
    QPrinter &impressora();

    QString sEmpresaContabil;
    QString sPeriodoContabil;
    QToolButton *B_Imprime = nullptr;
    db::Query Q_Inconsistencia;
    ModeloConsulta *DS_Inconsistencia = nullptr;
    QTableView *cxGrid1 = nullptr;
    QLabel *lbTotal = nullptr;

private:
    std::unique_ptr<QPrinter> m_impressora;
};

// The screen the error handler opens, while it is open.
extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
