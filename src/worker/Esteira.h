#pragma once

#include <QString>

// The supplier of a line's conveyor, as the line's row names it
// (FORNECEDOR_ESTEIRA_AUTOMAT). It decides where the line's boxes come from:
// the "Aplipack" controller's TCP link, the "Torfresma" controller's
// connections to our server, the "Asuan" controller's tags, or, for any other
// text, a bar-code reader and a scale.
enum class Esteira { LeitorBalanca, Aplipack, Torfresma, Asuan };

// The names as the plant database stores them.
inline const QString kFornecedorAplipack = QStringLiteral("Aplipack");
inline const QString kFornecedorTorfresma = QStringLiteral("Torfresma");
inline const QString kFornecedorAsuan = QStringLiteral("Asuan");

// The supplier a stored name gives; the name must match exactly, anything
// else (blank, another spelling) is a reader-and-scale line.
Esteira EsteiraDoFornecedor(const QString &fornecedor);
