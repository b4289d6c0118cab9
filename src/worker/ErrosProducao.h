#pragma once

#include <QString>

#include <array>

// The line's error codes: one fixed table of 31 texts, each the code, ": "
// and its message. A rejected box carries one of them as its message; the
// console's colouring and the error-code report read the same codes.
namespace ErrosProducao {

inline constexpr int kQuantidade = 31;

// The table in its fixed order: ERROR_0001 to ERROR_0023, then ERROR_9992 to
// ERROR_9999.
const std::array<QString, kQuantidade> &tabela();

// The text of a code (1 to 23, 9992 to 9999). Throws std::out_of_range for
// any other number.
const QString &texto(int codigo);

// The number after "ERROR_" in a message: the four characters at positions
// 7 to 10 of the trimmed text, 0 when they are not a number or the text
// does not mention "ERROR".
int codigoDaMensagem(const QString &mensagem);

// Whether the error says the box source itself could not be read (the
// controller's identifier or data tags) rather than that a box was refused.
bool falhaDaFonte(const QString &erro);

} // namespace ErrosProducao
