#include "PlantDatabase.h"

#include "DemoPlant.h"
#include "PlantSchema.h"
#include "ServerRoutines.h"

#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

namespace plantdb {

namespace {

std::shared_ptr<db::Engine> openWith(const db::Engine::Options &options)
{
    std::shared_ptr<db::Engine> engine = db::Engine::open(options);
    // The schema's own triggers and views call the engine's functions
    // (package variables, SYSDATE, USER); the file is the installation's own.
    engine->execNative(QStringLiteral("PRAGMA trusted_schema = ON"));
    ServerRoutines::install(*engine);
    if (!options.readOnly && isPlantDatabase(*engine))
        PlantSchema::createSessionTables(*engine);
    return engine;
}

} // namespace

std::shared_ptr<db::Engine> open(const QString &path, const QString &sessionName, const QString &user,
                                 const QString &vfs)
{
    db::Engine::Options options;
    options.path = path;
    options.sessionName = sessionName;
    options.user = user;
    options.vfs = vfs;
    return openWith(options);
}

std::shared_ptr<db::Engine> openReadOnly(const QString &path)
{
    db::Engine::Options options;
    options.path = path;
    options.readOnly = true;
    return openWith(options);
}

void create(db::Engine &engine, const QString &rolePassword, bool withDemo)
{
    if (rolePassword.isEmpty())
        throw db::Error(QStringLiteral("The password of the role ZAVRA_USER is not configured"));
    if (isPlantDatabase(engine))
        throw db::Error(QStringLiteral("The database already holds a plant"));
    engine.transaction([&] {
        PlantSchema::create(engine);
        engine.createRole(QStringLiteral("ZAVRA_USER"), rolePassword);
        if (withDemo)
            DemoPlant::create(engine);
    });
    PlantSchema::createSessionTables(engine);
}

int upgrade(db::Engine &engine)
{
    db::Transaction transaction(engine);
    const int found = PlantSchema::upgrade(engine);
    transaction.commit();
    if (found != PlantSchema::kVersion)
        PlantSchema::createSessionTables(engine);
    return found;
}

bool isPlantDatabase(db::Engine &engine)
{
    if (PlantSchema::storedVersion(engine) != PlantSchema::kVersion)
        return false;
    const auto tables = engine.queryNative(
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"),
        {core::Variant::fromString(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")),
         core::Variant::fromString(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"))});
    return !tables.isEmpty() && tables.first().first().toInt() == 2;
}

} // namespace plantdb
