#include "worker/Esteira.h"

#include <gtest/gtest.h>

namespace {

// The supplier's name as the line's row stores it, and the source it gives.
struct CasoFornecedor {
    const char *fornecedor;
    Esteira esteira;
};

class EsteiraTest : public testing::TestWithParam<CasoFornecedor> {};

TEST_P(EsteiraTest, TheStoredNameGivesItsSupplier)
{
    EXPECT_EQ(EsteiraDoFornecedor(QString::fromUtf8(GetParam().fornecedor)), GetParam().esteira);
}

// Only the exact names count: any other spelling is a reader-and-scale line.
INSTANTIATE_TEST_SUITE_P(Fornecedores, EsteiraTest,
                         testing::Values(CasoFornecedor{"Aplipack", Esteira::Aplipack},
                                         CasoFornecedor{"Torfresma", Esteira::Torfresma},
                                         CasoFornecedor{"Asuan", Esteira::Asuan},
                                         CasoFornecedor{"", Esteira::LeitorBalanca},
                                         CasoFornecedor{"Leitor", Esteira::LeitorBalanca},
                                         CasoFornecedor{"ASUAN", Esteira::LeitorBalanca},
                                         CasoFornecedor{"aplipack", Esteira::LeitorBalanca},
                                         CasoFornecedor{"Torfresma ", Esteira::LeitorBalanca},
                                         CasoFornecedor{" Asuan", Esteira::LeitorBalanca}));

} // namespace
