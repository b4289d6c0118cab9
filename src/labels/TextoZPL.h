#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// Text for a ZPL printer put together from pieces of a layout, which may hold
// commands, and values from the database, which are data only.
//
// The printer starts a command at the format prefix (caret) or the control
// prefix (tilde), and ^CC/~CC and ^CT/~CT make the character after them the
// new format or control prefix. The text is read as the printer reads it,
// from the start, so the prefixes in force at each value are the ones the
// layout set before it. A value character that is a prefix in force, or that
// would name the command of a prefix from the layout, becomes a blank, and a
// value never supplies the new prefix of CC/CT: a value can neither end its
// field, nor start or choose a command, nor change a prefix. Blanking keeps
// the length, so positions stay comparable with the pieces that were added.
class TextoZPL {
public:
    void acrescentarModelo(QStringView parte);
    void acrescentarValor(QStringView parte);
    void reservar(qsizetype tamanho);

    // The text as it goes to the printer.
    QString texto() const;
    // Whether the character at position i of texto() came from a value.
    bool deValor(qsizetype i) const { return m_deValor[static_cast<size_t>(i)] != 0; }
    qsizetype size() const { return m_texto.size(); }

private:
    QString m_texto;
    std::vector<char> m_deValor;
};
