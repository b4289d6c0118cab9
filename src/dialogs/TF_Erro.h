#pragma once

#include <QDialog>

class QLabel;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;

// The module's error dialog: shows the server's operator message for an error
// that escaped a screen, keeping the raw text for support.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    // Handles one unhandled error of a screen.
    void Translate(QObject *sender, const QString &message);
    void SpeedButton1Click(QObject *sender);
    void Copiarinformaestcnicas1Click(QObject *sender);
    // The text put on the clipboard by Copiarinformaestcnicas1Click.
    QString informacoesTecnicas() const;

    QString sMensagemTecnica;

    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Copiarinformaestcnicas1 = nullptr;
    QAction *Fechar1 = nullptr;

private:
    // Errors of the on-line accounting check: the database records its
    // inconsistencies, the report shows them when there are any, and they
    // are cleared again.
    void MostraInconsistencias();
};

extern TF_Erro *F_Erro;
