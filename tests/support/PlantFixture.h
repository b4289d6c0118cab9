#pragma once

#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "plantdb/PlantDatabase.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

// A fresh in-memory plant database registered as "Data_Base", with a server
// clock the test sets.
class PlantFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = plantdb::open(QStringLiteral(":memory:"));
        // The demo's data is dated by the server clock: the test's day.
        engine->setClock([this] { return serverNow; });
        plantdb::create(*engine, QStringLiteral("senha-de-teste"), withDemo());
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }
    void TearDown() override { database.reset(); }

    virtual bool withDemo() const { return false; }

    // Runs statements in the Oracle dialect on "Data_Base".
    void exec(const QString &sql)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(sql.split(QLatin1Char('\n')));
        q.execSql();
    }
    core::Variant scalar(const QString &sql)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(sql.split(QLatin1Char('\n')));
        q.open();
        return q.isEmpty() ? core::Variant() : q.field(0).value();
    }

    core::DateTime serverNow = core::DateTime::fromDate(2026, 12, 15, 10, 0, 0);
    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};
