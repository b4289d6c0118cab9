#include "PlantFile.h"

#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <QFileInfo>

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

} // namespace

void check(const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw refused(file, QStringLiteral("no such database"));
    bool plant = false;
    try {
        plant = plantdb::isPlantDatabase(*plantdb::openReadOnly(file));
    } catch (const std::exception &e) {
        throw refused(file,
                      QStringLiteral("not a plant database (%1)").arg(QString::fromUtf8(e.what())));
    }
    if (!plant)
        throw refused(file, QStringLiteral("not a plant database"));
}

std::shared_ptr<db::Engine> open(const QString &file)
{
    check(file);
    return writable(file) ? plantdb::open(file) : plantdb::openReadOnly(file);
}

} // namespace PlantFile
