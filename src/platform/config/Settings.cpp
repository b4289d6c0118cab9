#include "Settings.h"

#include "platform/core/FormatSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace config {

namespace {
QMutex g_mutex;

// Upper-case letters and digits, as the installation's own role passwords
// are; 29 of them carry about 150 bits.
QByteArray randomPassword()
{
    static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray password;
    for (int i = 0; i < 29; ++i)
        password.append(symbols[QRandomGenerator::system()->bounded(36)]);
    return password;
}

Settings &current()
{
    static Settings s;
    return s;
}
} // namespace

QString Settings::defaultPath()
{
    const QString env = qEnvironmentVariable("PRODUCAO_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/producao/producao.ini");
}

Settings Settings::load(const QString &path)
{
    Settings s;
    s.m_path = path;
    if (!QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    for (const QString &key : ini.allKeys())
        s.m_values.insert(key, ini.value(key).toString());
    return s;
}

Settings Settings::createNew(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error((QStringLiteral("cannot create the folder ") + folder).toStdString());
    QFile file(path);
    // Created with its final mode: the password is never readable by others,
    // not even for a moment.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(
            (QStringLiteral("cannot create ") + path + QStringLiteral(": ") + file.errorString()).toStdString());
    const QByteArray text = "[database]\nrole_password=" + randomPassword() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        const QString error = file.errorString();
        file.remove();
        throw std::runtime_error(
            (QStringLiteral("cannot write ") + path + QStringLiteral(": ") + error).toStdString());
    }
    file.close();
    return load(path);
}

QString Settings::value(const QString &key, const QString &fallback) const
{
    return m_values.value(key, fallback);
}

QHash<QString, QString> Settings::group(const QString &group) const
{
    QHash<QString, QString> out;
    const QString prefix = group + QLatin1Char('/');
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        if (it.key().startsWith(prefix, Qt::CaseInsensitive))
            out.insert(it.key().mid(prefix.size()), it.value());
    return out;
}

void Settings::applyFormat() const
{
    core::FormatSettings &f = core::moduleFormat();
    const QString dec = value(QStringLiteral("format/decimal_separator"));
    const QString thou = value(QStringLiteral("format/thousand_separator"));
    const QString date = value(QStringLiteral("format/short_date_format"));
    if (dec.size() == 1)
        f.decimalSeparator = dec.at(0);
    if (thou.size() == 1)
        f.thousandSeparator = thou.at(0);
    if (!date.isEmpty())
        f.shortDateFormat = date;
}

const Settings &settings()
{
    QMutexLocker lock(&g_mutex);
    return current();
}

void setSettings(const Settings &s)
{
    QMutexLocker lock(&g_mutex);
    current() = s;
}

} // namespace config
