#pragma once

#include "console/NucleoConsole.h"

#include <QDialog>

class EtapasCaixa;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QToolButton;

// The operator's console for one automated boxing line: line and date
// choice, start and stop (button or F10), the status line, the grid of the
// day's events coloured by error, and the legend. What it does lives in
// NucleoConsole; the form shows that state and forwards its events, each
// through runGuarded.
class TF_ProducaoAutomatizada : public QDialog, public NucleoConsole {
    Q_OBJECT
public:
    // etapas: the line's box steps, kept by the creator for as long as the
    // console lives; without them "Iniciar" reports that they are missing.
    explicit TF_ProducaoAutomatizada(EtapasCaixa *etapas = nullptr, QWidget *parent = nullptr);
    ~TF_ProducaoAutomatizada() override;

    void edtprogressoChange();
    void cbMonitorarClick();
    void btnTabelaErrosClick();
    // The hidden probe of the controller endpoint set in the settings.
    void Button2Click();

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QDateEdit *cxDateEdit1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *edtestacao = nullptr;
    QFrame *pnInicio = nullptr;
    QPushButton *btnInicio = nullptr;
    QLineEdit *edtprogresso = nullptr;
    QFrame *Panel2 = nullptr;
    QToolButton *btnatualizar = nullptr;
    QToolButton *btnTabelaErros = nullptr;
    QFrame *cxGrid1 = nullptr;
    QTableView *cxGrid1DBTableView1 = nullptr;
    QFrame *pnLegenda = nullptr;
    QLabel *lblTituloLegenda = nullptr;
    QFrame *pnERROR_9999 = nullptr;
    QLabel *lbERROR_9999 = nullptr;
    QFrame *pnERROR_0005 = nullptr;
    QLabel *lbERROR_0005 = nullptr;
    QLabel *lblTituloAtalho = nullptr;
    QLabel *Label4 = nullptr;
    QCheckBox *cbReiniciaThread = nullptr;
    QCheckBox *cbMonitorar = nullptr;
    QFrame *pnlLog = nullptr;
    QPlainTextEdit *mmMonitorar = nullptr;
    QPushButton *Button1 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void mostrarStatus(const QString &texto) override;
    void mostrarEstado() override;
    void mostrarLinhas() override;

private:
    void montarTopo();
    void montarGrade();
    void ajustaLarguras();
    void montarLegenda();
    void aplicarBordas(bool podeFechar);
};

extern TF_ProducaoAutomatizada *F_ProducaoAutomatizada;
