#pragma once

#include <QString>
#include <QStringList>

// Cuts a conveyor controller's TCP stream into its messages. TCP delivers a
// stream: one read may carry part of a message, or several messages. The
// rules follow what the controllers send:
//
//   FimDeLinha      an "Aplipack" message ends at a carriage return or a line
//                   feed; text left without one becomes a message once the
//                   link has been quiet for a while (encerrar()).
//   CaixaTorfresma  a "Torfresma" box string ends with the "g" after its
//                   weight, the first "g" from position 26 on (the 25
//                   characters before the weight are never searched); a line
//                   end also ends one.
//
// Blanks and control characters between messages are dropped and messages
// come out trimmed of them. No message is longer than maximo() characters:
// text that grows beyond that is discarded up to the next end, so a peer
// that never ends a message cannot make the buffer grow.
//
// Not thread-safe: one instance per connection, on the connection's thread.
class SeparadorMensagens {
public:
    enum class Regra { FimDeLinha, CaixaTorfresma };

    static constexpr qsizetype kMaximoPadrao = 256;

    explicit SeparadorMensagens(Regra regra, qsizetype maximo = kMaximoPadrao)
        : m_regra(regra), m_maximo(maximo)
    {
    }

    Regra regra() const { return m_regra; }
    qsizetype maximo() const { return m_maximo; }

    // Takes received text; the messages it completed, in order.
    QStringList receber(const QString &texto);
    // The link went quiet: the text waiting for an end becomes a message
    // (FimDeLinha; a CaixaTorfresma box string always needs its end). Text
    // being discarded is dropped.
    QStringList encerrar();
    // Whether text is waiting for its end, or being dropped up to it.
    bool pendente() const { return !m_pendente.isEmpty() || m_descartando; }
    // Characters kept while waiting for an end.
    qsizetype tamanhoPendente() const { return m_pendente.size(); }
    // Times text was discarded for growing too long.
    int descartes() const { return m_descartes; }
    void limpar();

private:
    void fecha(QStringList &saida);

    Regra m_regra;
    qsizetype m_maximo;
    QString m_pendente;
    bool m_descartando = false;
    int m_descartes = 0;
};
