#include "FormatSettings.h"

#include "DateTime.h"

#include <QRegularExpression>

#include <cmath>

namespace core {

FormatSettings &moduleFormat()
{
    static FormatSettings settings;
    return settings;
}

QString FormatSettings::formatFloat(double value) const
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    // Shortest text that reads back to the same double, as the module's own
    // float-to-text does.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'f', 15);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

bool FormatSettings::parseFloat(const QString &text, double &out) const
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (decimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')) && thousandSeparator == QLatin1Char('.')
            && t.contains(decimalSeparator))
            return false;
        t.replace(decimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

QString formatDelphiDateTime(const QString &pattern, const DateTime &value)
{
    const QDateTime dt = value.toQDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    const QString p = pattern;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p.at(i).toLower();
        qsizetype run = 1;
        while (i + run < p.size() && p.at(i + run).toLower() == c)
            ++run;
        auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        case 'd':
            out += run >= 2 ? two(d.day()) : QString::number(d.day());
            break;
        case 'm':
            out += run >= 2 ? two(d.month()) : QString::number(d.month());
            break;
        case 'y':
            out += run >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'))
                            : two(d.year() % 100);
            break;
        case 'h':
            out += run >= 2 ? two(t.hour()) : QString::number(t.hour());
            break;
        case 'n':
            out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
            break;
        case 's':
            out += run >= 2 ? two(t.second()) : QString::number(t.second());
            break;
        case 'z':
            out += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
            break;
        default:
            out += p.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString FormatSettings::formatDate(const DateTime &value) const
{
    return formatDelphiDateTime(shortDateFormat, value);
}

QString FormatSettings::formatDateTime(const DateTime &value) const
{
    if (value.wholeDay() == value)
        return formatDate(value);
    return formatDate(value) + QLatin1Char(' ') + formatDelphiDateTime(longTimeFormat, value);
}

bool FormatSettings::parseDateTime(const QString &text, DateTime &out) const
{
    // Order of day, month and year follows the short date pattern.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})\D(\d{1,2})\D(\d{1,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString fmt = shortDateFormat.toLower();
    int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    int day = a, month = b, year = c;
    const auto yi = fmt.indexOf(QLatin1Char('y')), di = fmt.indexOf(QLatin1Char('d')),
               mi = fmt.indexOf(QLatin1Char('m'));
    if (yi < di && yi < mi) {
        year = a;
        if (mi < di) { month = b; day = c; } else { day = b; month = c; }
    } else if (mi < di) {
        month = a;
        day = b;
    }
    if (year < 100)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!time.isValid())
        return false;
    out = DateTime::fromQDateTime(QDateTime(date, time));
    return true;
}

} // namespace core
