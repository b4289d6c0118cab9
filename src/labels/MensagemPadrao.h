#pragma once

#include <QString>

// The operator alarm: a large red message that stops the operator until it
// is closed, optionally with the alarm sound. The screens install the form;
// tests install a recorder. With nothing installed the message goes to the
// log, as a line running without a screen needs.
class ExibidorMensagemPadrao {
public:
    virtual ~ExibidorMensagemPadrao() = default;
    // Shows the message on the user-interface thread and returns when the
    // operator has closed it.
    virtual void exibir(const QString &texto, int tamanhoFonte, bool disparaSom) = 0;
};

// Installs an implementation (nullptr: none) and returns the previous one;
// the caller keeps ownership. Install and remove it on the user-interface
// thread: messages from other threads look it up there.
ExibidorMensagemPadrao *InstalarMensagemPadrao(ExibidorMensagemPadrao *exibidor);

// Shows the message (font size in points) and returns when it was closed.
// Callable from any thread: the message itself is always shown on the
// user-interface thread.
void MostrarMensagemPadrao(const QString &texto, qint32 tamanhoFonte, bool disparaSom);

// The text as the message shows it: without blanks and control characters
// at either end; line breaks inside stay.
QString TextoMensagemPadrao(const QString &texto);
