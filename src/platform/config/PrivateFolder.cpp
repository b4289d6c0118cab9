#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace config {

namespace {

Q_LOGGING_CATEGORY(lcFolder, "producao.config.folder")

constexpr mode_t kOwnerOnly = S_IRWXU;

bool exists(const QString &folder)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0;
}

// Creates the last component for its owner only; the parents as usual.
void create(const QString &folder)
{
    QDir().mkpath(QDir::cleanPath(folder + QStringLiteral("/..")));
    if (::mkdir(QFile::encodeName(folder).constData(), kOwnerOnly) != 0 && errno != EEXIST)
        qCWarning(lcFolder).noquote()
            << "cannot create" << folder << ":" << QString::fromLocal8Bit(std::strerror(errno));
}

void warnOnce(const QString &shared, const QString &why, const QString &own)
{
    static QMutex mutex;
    static QSet<QString> warned;
    QMutexLocker lock(&mutex);
    if (warned.contains(shared))
        return;
    warned.insert(shared);
    qCWarning(lcFolder).noquote() << "temporary folder" << shared << why << "- using" << own
                                  << "instead";
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString whyNotPrivate(const QString &folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("is not a folder");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("belongs to another user (uid %1)").arg(st.st_uid);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("is writable by other users");
    return {};
}

QString privateFolder(const QString &sharedFolder)
{
    const QString shared = QDir::cleanPath(sharedFolder);
    if (!exists(shared))
        create(shared);
    const QString why = whyNotPrivate(shared);
    if (why.isEmpty() && exists(shared))
        return withSeparator(shared);

    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    const QString own =
        QDir::cleanPath(base + QStringLiteral("/producao/") + QDir(shared).dirName());
    if (!exists(own))
        create(own);
    warnOnce(shared, why.isEmpty() ? QStringLiteral("cannot be created") : why, own);
    if (const QString alsoWhy = whyNotPrivate(own); !alsoWhy.isEmpty())
        qCCritical(lcFolder).noquote() << "the folder" << own << "also" << alsoWhy;
    return withSeparator(own);
}

} // namespace config
