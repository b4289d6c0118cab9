#pragma once

#include <gtest/gtest.h>

#include <string>

// Names each case of a TEST_P table after its `nome`, which is written as a
// test name (letters and digits, no blanks): the case's name says what it is.
struct NomeDoCaso {
    template <typename Caso>
    std::string operator()(const ::testing::TestParamInfo<Caso> &info) const
    {
        return info.param.nome;
    }
};
