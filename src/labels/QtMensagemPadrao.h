#pragma once

#include "MensagemPadrao.h"

#include <QObject>

// The operator alarm on screen: each message is a TF_MensagemPadrao shown
// modally on the user-interface thread. Install it with
// InstalarMensagemPadrao when the module's screens start.
class QtMensagemPadrao : public QObject, public ExibidorMensagemPadrao {
    Q_OBJECT
public:
    void exibir(const QString &texto, int tamanhoFonte, bool disparaSom) override;
};
