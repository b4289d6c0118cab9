#pragma once

// The tag items of an "Asuan" controller, by the numbers the line registers
// them under: items 0 to 31 carry the box string, one character code each;
// the handshake item is written "1" while the line waits for a box and "0"
// while it handles one; the identifier item reads "1" while a box is there.
constexpr int kItensTagDados = 32;
constexpr int kItemTagEscrita = 98;
constexpr int kItemTagIdentificador = 99;
