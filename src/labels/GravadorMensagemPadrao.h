#pragma once

#include "MensagemPadrao.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

// Records every operator message and closes it at once; for tests and for
// runs without a screen that want to inspect what the operator was told.
class GravadorMensagemPadrao : public ExibidorMensagemPadrao {
public:
    struct Mensagem {
        QString texto;
        int tamanhoFonte = 0;
        bool disparaSom = false;
    };

    void exibir(const QString &texto, int tamanhoFonte, bool disparaSom) override;
    QList<Mensagem> mensagens() const;

    // Called with each message before it is closed (on the thread showing it).
    std::function<void(const Mensagem &)> aoExibir;

private:
    mutable QMutex m_mutex;
    QList<Mensagem> m_mensagens;
};
