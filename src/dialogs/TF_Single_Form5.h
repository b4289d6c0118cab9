#pragma once

#include "dialogs/TF_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

// Base of the shared library's single-record screens: the "&Sair" button,
// Esc to close and Enter to move to the next field.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    void B_SairClick();
    void Sair1Click();
    // Returns true when it took the key (Enter moving to the next field).
    bool FormKeyPress(QObject *receiver, QKeyEvent *event);
    void FormCreate();
    void FormShow();
    void FormDestroy();

    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Sair1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

// Set once any such screen was created, and the name of the screen shown
// last (empty once it is destroyed). Nothing in the module reads them; the
// shared library's other screens do.
extern bool bTelaCriada;
extern QString sTelaAtual;
