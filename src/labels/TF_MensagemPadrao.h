#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QSoundEffect;

// The operator alarm's form: a large red message in a fixed, always-on-top
// dialog with an OK button that Enter presses, and the alarm sound when asked.
class TF_MensagemPadrao : public QDialog {
    Q_OBJECT
public:
    explicit TF_MensagemPadrao(QWidget *parent = nullptr);
    ~TF_MensagemPadrao() override;

    // Puts the message in place: text, font size in points, sound on showing.
    void Preparar(const QString &texto, int tamanhoFonte, bool disparaSom);

    // Plays the alarm file when it exists, otherwise sounds the beep.
    void TocarSomErro();

    bool DisparaSomErro = false;

    QSoundEffect *PlayerErro = nullptr;
    QFrame *pnlMsg = nullptr;
    QLabel *lblMsg = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnSim = nullptr;
    QPushButton *btnNao = nullptr;

    // The alarm file; the installation's setting unless replaced.
    QString arquivoSom;
    // The system's beep; tests count it.
    std::function<void()> bip;

protected:
    void showEvent(QShowEvent *event) override;
};
