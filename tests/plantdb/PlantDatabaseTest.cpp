/*
 * These tests run plantdb's open, create and isPlantDatabase against databases in memory or in a
 * temporary directory. Opening gives an engine with no plant in it; create then builds the schema,
 * sequences and role, plus the demo plant when its last argument is true. A failed or repeated
 * create has to leave the database as it was. Results are read with native SQL, which sees the
 * stored names directly, so no statement translation stands between the check and the tables. No
 * test shares an engine with another.
 */
#include "PlantFixture.h"

#include "plantdb/PlantSchema.h"

#include "platform/db/Error.h"

#include <QTemporaryDir>

using namespace plantdb::test;

namespace {

// Takes the first column of the first row without looking for an empty result, so the statement
// must return a row, as an aggregate such as COUNT(*) does even over an empty table.
int count(db::Engine &engine, const QString &nativeSql, const QList<core::Variant> &args = {})
{
    return engine.queryNative(nativeSql, args).first().first().toInt();
}

// Stored names hold a dot, as in ZAVRA_FIS.EMPRESA; the double quotes make SQLite read that as one
// table name and not as a table in an attached database.
int rowsOf(db::Engine &engine, const QString &storedName)
{
    return count(engine, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(storedName));
}

} // namespace

TEST(PlantDatabase, FreshDatabaseHasEveryObjectAndNoPlant)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    EXPECT_FALSE(plantdb::isPlantDatabase(*engine));
    plantdb::create(*engine, testRolePassword(), false);
    EXPECT_TRUE(plantdb::isPlantDatabase(*engine));

    for (const QString &table : plantdb::PlantSchema::tableNames())
        EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {core::Variant::fromString(table)}),
                  1)
            << table.toStdString();
    for (const QString &view : plantdb::PlantSchema::viewNames())
        EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view' AND name = ?"),
                        {core::Variant::fromString(view)}),
                  1)
            << view.toStdString();
    // nextValue draws from the sequence, so a first draw of 1 also shows that creation used up no
    // number.
    for (const QString &sequence : plantdb::PlantSchema::sequenceNames())
        EXPECT_EQ(engine->nextValue(sequence), 1) << sequence.toStdString();

    // Reference rows only: the configuration row and the translations.
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA.CONFIG_ZAVRA")), 1);
    EXPECT_GT(rowsOf(*engine, QStringLiteral("ZAVRA.TRADUCAO_ERRO")), 0);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_FIS.EMPRESA")), 0);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO")), 0);
}

TEST(PlantDatabase, RoleIsCreatedWithTheInstallationPassword)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    plantdb::create(*engine, testRolePassword(), false);
    // The wrong password goes first, while the role is still off; after a successful setRole the
    // disabled check below would prove nothing.
    EXPECT_THROW(engine->setRole(QStringLiteral("ZAVRA_USER"), QStringLiteral("wrong")), db::Error);
    EXPECT_FALSE(engine->isRoleEnabled(QStringLiteral("ZAVRA_USER")));
    engine->setRole(QStringLiteral("ZAVRA_USER"), testRolePassword());
    EXPECT_TRUE(engine->isRoleEnabled(QStringLiteral("ZAVRA_USER")));
}

TEST(PlantDatabase, DemoPlantIsCreatedWithTheSchema)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    plantdb::create(*engine, testRolePassword(), true);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_FIS.EMPRESA")), 1);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO")), 4);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.PRE_ETIQUETA")), 80);
    // No box produced yet: the only boxes are stock, none of an order.
    EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\" "
                                            "WHERE ID_TABELA_PCP IS NOT NULL")),
              0);
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA")), 0);
}

TEST(PlantDatabase, RefusesAnEmptyPasswordAndCreatesNothing)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    // The demo plant is asked for too, so a password check made only after the inserts would leave
    // names that the last count finds.
    EXPECT_THROW(plantdb::create(*engine, QString(), true), db::Error);
    EXPECT_FALSE(plantdb::isPlantDatabase(*engine));
    EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ZAVRA%'")), 0);
}

TEST(PlantDatabase, RefusesToCreateTwice)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    plantdb::create(*engine, testRolePassword(), true);
    EXPECT_THROW(plantdb::create(*engine, testRolePassword(), true), db::Error);
    // Four lines, as after one creation: the refused call neither doubled them to eight nor
    // emptied the table.
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.LINHA_PRODUCAO")), 4);
}

TEST(PlantDatabase, FailedCreationLeavesNothingBehind)
{
    auto engine = plantdb::open(QStringLiteral(":memory:"));
    // A table in the way of one of the plant's makes the creation fail half-way.
    engine->execNative(QStringLiteral("CREATE TABLE \"ZAVRA_PCP.LOTE_ENTRADA\" (X TEXT)"));
    EXPECT_THROW(plantdb::create(*engine, testRolePassword(), true), db::Error);
    EXPECT_FALSE(plantdb::isPlantDatabase(*engine));
    // The one name left is the obstacle table itself.
    EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'ZAVRA%'")), 1);
    // The engine's own sequence and role tables do not match ZAVRA%, so they are counted
    // separately.
    EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM ORACLE_SEQUENCE")), 0);
    EXPECT_EQ(count(*engine, QStringLiteral("SELECT COUNT(*) FROM ORACLE_ROLE")), 0);
}

TEST(PlantDatabase, FileDatabaseIsRecognisedWhenReopened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    {
        // The block drops this engine before the path is opened again, so the second one depends
        // on what reached the file.
        auto engine = plantdb::open(path);
        plantdb::create(*engine, testRolePassword(), true);
    }
    auto engine = plantdb::open(path);
    EXPECT_TRUE(plantdb::isPlantDatabase(*engine));
    EXPECT_EQ(rowsOf(*engine, QStringLiteral("ZAVRA_PCP.PRE_ETIQUETA")), 80);

    auto other = plantdb::open(dir.filePath(QStringLiteral("other.db")));
    other->execNative(QStringLiteral("CREATE TABLE T (X)"));
    EXPECT_FALSE(plantdb::isPlantDatabase(*other));
}
