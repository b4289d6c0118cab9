#include "InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace core::InstallLayout {

namespace {

// `relative` (from the program's folder) when that folder exists, which
// only an installed tree has; otherwise the build tree's `buildFolder`.
QString installedOr(const char *relative, const QString &buildFolder)
{
    const QString installed =
        QDir::cleanPath(programFolder() + QLatin1Char('/') + QString::fromUtf8(relative));
    return QFileInfo(installed).isDir() ? installed : QDir::cleanPath(buildFolder);
}

} // namespace

QString programFolder()
{
    // The kernel's link, rather than the application object's path: it is
    // there before any application object is, and a library asks too.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString libraryFolder()
{
    return installedOr(PRODUCAO_RELATIVE_LIBRARY_FOLDER, programFolder() + QStringLiteral("/../lib"));
}

QString standInFolder()
{
    return installedOr(PRODUCAO_RELATIVE_STAND_IN_FOLDER, programFolder());
}

QString dataFolder()
{
    // The build copies the data files to the same place relative to its
    // bin/ as an installation has them.
    return QDir::cleanPath(programFolder() + QLatin1Char('/') +
                           QStringLiteral(PRODUCAO_RELATIVE_DATA_FOLDER));
}

} // namespace core::InstallLayout
