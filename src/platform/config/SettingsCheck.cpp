#include "SettingsCheck.h"

#include "KnownKeys.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace config {

namespace {

SettingsProblem error(const QString &message)
{
    return {SettingsProblem::Severity::Error, message};
}

SettingsProblem warning(const QString &message)
{
    return {SettingsProblem::Severity::Warning, message};
}

// The INI lines QSettings reads: comments, [group] headers and key=value.
// QSettings itself skips anything else without a word, so a typo would
// silently leave a setting at its default.
void checkLines(const QString &path, const QByteArray &text, QList<SettingsProblem> &problems,
                QString &password)
{
    QString group;
    int number = 0;
    for (const QByteArray &raw : text.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(number);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
                problems.append(error(where + QStringLiteral("a group header is written [name]")));
                continue;
            }
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            problems.append(error(
                where + QStringLiteral("\"%1\" is not a setting (key=value), a [group] or a "
                                       "comment (; ...)")
                            .arg(line)));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (group.isEmpty()) {
            problems.append(warning(
                where + QStringLiteral("%1 is outside any [group]; it is ignored").arg(key)));
            continue;
        }
        const QString full = group + QLatin1Char('/') + key;
        if (!isKnownKey(full)) {
            problems.append(warning(
                where +
                QStringLiteral("unknown setting %1 in [%2]; it is ignored (a typo?)").arg(key, group)));
            continue;
        }
        if (full.compare(QLatin1String("database/role_password"), Qt::CaseInsensitive) == 0)
            password = value;
    }
}

} // namespace

QList<SettingsProblem> checkSettingsFile(const QString &path, bool mustExist)
{
    QList<SettingsProblem> problems;
    const QFileInfo info(path);
    if (!info.exists()) {
        if (mustExist)
            problems.append(error(QStringLiteral("the settings file %1 does not exist (named by "
                                                 "PRODUCAO_SETTINGS); create it from the example "
                                                 "or correct the variable")
                                      .arg(path)));
        return problems;
    }
    if (info.isDir()) {
        problems.append(
            error(QStringLiteral("the settings file %1 is a folder; name the file inside it").arg(path)));
        return problems;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.append(error(QStringLiteral("cannot read the settings file %1: %2")
                                  .arg(path, file.errorString())));
        return problems;
    }
    QString password;
    checkLines(path, file.readAll(), problems, password);

    if (password == kPlaceholderPassword)
        problems.append(error(QStringLiteral("%1: [database] role_password is still the example's "
                                             "placeholder %2; set the plant's own password")
                                  .arg(path, kPlaceholderPassword)));
    // Read by its group is a choice (a service's user reads it through its
    // group); read by anyone, or changed by more than its owner, is not.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        (st.st_mode & (S_IWGRP | S_IROTH | S_IWOTH)) != 0) {
        const QString who = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? QStringLiteral("changed")
                                                                    : QStringLiteral("read");
        problems.append(warning(
            QStringLiteral("the settings file %1 may be %2 by other users%3; run: chmod 600 %1 "
                           "(or 640 for a group that must read it)")
                .arg(path, who,
                     password.isEmpty() ? QString() : QStringLiteral(" and holds the role password"))));
    }
    return problems;
}

} // namespace config
