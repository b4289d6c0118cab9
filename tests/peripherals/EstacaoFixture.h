#pragma once

#include "plantdb/PlantDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QPair>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// An empty plant database in memory, published as "Data_Base", to which each
// test adds the workstation rows it needs.
class EstacaoFixture : public ::testing::Test {
protected:
    using Valores = QList<QPair<QString, core::Variant>>;

    void SetUp() override
    {
        engine = plantdb::open(QStringLiteral(":memory:"));
        plantdb::create(*engine, QStringLiteral("senha-dos-testes"), false);
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }

    void TearDown() override
    {
        database.reset();
        engine.reset();
    }

    void insere(const QString &tabela, const Valores &valores)
    {
        QStringList colunas;
        QStringList marcas;
        QList<core::Variant> args;
        for (const auto &[coluna, valor] : valores) {
            colunas << coluna;
            marcas << QStringLiteral("?");
            args << valor;
        }
        engine->queryNative(
            QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            args);
    }

    // The workstation row of company 1.
    void estacao(int id, const QString &nome, const Valores &extra = {})
    {
        Valores v{{QStringLiteral("ID_PARAMETRO_BALANCA"), n(id)},
                  {QStringLiteral("CODIGO_EMPRESA"), n(1)},
                  {QStringLiteral("ESTACAO"), s(nome)}};
        insere(QStringLiteral("ZAVRA_PCP.PARAMETRO_BALANCA"), v + extra);
    }

    void item(int id, int estacaoId, const Valores &extra = {})
    {
        Valores v{{QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), n(id)},
                  {QStringLiteral("ID_PARAMETRO_BALANCA"), n(estacaoId)}};
        insere(QStringLiteral("ZAVRA_PCP.PARAMETRO_BALANCA_ITEM"), v + extra);
    }

    void modelo(int id, const Valores &extra = {})
    {
        insere(QStringLiteral("ZAVRA_PCP.BALANCA"),
               Valores{{QStringLiteral("ID_BALANCA"), n(id)}} + extra);
    }

    core::Variant valor(const QString &sql)
    {
        const auto rows = engine->queryNative(sql);
        return rows.isEmpty() ? core::Variant() : rows.first().first();
    }

    static core::Variant n(double v) { return core::Variant::fromDouble(v); }
    static core::Variant s(const QString &v) { return core::Variant::fromString(v); }
    static QPair<QString, core::Variant> c(const char *coluna, const core::Variant &v)
    {
        return {QString::fromLatin1(coluna), v};
    }

    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};
