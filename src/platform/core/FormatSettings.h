#pragma once

#include <QChar>
#include <QString>

namespace core {

class DateTime;

// How the module turns numbers and dates into text and back. One instance is
// the module's (see moduleFormat()); it is set once at start-up from the
// installation settings and read from every thread afterwards.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    // Delphi-style patterns: d, dd, m, mm, yy, yyyy; h, hh, n, nn, s, ss.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    QString formatFloat(double value) const;
    // Accepts the module's decimal separator (and '.' when that is not the
    // thousand separator); false when the text is not a number.
    bool parseFloat(const QString &text, double &out) const;
    QString formatDate(const DateTime &value) const;
    // Date alone when the time is midnight, date and time otherwise.
    QString formatDateTime(const DateTime &value) const;
    bool parseDateTime(const QString &text, DateTime &out) const;
};

// The module-wide settings. Not synchronised: change them only before workers
// start.
FormatSettings &moduleFormat();

// Formats with a Delphi-style date/time pattern (d, m, y, h, n, s, z).
QString formatDelphiDateTime(const QString &pattern, const DateTime &value);

} // namespace core
