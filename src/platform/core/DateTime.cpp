#include "DateTime.h"

#include <cmath>

namespace core {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsecPerDay = 86400000.0;
} // namespace

DateTime DateTime::fromQDateTime(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / kMsecPerDay;
    // Before the epoch the whole part counts backwards while the fraction still
    // counts forward from midnight: -1.25 is 29 December 1899, 06:00.
    return DateTime(days >= 0 ? days + fraction : days - fraction);
}

DateTime DateTime::fromDate(int year, int month, int day, int hour, int minute, int second,
                            int msec)
{
    return fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec)));
}

DateTime DateTime::now()
{
    return fromQDateTime(QDateTime::currentDateTime());
}

QDateTime DateTime::toQDateTime() const
{
    const double whole = std::trunc(m_days);
    double fraction = std::fabs(m_days - whole);
    auto msec = static_cast<qint64>(std::llround(fraction * kMsecPerDay));
    qint64 dayShift = 0;
    if (msec >= static_cast<qint64>(kMsecPerDay)) {
        msec -= static_cast<qint64>(kMsecPerDay);
        dayShift = 1;
    }
    const QDate date = kEpoch.addDays(static_cast<qint64>(whole) + dayShift);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msec)));
}

QDate DateTime::date() const
{
    return toQDateTime().date();
}

DateTime DateTime::wholeDay() const
{
    return DateTime(std::trunc(m_days));
}

} // namespace core
