#include "PlantFile.h"

#include "Logging.h"

#include "plantdb/PlantDatabase.h"
#include "plantdb/PlantSchema.h"
#include "platform/db/Engine.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>
#include <stdexcept>

namespace PlantFile {

namespace {

std::runtime_error refused(const QString &file, const QString &why)
{
    return std::runtime_error((file + QLatin1String(": ") + why).toStdString());
}

bool writable(const QString &file)
{
    const QFileInfo info(file);
    return info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
}

// The schema version of a database that holds the plant's tables, whatever
// that version is; nothing for any other database.
std::optional<int> plantSchemaVersion(db::Engine &engine)
{
    const auto tables = engine.queryNative(
        QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN (?, ?)"),
        {core::Variant::fromString(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")),
         core::Variant::fromString(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"))});
    if (tables.isEmpty() || tables.first().first().toInt() != 2)
        return std::nullopt;
    const auto version = engine.queryNative(QStringLiteral("PRAGMA user_version"));
    return version.isEmpty() ? 0 : version.first().first().toInt();
}

} // namespace

void check(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw refused(file, QStringLiteral("no such database"));
    bool plant = false;
    std::optional<int> version;
    try {
        auto engine = plantdb::openReadOnly(file);
        plant = plantdb::isPlantDatabase(*engine);
        if (!plant)
            version = plantSchemaVersion(*engine);
    } catch (const std::exception &e) {
        throw refused(file,
                      QStringLiteral("not a plant database (%1)").arg(QString::fromUtf8(e.what())));
    }
    if (plant)
        return;
    if (!version)
        throw refused(file, QStringLiteral("not a plant database"));
    // Nothing upgrades or downgrades a plant behind its owner's back.
    const int ours = plantdb::PlantSchema::kVersion;
    throw refused(file,
                  QStringLiteral("plant database of schema version %1; this producao works on "
                                 "schema version %2%3")
                      .arg(*version)
                      .arg(ours)
                      .arg(*version > ours
                               ? QStringLiteral(" (the file is of a newer producao)")
                               : QStringLiteral(" (run: producao upgrade-db %1)").arg(file)));
}

int schemaVersion(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw refused(file, QStringLiteral("no such database"));
    std::optional<int> version;
    try {
        auto engine = plantdb::openReadOnly(file);
        version = plantSchemaVersion(*engine);
    } catch (const std::exception &e) {
        throw refused(file,
                      QStringLiteral("not a plant database (%1)").arg(QString::fromUtf8(e.what())));
    }
    if (!version)
        throw refused(file, QStringLiteral("not a plant database"));
    return *version;
}

std::shared_ptr<db::Engine> openForUpgrade(const QString &file)
{
    schemaVersion(file);
    if (!writable(file))
        throw refused(file, QStringLiteral("cannot be written (the file or its folder)"));
    return plantdb::open(file);
}

std::shared_ptr<db::Engine> open(const QString &file)
{
    check(file);
    // The plant's data is its owner's; the line still runs, and is told.
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0 &&
        (st.st_mode & (S_IWGRP | S_IROTH | S_IWOTH)) != 0)
        logging::warning(
            QStringLiteral("%1 may be %2 by other users; run: chmod 600 %1")
                .arg(file, (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? QStringLiteral("changed")
                                                                   : QStringLiteral("read")));
    return writable(file) ? plantdb::open(file) : plantdb::openReadOnly(file);
}

} // namespace PlantFile
