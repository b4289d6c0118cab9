/*
 * Creates, prepares and runs each message form inside one interface-thread call; the form is
 * destroyed when exec returns.
 */
#include "QtMensagemPadrao.h"

#include "SincronizacaoInterface.h"
#include "TF_MensagemPadrao.h"

#include <memory>

void QtMensagemPadrao::exibir(const QString &texto, int tamanhoFonte, bool disparaSom)
{
    SincronizarComInterface([&] {
        auto form = std::make_unique<TF_MensagemPadrao>();
        form->Preparar(texto, tamanhoFonte, disparaSom);
        form->exec();
    });
}
