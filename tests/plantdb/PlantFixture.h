#pragma once

#include "plantdb/PlantDatabase.h"

#include "platform/db/Database.h"
#include "platform/core/DateTime.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

#include <memory>

namespace plantdb::test {

// The server clock of the tests: a Friday morning.
inline core::DateTime testNow()
{
    return core::DateTime::fromDate(2024, 3, 15, 10, 30, 0);
}

inline QString testRolePassword()
{
    return QStringLiteral("role-password-of-the-tests");
}

// A plant database in memory, published as "Data_Base" like the module's
// connection.
class PlantFixture : public ::testing::Test {
protected:
    explicit PlantFixture(bool withDemo = true) : m_withDemo(withDemo) {}

    // The demo plant's lines, one for each conveyor supplier and one for a
    // reader and scale.
    static constexpr int kLinhaAplipack = 1;
    static constexpr int kLinhaTorfresma = 2;
    static constexpr int kLinhaAsuan = 3;
    static constexpr int kLinhaLeitor = 4;

    void SetUp() override
    {
        engine = plantdb::open(QStringLiteral(":memory:"));
        engine->setClock([] { return testNow(); });
        plantdb::create(*engine, testRolePassword(), m_withDemo);
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }

    void TearDown() override
    {
        database.reset();
        engine.reset();
    }

    // Runs a one-line statement that returns rows and leaves the query on
    // its first row.
    std::unique_ptr<db::Query> select(const QStringList &lines, const QList<std::pair<QString, core::Variant>> &params = {})
    {
        auto q = std::make_unique<db::Query>();
        q->setSql(lines);
        for (const auto &[name, value] : params)
            q->paramByName(name).setValue(value);
        q->open();
        return q;
    }

    int execute(const QStringList &lines, const QList<std::pair<QString, core::Variant>> &params = {})
    {
        db::Query q;
        q.setSql(lines);
        for (const auto &[name, value] : params)
            q.paramByName(name).setValue(value);
        q.execSql();
        return q.rowsAffected();
    }

    // One value of a native query (first row, first column).
    core::Variant scalar(const QString &nativeSql, const QList<core::Variant> &args = {})
    {
        const auto rows = engine->queryNative(nativeSql, args);
        return rows.isEmpty() || rows.first().isEmpty() ? core::Variant() : rows.first().first();
    }

    static core::Variant num(double v) { return core::Variant::fromDouble(v); }
    static core::Variant str(const QString &v) { return core::Variant::fromString(v); }

    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;

private:
    bool m_withDemo;
};

class EmptyPlantFixture : public PlantFixture {
protected:
    EmptyPlantFixture() : PlantFixture(false) {}
};

} // namespace plantdb::test
