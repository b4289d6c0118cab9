#include "Esteira.h"

Esteira EsteiraDoFornecedor(const QString &fornecedor)
{
    if (fornecedor == kFornecedorAplipack)
        return Esteira::Aplipack;
    if (fornecedor == kFornecedorTorfresma)
        return Esteira::Torfresma;
    if (fornecedor == kFornecedorAsuan)
        return Esteira::Asuan;
    return Esteira::LeitorBalanca;
}
