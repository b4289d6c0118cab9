#include "labels/CatalogoParametrosEtiqueta.h"

#include "LabelFixture.h"

#include <gtest/gtest.h>

class CatalogoParametrosEtiquetaTest : public LabelFixture {};

TEST_F(CatalogoParametrosEtiquetaTest, OnlyTheParametersTheQueryNamesInCatalogueOrder)
{
    TEtiqueta e = etiquetaBase(1);
    e.banda = 2;
    const auto lista = ColetarParametrosModelo(
        e, 0,
        QStringLiteral(
            "select :banda, :Quantidade, :peso, :maquina, :lote, :empresa, :data_validade "
            "from dual where :numero_caixa = :NUMERO_CAIXA"),
        {});
    ASSERT_EQ(lista->Count(), 7);
    struct Esperado {
        const char *nome;
        TipoDados tipo;
        const char *valor;
    };
    const Esperado esperados[] = {
        {"NUMERO_CAIXA", TipoDados::String, "00000040"},
        {"MAQUINA", TipoDados::String, "20"},
        {"PESO", TipoDados::Float, "12,5"},
        {"DATA_VALIDADE", TipoDados::DateTime, "14/03/2027"},
        {"QUANTIDADE", TipoDados::Float, "4"},
        {"EMPRESA", TipoDados::Float, "1"},
        {"BANDA", TipoDados::Integer, "2"},
    };
    for (int i = 0; i < lista->Count(); ++i) {
        EXPECT_EQ(lista->Get(i)->nome, QLatin1String(esperados[i].nome));
        EXPECT_EQ(lista->Get(i)->tipoDados, esperados[i].tipo) << esperados[i].nome;
        EXPECT_EQ(lista->Get(i)->valor.toString(), QLatin1String(esperados[i].valor))
            << esperados[i].nome;
    }
    EXPECT_EQ(lista->GetParam(QStringLiteral("LOTE")), nullptr);
}

TEST_F(CatalogoParametrosEtiquetaTest, InternalLabelsHaveTheirOwnParameters)
{
    TEtiqueta e = etiquetaBase(1);
    e.etiquetaInterna = true;
    e.codigoBarrasEtiquetaInterna = QStringLiteral("789");
    const auto lista = ColetarParametrosModelo(
        e, 5,
        QStringLiteral(
            "select :empresa, :representante, :quantidade_etiquetas, :codigo_barra from dual"),
        {{QStringLiteral("COR"), QStringLiteral("azul")}});
    ASSERT_EQ(lista->Count(), 5);
    EXPECT_EQ(lista->GetParam(QStringLiteral("EMPRESA"))->tipoDados, TipoDados::String);
    EXPECT_EQ(lista->GetParam(QStringLiteral("EMPRESA"))->valor.toString(), QStringLiteral("P100"));
    EXPECT_EQ(lista->GetParam(QStringLiteral("REPRESENTANTE"))->valor.toInt(), 5);
    EXPECT_EQ(lista->GetParam(QStringLiteral("QUANTIDADE_ETIQUETAS"))->valor.toInt(), 5);
    EXPECT_EQ(lista->GetParam(QStringLiteral("CODIGO_BARRA"))->valor.toString(),
              QStringLiteral("789"));
    EXPECT_EQ(lista->GetParam(QStringLiteral("cor"))->valor.toString(), QStringLiteral("azul"));
}

TEST_F(CatalogoParametrosEtiquetaTest, ExportQueriesGetTheirOwnColumn)
{
    TEtiqueta e = etiquetaBase(1);
    e.dataValidade = db::DateTime::fromDate(2027, 3, 14, 15, 30);
    e.idLinhaProducao = 0;
    e.codigoEmpresa = db::Variant::fromInt(9);
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral(
        "select :data_validade dv, :empresa emp, :rastreabilidade r, :maquina m from dual"));
    VincularParametrosExportacao(q, e);
    EXPECT_EQ(q.paramByName(QStringLiteral("DATA_VALIDADE")).value().toDateTime(),
              db::DateTime::fromDate(2027, 3, 14));
    EXPECT_EQ(q.paramByName(QStringLiteral("EMPRESA")).value().toInt(), 9);
    EXPECT_TRUE(q.paramByName(QStringLiteral("RASTREABILIDADE")).isNull());
    EXPECT_EQ(q.paramByName(QStringLiteral("MAQUINA")).value().type(), db::VarType::String);
}
