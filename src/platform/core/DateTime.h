#pragma once

#include <QDateTime>

namespace core {

// A point in time as the plant's database and the module count it: days since
// 30 December 1899, the fraction being the time of day. Kept as a plain double
// so that date arithmetic (date + n days) is ordinary addition.
class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_days(days) {}

    static DateTime fromQDateTime(const QDateTime &value);
    static DateTime fromDate(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0, int msec = 0);
    static DateTime now();

    constexpr double days() const { return m_days; }
    QDateTime toQDateTime() const;
    QDate date() const;
    // Midnight of the same day.
    DateTime wholeDay() const;

    friend constexpr bool operator==(DateTime a, DateTime b) { return a.m_days == b.m_days; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.m_days <=> b.m_days; }

private:
    double m_days = 0.0;
};

} // namespace core
