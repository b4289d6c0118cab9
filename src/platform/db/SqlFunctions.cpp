/*
 * Gives a SQLite connection the functions that Oracle SQL expects, so that statements using NVL,
 * TO_CHAR, DECODE or ADD_MONTHS can run on it. installOracleFunctions registers the rows of one
 * table, with the Engine as user data; SQLite then calls a callback through guarded(), which turns
 * a C++ exception into an SQL error. Callbacks read their arguments with textArg, numberArg or the
 * raw SQLite calls, and hand text back through setSqlResult, which turns empty text into NULL.
 * Dates travel as plain day numbers with the time as the fraction, so a callback can't tell a date
 * from a number by its SQLite type. Session settings, sequences, package variables and binds live
 * in the Engine, and so the Engine must be usable for as long as the connection runs statements.
 */
#include "SqlFunctions.h"

#include "Engine.h"
#include "Error.h"
#include "SqliteValues.h"

#include <QDateTime>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace db {

// Maps a SQLite value to a Variant by its storage class. A date comes back as a double here, since
// SQLite holds it as a plain number.
core::Variant sqlValueToVariant(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(value);
        // Values that fit 32 bits keep the narrower Integer type and others become Int64:
        // 2147483647 is Integer, 2147483648 is Int64.
        const bool fits = v >= INT32_MIN && v <= INT32_MAX;
        return core::Variant::fromInt(v, fits ? core::VarType::Integer : core::VarType::Int64);
    }
    case SQLITE_FLOAT:
        return core::Variant::fromDouble(sqlite3_value_double(value));
    case SQLITE_TEXT:
        if (sqlite3_value_bytes(value) == 0)
            return {}; // Oracle has no empty text
        return core::Variant::fromString(QString::fromUtf8(
            reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value)));
    case SQLITE_BLOB:
        // This QByteArray constructor copies the bytes, which is needed because SQLite's buffer
        // may go away once the callback returns.
        return core::Variant::fromBlob(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)),
                                            sqlite3_value_bytes(value)));
    default:
        return {};
    }
}

// The reverse of sqlValueToVariant, and the place where the empty-text-is-NULL rule is applied to
// results. Callbacks that return text go through here by way of resultText, so they need no check
// of their own for an empty string.
void setSqlResult(sqlite3_context *c, const core::Variant &v)
{
    switch (v.type()) {
    case core::VarType::Null:
        sqlite3_result_null(c);
        return;
    case core::VarType::Blob: {
        const QByteArray b = v.toBlob();
        // SQLITE_TRANSIENT makes SQLite take its own copy at once. The byte array is a local that
        // is destroyed on return, so a static or borrowed pointer would dangle; the text branch
        // below relies on the same flag.
        sqlite3_result_blob64(c, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case core::VarType::String:
    case core::VarType::UString:
    case core::VarType::OleStr: {
        const QByteArray u = v.toString().toUtf8();
        if (u.isEmpty())
            sqlite3_result_null(c); // Oracle has no empty text
        else
            sqlite3_result_text64(c, u.constData(), static_cast<sqlite3_uint64>(u.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    // SQLite has no boolean storage class, so true and false become 1 and 0.
    case core::VarType::Boolean:
        sqlite3_result_int(c, v.toBool() ? 1 : 0);
        return;
    case core::VarType::Byte:
    case core::VarType::SmallInt:
    case core::VarType::Integer:
    case core::VarType::Int64:
        sqlite3_result_int64(c, v.toInt64());
        return;
    // The types not listed above become a real number. DateTime takes this path too, which is how
    // a date turns into its day number.
    default:
        sqlite3_result_double(c, v.toDouble());
        return;
    }
}

namespace {

// The pointer is the one given to sqlite3_create_function_v2 in installOracleFunctions, so the
// cast holds just for functions registered there with an Engine.
Engine *engineOf(sqlite3_context *c)
{
    return static_cast<Engine *>(sqlite3_user_data(c));
}

// Sets the SQL error but does not leave the callback, so the caller must return right after it or
// a later result call would replace the error. SQLite copies the message, so the local buffer may
// die here.
void fail(sqlite3_context *c, const QString &message)
{
    const QByteArray m = message.toUtf8();
    sqlite3_result_error(c, m.constData(), static_cast<int>(m.size()));
}

// Reads the value as SQLite's own UTF-8 text. A NULL gives an empty string, and a number is
// written SQLite's way, with a point; textArg is the one that follows the session's decimal
// character.
QString text(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// Goes through setSqlResult rather than calling SQLite directly so that an empty string becomes
// NULL.
void resultText(sqlite3_context *c, const QString &s)
{
    setSqlResult(c, core::Variant::fromString(s));
}

// Takes the decimal character from either a full setting or the bare pair.
// NLS_NUMERIC_CHARACTERS=',.' loses its name and quotes, leaving ,. and so the decimal is a comma.
// With nothing left, the point is used.
QChar nlsDecimal(const QString &nls)
{
    // NLS_NUMERIC_CHARACTERS='dg'
    const qsizetype eq = nls.indexOf(QLatin1Char('='));
    QString v = eq >= 0 ? nls.mid(eq + 1).trimmed() : nls.trimmed();
    v.remove(QLatin1Char('\''));
    v.remove(QLatin1Char('"'));
    return v.size() >= 1 ? v.at(0) : QLatin1Char('.');
}

// The same parsing as nlsDecimal, but it takes the second character, so a setting with one
// character alone falls back to a comma.
QChar nlsGroup(const QString &nls)
{
    const qsizetype eq = nls.indexOf(QLatin1Char('='));
    QString v = eq >= 0 ? nls.mid(eq + 1).trimmed() : nls.trimmed();
    v.remove(QLatin1Char('\''));
    v.remove(QLatin1Char('"'));
    return v.size() >= 2 ? v.at(1) : QLatin1Char(',');
}

// A session that has not set the characters gets the pair with a point for decimals and a comma
// for groups.
QString sessionNls(Engine *e)
{
    const core::Variant v = e->sessionValue(QStringLiteral("NLS_NUMERIC_CHARACTERS"));
    return v.isNull() ? QStringLiteral(".,") : v.toString();
}

// A numeric argument; text is converted with the session's decimal character.
bool numberArg(sqlite3_value *v, Engine *e, double &out)
{
    // Returns false for text that isn't a number, and also for NULL and blobs; the callbacks test
    // for NULL first so that it gives NULL instead of an error.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        QString t = text(v).trimmed();
        const QChar dec = nlsDecimal(sessionNls(e));
        if (dec != QLatin1Char('.'))
            t.replace(dec, QLatin1Char('.'));
        bool ok = false;
        out = t.toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Tells a date mask from a number mask, because the value itself may be a bare number in both
// cases. A 9 or 0 settles it as numeric, which has to be tested first: 999MI would otherwise match
// the minutes element MI. HH24 passes, as 2 and 4 are not number-mask digits.
bool isDateMask(const QString &mask)
{
    const QString m = mask.toUpper();
    if (m.contains(QLatin1Char('9')) || m.contains(QLatin1Char('0')))
        return false;
    static const char *const dateParts[] = {"DD", "MM", "YY", "HH", "MI", "SS", "RR", "MON", "DY", "DAY"};
    for (const char *p : dateParts)
        if (m.contains(QLatin1String(p)))
            return true;
    return false;
}

const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                               "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const kDays[] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};

// Walks the mask from left to right, appending the date part for each element and copying
// punctuation as it is. Elements are matched on the upper-case copy while literals are taken from
// the mask as written. The tests are ordered so that a longer element comes before its own prefix:
// YYYY before YY, MONTH before MON, DDD before DD, and D after DAY and DY.
QString dateToChar(const core::DateTime &value, const QString &mask)
{
    const QDateTime dt = value.toQDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    bool fm = false;
    const QString m = mask;
    const QString mu = mask.toUpper();
    // Pads with zeros to the width unless FM is in force: day 5 gives 05, or 5 under FM. The
    // lambda reads fm by reference, so a toggle in mid-mask affects the elements that follow it.
    auto num = [&](int v, int width) {
        return fm ? QString::number(v) : QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
    };
    auto cased = [](const QString &word, const QString &as) {
        if (as.size() > 1 && as.at(1).isLower())
            return word.left(1) + word.mid(1).toLower();
        if (as.at(0).isLower())
            return word.toLower();
        return word;
    };
    for (qsizetype i = 0; i < m.size();) {
        auto starts = [&](const char *p) { return mu.mid(i).startsWith(QLatin1String(p)); };
        // Text in double quotes is copied without its quotes and is not searched for elements,
        // which lets a mask hold letters that would otherwise be refused. A missing closing quote
        // is an error.
        if (m.at(i) == QLatin1Char('"')) {
            const qsizetype end = m.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0)
                throw Error(QStringLiteral("date format not recognized"));
            out += m.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (starts("FM")) {
            // FM is a toggle, so a second one turns the padding back on for the rest of the mask.
            fm = !fm;
            i += 2;
        } else if (starts("YYYY") || starts("RRRR")) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (starts("YY") || starts("RR")) {
            out += QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0'));
            i += 2;
        } else if (starts("MONTH")) {
            QString name = cased(QLatin1String(kMonths[d.month() - 1]), m.mid(i, 2));
            // Without FM, names are padded with blanks to nine characters, the length of SEPTEMBER
            // and WEDNESDAY, so that columns line up.
            out += fm ? name : name.leftJustified(9);
            i += 5;
        } else if (starts("MON")) {
            out += cased(QLatin1String(kMonths[d.month() - 1]).left(3), m.mid(i, 2));
            i += 3;
        } else if (starts("MM")) {
            out += num(d.month(), 2);
            i += 2;
        } else if (starts("MI")) {
            out += num(t.minute(), 2);
            i += 2;
        } else if (starts("DDD")) {
            out += num(d.dayOfYear(), 3);
            i += 3;
        } else if (starts("DD")) {
            out += num(d.day(), 2);
            i += 2;
        } else if (starts("DAY")) {
            QString name = cased(QLatin1String(kDays[d.dayOfWeek() - 1]), m.mid(i, 2));
            out += fm ? name : name.leftJustified(9);
            i += 3;
        } else if (starts("DY")) {
            out += cased(QLatin1String(kDays[d.dayOfWeek() - 1]).left(3), m.mid(i, 2));
            i += 2;
        } else if (starts("D")) {
            // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday's 7 into 0 before 1 is
            // added, and Monday becomes 2.
            out += QString::number(d.dayOfWeek() % 7 + 1); // Sunday is 1
            i += 1;
        } else if (starts("HH24")) {
            out += num(t.hour(), 2);
            i += 4;
        } else if (starts("HH12") || starts("HH")) {
            // The 12-hour clock has no hour 0: both 0 and 12 print as 12, and 13 prints as 01.
            const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
            out += num(h, 2);
            i += starts("HH12") ? 4 : 2;
        } else if (starts("SS")) {
            out += num(t.second(), 2);
            i += 2;
        } else if (starts("AM") || starts("PM")) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 2;
        } else if (starts("Q")) {
            // Integer division puts three months in a quarter: May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((d.month() - 1) / 3 + 1);
            i += 1;
        } else if (m.at(i).isLetter()) {
            // A letter that starts no known element is an error rather than literal text, so a
            // misspelled mask fails instead of printing itself.
            throw Error(QStringLiteral("date format not recognized: %1").arg(mask));
        } else {
            out += m.at(i);
            ++i;
        }
    }
    return out;
}

// Oracle's text for a number without a format: shortest form, no trailing
// zeros, no leading zero before the decimal character.
QString numberText(double x, QChar decimal)
{
    // Fifteen significant digits hide binary rounding noise, so that 0.1 + 0.2 prints as .3.
    QString s = QString::number(x, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Very large or small values come out in exponent form, which is rewritten in fixed form.
        // The zeros are cut before the point is, so the point protects those of the whole part:
        // 1e15 becomes 1000000000000000 and keeps its zeros.
        s = QString::number(x, 'f', 10);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // The leading zero goes but the sign stays: 0.5 becomes .5 and -0.5 becomes -.5. This must
    // come before the point is replaced by the session's character, as the tests look for a point.
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    s.replace(QLatin1Char('.'), decimal);
    return s;
}

// An argument where Oracle wants text: numbers turn into text the way the
// session writes them (its decimal character).
QString textArg(sqlite3_value *v, Engine *e)
{
    // Integers need no decimal character and so skip the session lookup. NULL yields an empty
    // string, which sqlConcat and sqlReplace count on; the other callbacks test for NULL
    // beforehand where it matters.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v), nlsDecimal(sessionNls(e)));
    case SQLITE_NULL:
        return {};
    default:
        return text(v);
    }
}

QString sessionDateFormat(Engine *e)
{
    const core::Variant v = e->sessionValue(QStringLiteral("NLS_DATE_FORMAT"));
    return v.isNull() ? QStringLiteral("DD/MM/YYYY") : v.toString();
}

} // namespace

// Formats a number or a date by an Oracle mask. The characters for D and G come from nlsParams,
// with a point and a comma when it is empty; the session is not consulted here, so the caller
// passes its setting in. Number masks are taken apart in stages: FM, sign, dollar, then the whole
// and fraction parts.
QString oracleToChar(const core::Variant &value, const QString &mask, const QString &nlsParams)
{
    const QChar dec = nlsDecimal(nlsParams.isEmpty() ? QStringLiteral(".,") : nlsParams);
    const QChar grp = nlsGroup(nlsParams.isEmpty() ? QStringLiteral(".,") : nlsParams);
    // The mask decides for values that arrive as plain numbers, since a date from SQLite has no
    // type of its own. It follows that a DateTime is formatted as a date even with a number mask,
    // which then fails in dateToChar or prints literally.
    if (value.type() == core::VarType::DateTime || (!mask.isEmpty() && isDateMask(mask)))
        return dateToChar(value.toDateTime(), mask.isEmpty() ? QStringLiteral("DD/MM/YYYY") : mask);

    const double x = value.toDouble();
    if (mask.isEmpty())
        return numberText(x, dec);

    QString m = mask.toUpper();
    bool fm = false;
    // The markers are stripped from the outside in, so FM has to come off before the sign and the
    // sign before the dollar: FMS$999 leaves 999. What remains may hold just digits, separators
    // and a decimal mark.
    if (m.startsWith(QLatin1String("FM"))) {
        fm = true;
        m.remove(0, 2);
    }
    bool leadingSign = false, trailingSign = false, trailingMinus = false, dollar = false;
    if (m.startsWith(QLatin1Char('S'))) {
        leadingSign = true;
        m.remove(0, 1);
    } else if (m.endsWith(QLatin1Char('S'))) {
        trailingSign = true;
        m.chop(1);
    } else if (m.endsWith(QLatin1String("MI"))) {
        trailingMinus = true;
        m.chop(2);
    }
    if (m.startsWith(QLatin1Char('$'))) {
        dollar = true;
        m.remove(0, 1);
    }
    for (QChar c : m)
        if (!QStringLiteral("90,.GD").contains(c))
            throw Error(QStringLiteral("invalid number format model: %1").arg(mask));
    // A point is looked for first, then D. The choice matters later: the point is printed as it
    // is, while D prints the session's decimal character.
    const qsizetype decPos = [&] {
        const qsizetype a = m.indexOf(QLatin1Char('.'));
        return a >= 0 ? a : m.indexOf(QLatin1Char('D'));
    }();
    const QString intMask = decPos >= 0 ? m.left(decPos) : m;
    const QString fracMask = decPos >= 0 ? m.mid(decPos + 1) : QString();
    const int fracDigits = static_cast<int>(fracMask.size());
    int intSlots = 0;
    for (QChar c : intMask)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            ++intSlots;

    // Scaling by the number of fraction digits and rounding once lets a carry reach the whole
    // part: 9.996 with 99.99 gives 1000, so 10 and 00. The sign is dropped here, and a value that
    // rounds to 0 gets no minus later.
    const double scaled = std::round(std::fabs(x) * std::pow(10.0, fracDigits));
    QString digits = QString::number(scaled, 'f', 0);
    // Padding guarantees at least one whole digit before the split: 0.05 with two decimals scales
    // to 5, becomes 005 and splits into 0 and 05.
    while (digits.size() < fracDigits + 1)
        digits.prepend(QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - fracDigits);
    const QString fracPart = digits.right(fracDigits);
    // A lone zero before a fraction is removed so that the mask decides whether it shows: 0.5
    // prints as .50 with 9.99 and as 0.50 with 0.99. Without a fraction the zero is kept, as the
    // number would otherwise vanish.
    if (intDigits == QLatin1String("0") && (fracDigits > 0 || intSlots == 0))
        intDigits.clear();
    if (intDigits.isEmpty() && fracDigits == 0)
        intDigits = QStringLiteral("0");
    if (intDigits.size() > intSlots) {
        // A number that needs more whole digits than the mask has fails visibly instead of losing
        // digits: 1234 with 999 gives ####, the mask's length plus one for the sign.
        return QString(mask.size() + 1, QLatin1Char('#'));
    }
    // From the first 0 of the mask rightwards, missing digits print as zeros; to its left they
    // print as blanks. With 9099 the number 5 becomes a blank and then 005.
    const qsizetype firstZero = intMask.indexOf(QLatin1Char('0'));
    QString intOut;
    qsizetype di = intDigits.size() - 1;
    // Fills the mask from its right end, so that the units digit meets the last slot; di runs
    // below zero once the digits are used up.
    for (qsizetype k = intMask.size() - 1; k >= 0; --k) {
        const QChar c = intMask.at(k);
        const bool zeroFill = firstZero >= 0 && k >= firstZero;
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (di >= 0)
                intOut.prepend(intDigits.at(di--));
            else
                intOut.prepend(zeroFill ? QLatin1Char('0') : QLatin1Char(' '));
        } else { // group separator
            // A separator shows just when a digit or a filling zero stands to its left. 12 with
            // 9,999 has a blank there instead of a stray comma, and the width stays the same.
            const bool anyLeft = di >= 0 || zeroFill;
            intOut.prepend(anyLeft ? (c == QLatin1Char('G') ? grp : QLatin1Char(',')) : QLatin1Char(' '));
        }
    }
    QString fracOut = fracPart;
    if (fm) {
        // FM drops trailing zeros of 9 positions; 0 positions keep theirs.
        const qsizetype lastZeroSlot = fracMask.lastIndexOf(QLatin1Char('0'));
        // With no 0 in the fraction mask lastZeroSlot is -1 and the zeros may go down to nothing;
        // with 0.909 it is 1, so two decimals stay even when they are zeros.
        while (fracOut.size() > lastZeroSlot + 1 && fracOut.endsWith(QLatin1Char('0')))
            fracOut.chop(1);
    }
    QString body = intOut;
    if (decPos >= 0) {
        body += (m.at(decPos) == QLatin1Char('D') ? dec : QLatin1Char('.'));
        body += fracOut;
    }
    // The sign goes right before the first printed character.
    const bool negative = x < 0 && scaled != 0;
    // Finds where the leading blanks end so that the sign and dollar touch the number. If the body
    // is blank throughout, the result is its full length and the pieces are appended at the end.
    const qsizetype firstChar = [&] {
        for (qsizetype k = 0; k < body.size(); ++k)
            if (body.at(k) != QLatin1Char(' '))
                return k;
        return body.size();
    }();
    QString prefix = dollar ? QStringLiteral("$") : QString();
    QString result;
    if (leadingSign)
        result = body.left(firstChar) + (negative ? QLatin1Char('-') : QLatin1Char('+')) + prefix
            + body.mid(firstChar);
    else if (trailingSign)
        result = body.left(firstChar) + prefix + body.mid(firstChar)
            + (negative ? QLatin1Char('-') : QLatin1Char('+'));
    else if (trailingMinus)
        result = body.left(firstChar) + prefix + body.mid(firstChar)
            + (negative ? QLatin1Char('-') : QLatin1Char(' '));
    else
        result = QLatin1Char(' ') + body.left(firstChar) + (negative ? QStringLiteral("-") : QString())
            + prefix + body.mid(firstChar);
    // The plain form starts with a blank reserved for the sign. A minus takes up that place, so
    // one blank is removed to keep both signs equally wide: with 999, the numbers 5 and -5 each
    // give four characters.
    if (!leadingSign && !trailingSign && !trailingMinus && negative)
        result.remove(0, 1);
    if (fm)
        result = result.trimmed();
    return result;
}

namespace {

// Reads text by a date mask and returns false when the text doesn't fit; a mask element it doesn't
// know throws instead. Months are read as numbers, so MON and MONTH are among the refused
// elements. si moves through the text and i through the mask, each at its own pace.
bool parseDateWithMask(const QString &textIn, const QString &maskIn, core::DateTime &out)
{
    const QString s = textIn.trimmed();
    const QString m = maskIn.toUpper();
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    bool pm = false, hasAmPm = false;
    qsizetype si = 0;
    // Takes up to maxLen digits and fails if there are none, leaving the target as it was. Fewer
    // digits are accepted, so 5/3/2024 fits DD/MM/YYYY.
    auto readNum = [&](int maxLen, int &target) {
        qsizetype start = si;
        while (si < s.size() && si - start < maxLen && s.at(si).isDigit())
            ++si;
        if (si == start)
            return false;
        target = s.mid(start, si - start).toInt();
        return true;
    };
    for (qsizetype i = 0; i < m.size();) {
        auto starts = [&](const char *p) { return m.mid(i).startsWith(QLatin1String(p)); };
        bool ok = true;
        if (starts("FM")) {
            i += 2;
            continue;
        }
        if (starts("YYYY") || starts("RRRR")) {
            ok = readNum(4, year);
            i += 4;
        } else if (starts("YY") || starts("RR")) {
            ok = readNum(2, year);
            // Two-digit years below 50 fall in the 2000s and the others in the 1900s: 49 is 2049
            // and 50 is 1950.
            year += year < 50 ? 2000 : 1900;
            i += 2;
        } else if (starts("MM")) {
            ok = readNum(2, month);
            i += 2;
        } else if (starts("MI")) {
            ok = readNum(2, minute);
            i += 2;
        } else if (starts("DD")) {
            ok = readNum(2, day);
            i += 2;
        } else if (starts("HH24")) {
            ok = readNum(2, hour);
            i += 4;
        } else if (starts("HH12") || starts("HH")) {
            ok = readNum(2, hour);
            i += starts("HH12") ? 4 : 2;
        } else if (starts("SS")) {
            ok = readNum(2, second);
            i += 2;
        } else if (starts("AM") || starts("PM")) {
            hasAmPm = true;
            pm = s.mid(si, 2).toUpper() == QLatin1String("PM");
            si += 2;
            i += 2;
        } else if (m.at(i).isLetter()) {
            throw Error(QStringLiteral("date format not recognized: %1").arg(maskIn));
        } else {
            // A separator in the mask accepts any one character that is neither letter nor digit,
            // or none at all. Both 05-03-2024 and 05032024 therefore fit DD/MM/YYYY.
            if (si < s.size() && !s.at(si).isLetterOrNumber())
                ++si;
            ++i;
        }
        if (!ok) {
            // Running out of text is accepted, which lets 05/03/2024 fit a mask that goes on with
            // HH24:MI:SS and leaves the time at midnight. A failure with text still left is a real
            // mismatch.
            if (si >= s.size())
                break; // missing trailing elements default
            return false;
        }
    }
    // Text left over after the mask has ended means a mismatch, so trailing characters aren't
    // silently dropped.
    if (si < s.size())
        return false;
    // Moves the 12-hour clock to 24 hours after the loop, because AM or PM may stand before or
    // after the hour in the mask: 3 PM is 15, 12 PM stays 12 and 12 AM is 0.
    if (hasAmPm && pm && hour < 12)
        hour += 12;
    if (hasAmPm && !pm && hour == 12)
        hour = 0;
    const QDate d(year, month, day);
    const QTime t(hour, minute, second);
    // Digits that fit the mask can still name no real day or time, such as 31/02 or hour 25.
    if (!d.isValid() || !t.isValid())
        return false;
    out = core::DateTime::fromQDateTime(QDateTime(d, t));
    return true;
}

// Shared by LPAD and RPAD. The length is that of the whole result, not of the padding, so text
// that is already long enough is cut to its first n characters on either side.
void padFn(sqlite3_context *c, int argc, sqlite3_value **argv, bool right)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = textArg(argv[0], engineOf(c));
    const qsizetype n = static_cast<qsizetype>(sqlite3_value_double(argv[1]));
    const QString pad = argc > 2 ? textArg(argv[2], engineOf(c)) : QStringLiteral(" ");
    // An empty pad must stop here, since the fill loop below would never grow and so never end.
    if (n <= 0 || pad.isEmpty()) {
        sqlite3_result_null(c);
        return;
    }
    if (s.size() >= n) {
        resultText(c, s.left(n));
        return;
    }
    // The pad is repeated until it is long enough and then cut: RPAD('ab', 5, 'xy') builds xyxy,
    // keeps xyx and returns abxyx.
    QString fill;
    while (fill.size() < n - s.size())
        fill += pad;
    fill.truncate(n - s.size());
    resultText(c, right ? s + fill : fill + s);
}

// Shared by GREATEST and LEAST. A NULL among the arguments makes the result NULL. The first
// argument sets how the others are compared, as text or as numbers, and equal values keep the
// earlier one because the comparison is strict.
void extremeFn(sqlite3_context *c, int argc, sqlite3_value **argv, bool greatest)
{
    // These names are registered for any number of arguments, so SQLite lets a call with none
    // through and argv[0] would not exist.
    if (argc < 1) {
        fail(c, QStringLiteral("not enough arguments"));
        return;
    }
    int best = 0;
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            sqlite3_result_null(c);
            return;
        }
        if (i == 0)
            continue;
        const bool numeric = sqlite3_value_type(argv[0]) != SQLITE_TEXT;
        const int cmp = numeric ? (sqlite3_value_double(argv[i]) > sqlite3_value_double(argv[best])
                                       ? 1
                                       : (sqlite3_value_double(argv[i]) < sqlite3_value_double(argv[best]) ? -1 : 0))
                                : text(argv[i]).compare(text(argv[best]));
        if ((greatest && cmp > 0) || (!greatest && cmp < 0))
            best = i;
    }
    // Oracle returns the type of the first argument.
    const bool textFirst = sqlite3_value_type(argv[0]) == SQLITE_TEXT;
    const bool textBest = sqlite3_value_type(argv[best]) == SQLITE_TEXT;
    if (textFirst && !textBest)
        resultText(c, textArg(argv[best], engineOf(c)));
    else if (!textFirst && textBest)
        sqlite3_result_double(c, sqlite3_value_double(argv[best]));
    else
        sqlite3_result_value(c, argv[best]);
}

// The second argument is a set of characters and not a prefix: LTRIM('xyxab', 'xy') gives ab. Text
// made up wholly of such characters ends up empty and so becomes NULL.
void trimSide(sqlite3_context *c, int argc, sqlite3_value **argv, bool left)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = textArg(argv[0], engineOf(c));
    const QString set = argc > 1 ? textArg(argv[1], engineOf(c)) : QStringLiteral(" ");
    qsizetype a = 0, b = s.size();
    if (left)
        while (a < b && set.contains(s.at(a)))
            ++a;
    else
        while (b > a && set.contains(s.at(b - 1)))
            --b;
    resultText(c, s.mid(a, b - a));
}

// Oracle's ADD_MONTHS: the last day of a month gives the last day of the
// result's month; a day the result's month lacks gives its last day.
core::DateTime addMonths(core::DateTime value, int months)
{
    const QDateTime dt = value.toQDateTime();
    const QDate d = dt.date();
    // Shifting the first of the month avoids any adjustment of the day by Qt, so the day can be
    // chosen afterwards. 30 April plus one month gives 31 May, and 30 January 2024 plus one gives
    // 29 February. The time of day is carried over.
    const QDate first = QDate(d.year(), d.month(), 1).addMonths(months);
    const int day = d.day() == d.daysInMonth() ? first.daysInMonth() : std::min(d.day(), first.daysInMonth());
    return core::DateTime::fromQDateTime(QDateTime(QDate(first.year(), first.month(), day), dt.time()));
}

// Whole months come from the year and month numbers, then the day difference is added as a
// fraction. The result is negative when the first date is the earlier one.
double monthsBetween(core::DateTime later, core::DateTime earlier)
{
    const QDateTime a = later.toQDateTime(), b = earlier.toQDateTime();
    const QDate da = a.date(), db = b.date();
    const double months = (da.year() - db.year()) * 12.0 + (da.month() - db.month());
    // Equal days, or two month ends such as 31 March and 29 February 2024, count as whole months,
    // and the time of day is then ignored.
    const bool lastDays = da.day() == da.daysInMonth() && db.day() == db.daysInMonth();
    if (da.day() == db.day() || lastDays)
        return months;
    // The rest counts in 31-day months, time of day included.
    const double ta = a.time().msecsSinceStartOfDay() / 86400000.0;
    const double tb = b.time().msecsSinceStartOfDay() / 86400000.0;
    // For 10 March and 1 January, both at midnight, this is 2 + 9 / 31, about 2.29.
    return months + ((da.day() + ta) - (db.day() + tb)) / 31.0;
}

// Day of the week (1 Monday … 7 Sunday) named in English or Portuguese, by
// its abbreviation or any longer form of it; 0 when none.
int weekdayNamed(const QString &name)
{
    QString n = name.trimmed().toUpper();
    n.replace(QChar(0x00C1), QLatin1Char('A')); // Á of SÁBADO
    static const char *const english[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    static const char *const portuguese[] = {"SEG", "TER", "QUA", "QUI", "SEX", "SAB", "DOM"};
    // Comparing just the start of the name accepts both SEG and SEGUNDA-FEIRA. The numbers match
    // QDate::dayOfWeek, which sqlNextDay relies on.
    for (int d = 0; d < 7; ++d)
        if (n.startsWith(QLatin1String(english[d])) || n.startsWith(QLatin1String(portuguese[d])))
            return d + 1;
    return 0;
}

// CHR: codes up to 255 are the plant server's single-byte character set
// (WE8MSWIN1252); larger ones the bytes of a UTF-8 character.
bool characterOf(qint64 code, QString &out)
{
    static const char16_t cp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code < 0)
        return false;
    // In these ranges the single-byte set and Unicode share the same codes, so no table is needed.
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        out = QString(QChar(static_cast<char16_t>(code)));
        return true;
    }
    if (code < 0xA0) {
        // Entry 0 of the table stands for code 0x80 and the last one for 0x9F. A zero entry marks
        // a code with no character, which the caller reports as an error.
        const char16_t u = cp1252[code - 0x80];
        out = u ? QString(QChar(u)) : QString();
        return u != 0;
    }
    QByteArray bytes;
    // The lowest byte is taken first and each next one goes in front, which restores the order of
    // the bytes: 50089 is 0xC3A9 and gives C3 A9, the character é.
    for (qint64 v = code; v > 0; v >>= 8)
        bytes.prepend(static_cast<char>(v & 0xFF));
    out = QString::fromUtf8(bytes);
    // Two units are allowed because QString stores characters beyond the basic plane as a pair.
    // Encoding the text again and comparing rejects bytes that did not decode exactly.
    return out.size() >= 1 && out.size() <= 2 && !out.contains(QChar::ReplacementCharacter)
        && out.toUtf8() == bytes;
}

// Oracle's INSTR: position counts from the end when negative and the search
// then runs backwards; occurrences may overlap.
qsizetype instr(const QString &s, const QString &sub, qsizetype position, qsizetype occurrence)
{
    if (position == 0 || sub.isEmpty())
        return 0;
    if (position > 0) {
        qsizetype from = position - 1;
        for (qsizetype k = 1;; ++k) {
            const qsizetype at = s.indexOf(sub, from);
            if (at < 0)
                return 0;
            if (k == occurrence)
                return at + 1;
            // Moving on by one character instead of the length of the match is what lets matches
            // overlap: in banana the second ana is found at 4, after the one at 2.
            from = at + 1;
        }
    }
    // Position -1 is the last character, so the search starts at size - 1. A position before the
    // start of the text makes this negative, and the loop is skipped.
    qsizetype from = s.size() + position;
    for (qsizetype k = 1; from >= 0; ++k) {
        const qsizetype at = s.lastIndexOf(sub, from);
        if (at < 0)
            return 0;
        if (k == occurrence)
            return at + 1;
        // After a match at index 0 this becomes -1 and the loop condition ends the search. It must
        // not reach lastIndexOf, where a negative start counts from the end and would search the
        // text again.
        from = at - 1;
    }
    return 0;
}

// How many rows a set of ROWNUM conditions lets through; -1 for all. ROWNUM
// counts the rows that passed, so the first row that fails stops the count
// for good.
qint64 rownumLimit(int argc, sqlite3_value **argv)
{
    qint64 limit = -1;
    for (int i = 0; i + 1 < argc; i += 2) {
        qint64 n = 0;
        if (!isNull(argv[i])) {
            // Far beyond any table's row count; keeps the casts below defined.
            const double raw = sqlite3_value_double(argv[i]);
            const double c = std::isnan(raw) ? 0 : std::clamp(raw, -1e15, 1e15);
            const QString op = text(argv[i + 1]);
            // Rounding up before subtracting handles fractions: both < 5 and < 4.5 let four rows
            // through, whereas <= 4.5 rounds down to four.
            if (op == QLatin1String("<"))
                n = std::max<qint64>(0, static_cast<qint64>(std::ceil(c)) - 1);
            else if (op == QLatin1String("<="))
                n = std::max<qint64>(0, static_cast<qint64>(std::floor(c)));
            else if (op == QLatin1String("="))
                n = c == 1 ? 1 : 0;
            else if (op == QLatin1String(">"))
                n = c < 1 ? -1 : 0;
            else if (op == QLatin1String(">="))
                n = c <= 1 ? -1 : 0;
            else // <> and !=
                n = c == 1 ? 0 : (c >= 2 && c == std::floor(c) ? static_cast<qint64>(c) - 1 : -1);
        }
        if (n >= 0)
            limit = limit < 0 ? n : std::min(limit, n);
    }
    return limit;
}

// The equality that DECODE uses: two NULLs match, unlike with SQL's own =. A number and a text are
// compared as numbers, so 1 equals '1.0', and text that isn't a number simply doesn't match.
// Remaining pairs are compared as text, with case.
bool valuesEqual(sqlite3_value *a, sqlite3_value *b)
{
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an && bn;
    const int at = sqlite3_value_type(a), bt = sqlite3_value_type(b);
    const bool anum = at == SQLITE_INTEGER || at == SQLITE_FLOAT;
    const bool bnum = bt == SQLITE_INTEGER || bt == SQLITE_FLOAT;
    if (anum && bnum)
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    if (anum != bnum) {
        bool ok = false;
        const double other = text(anum ? b : a).trimmed().toDouble(&ok);
        return ok && other == sqlite3_value_double(anum ? a : b);
    }
    return text(a) == text(b);
}

// The callbacks behind the SQL names. They may throw: the table below
// registers each one inside guarded().

void sqlSysdate(sqlite3_context *c, int, sqlite3_value **)
{
    sqlite3_result_double(c, engineOf(c)->statementSysdate().days());
}

void sqlUser(sqlite3_context *c, int, sqlite3_value **)
{
    resultText(c, engineOf(c)->user());
}

void sqlNextval(sqlite3_context *c, int, sqlite3_value **argv)
{
    sqlite3_result_int64(c, engineOf(c)->nextValue(text(argv[0])));
}

void sqlCurrval(sqlite3_context *c, int, sqlite3_value **argv)
{
    sqlite3_result_int64(c, engineOf(c)->currentValue(text(argv[0])));
}

void sqlPackageVariable(sqlite3_context *c, int, sqlite3_value **argv)
{
    setSqlResult(c, engineOf(c)->packageVariable(text(argv[0])));
}

// The value goes through sqlValueToVariant, so empty text is stored as a null Variant. The call
// itself yields NULL, as SQL needs some result from a function.
void sqlSetPackageVariable(sqlite3_context *c, int, sqlite3_value **argv)
{
    engineOf(c)->setPackageVariable(text(argv[0]), sqlValueToVariant(argv[1]));
    sqlite3_result_null(c);
}

// Passing the SQLite value itself keeps its type, so an integer stays an integer and empty text
// isn't changed on the way.
void sqlNvl(sqlite3_context *c, int, sqlite3_value **argv)
{
    sqlite3_result_value(c, isNull(argv[0]) ? argv[1] : argv[0]);
}

void sqlNvl2(sqlite3_context *c, int, sqlite3_value **argv)
{
    sqlite3_result_value(c, isNull(argv[0]) ? argv[2] : argv[1]);
}

void sqlDecode(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (argc < 3) {
        fail(c, QStringLiteral("not enough arguments for function DECODE"));
        return;
    }
    int i = 1;
    // Pairs of search and result start at index 1. If one argument remains after them, it is the
    // default: with six arguments i stops at 5 and argv[5] is returned, with five it stops at 5 as
    // well and the result is NULL.
    for (; i + 1 < argc; i += 2) {
        if (valuesEqual(argv[0], argv[i])) {
            sqlite3_result_value(c, argv[i + 1]);
            return;
        }
    }
    if (i < argc)
        sqlite3_result_value(c, argv[i]);
    else
        sqlite3_result_null(c);
}

// Serves both numbers and dates. A text second argument means a date format, a number means
// decimal places. With one argument, cutting the fraction also strips the time from a date:
// 45000.75 gives 45000.
void sqlTrunc(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    double x = 0;
    if (!numberArg(argv[0], engineOf(c), x)) {
        fail(c, QStringLiteral("invalid number in TRUNC"));
        return;
    }
    if (argc == 1) {
        sqlite3_result_double(c, std::trunc(x));
        return;
    }
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const QString fmt = text(argv[1]).toUpper();
        const QDate d = core::DateTime(x).date();
        QDate r;
        if (fmt == QLatin1String("DD") || fmt == QLatin1String("DDD") || fmt == QLatin1String("J"))
            r = d;
        else if (fmt == QLatin1String("MM") || fmt == QLatin1String("MON") || fmt == QLatin1String("MONTH"))
            r = QDate(d.year(), d.month(), 1);
        else if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YY") || fmt == QLatin1String("YEAR")
                 || fmt == QLatin1String("Y"))
            r = QDate(d.year(), 1, 1);
        else {
            fail(c, QStringLiteral("TRUNC date format not supported: %1").arg(fmt));
            return;
        }
        sqlite3_result_double(c, core::DateTime::fromQDateTime(QDateTime(r, QTime(0, 0))).days());
        return;
    }
    // Negative places work to the left of the point: for -2 the factor is 0.01, so 123.456 becomes
    // 1.23, is cut to 1 and gives 100.
    const double p = std::pow(10.0, sqlite3_value_int(argv[1]));
    sqlite3_result_double(c, std::trunc(x * p) / p);
}

void sqlToChar(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    // Text without a mask is returned before numberArg sees it, since it need not be a number.
    if (argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        sqlite3_result_value(c, argv[0]);
        return;
    }
    if (argc > 1 && isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    double x = 0;
    if (!numberArg(argv[0], engineOf(c), x)) {
        fail(c, QStringLiteral("invalid number in TO_CHAR"));
        return;
    }
    const QString mask = argc > 1 ? text(argv[1]) : QString();
    // An explicit third argument replaces the session's characters for this call.
    const QString nls = argc > 2 ? text(argv[2]) : sessionNls(engineOf(c));
    resultText(c, oracleToChar(core::Variant::fromDouble(x), mask, nls));
}

void sqlToDate(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    // A value that isn't text is taken to be a day number already and passes through unchanged, so
    // TO_DATE may be applied to a date.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(c, argv[0]);
        return;
    }
    const QString mask = argc > 1 ? text(argv[1]) : QStringLiteral("DD/MM/YYYY HH24:MI:SS");
    core::DateTime out;
    if (!parseDateWithMask(text(argv[0]), mask, out)) {
        fail(c, QStringLiteral("date '%1' does not match format '%2'").arg(text(argv[0]), mask));
        return;
    }
    sqlite3_result_double(c, out.days());
}

void sqlToNumber(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    double x = 0;
    if (!numberArg(argv[0], engineOf(c), x)) {
        fail(c, QStringLiteral("invalid number: '%1'").arg(text(argv[0])));
        return;
    }
    sqlite3_result_double(c, x);
}

void sqlRpad(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    padFn(c, argc, argv, true);
}

void sqlLpad(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    padFn(c, argc, argv, false);
}

void sqlSubstr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(c);
        return;
    }
    const QString s = textArg(argv[0], engineOf(c));
    qsizetype pos = static_cast<qsizetype>(sqlite3_value_double(argv[1]));
    if (pos == 0)
        pos = 1; // Oracle reads position 0 as 1
    // Negative positions count from the end: SUBSTR('abcdef', -3, 2) starts at 6 - 3 + 1 = 4 and
    // gives de. One that reaches past the start stays below 1 and gives NULL.
    if (pos < 0)
        pos = s.size() + pos + 1;
    if (pos < 1 || pos > s.size()) {
        sqlite3_result_null(c);
        return;
    }
    // The full length is enough for the form without a length, as QString::mid stops at the end of
    // the text.
    qsizetype len = s.size();
    if (argc > 2) {
        len = static_cast<qsizetype>(sqlite3_value_double(argv[2]));
        if (len < 1) {
            sqlite3_result_null(c);
            return;
        }
    }
    resultText(c, s.mid(pos - 1, len));
}

// Uses Qt's Unicode case mapping, so accented letters change as well; SQLite's built-in function
// of this name handles ASCII letters alone.
void sqlUpper(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(c);
    else
        resultText(c, textArg(argv[0], engineOf(c)).toUpper());
}

void sqlLower(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(c);
    else
        resultText(c, textArg(argv[0], engineOf(c)).toLower());
}

void sqlTrim(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    // Oracle trims blanks only.
    const QString s = textArg(argv[0], engineOf(c));
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    resultText(c, s.mid(a, b - a));
}

void sqlMod(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    const double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
    // A zero divisor returns the dividend, where fmod would give NaN. The result has the sign of
    // the dividend: MOD(-7, 3) is -1.
    sqlite3_result_double(c, b == 0 ? a : std::fmod(a, b));
}

void sqlFloor(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(c);
    else
        sqlite3_result_double(c, std::floor(sqlite3_value_double(argv[0])));
}

void sqlCeil(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(c);
    else
        sqlite3_result_double(c, std::ceil(sqlite3_value_double(argv[0])));
}

void sqlGreatest(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    extremeFn(c, argc, argv, true);
}

void sqlLeast(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    extremeFn(c, argc, argv, false);
}

void sqlAddMonths(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    // A fraction of a month is cut off, towards zero: 1.9 counts as 1 and -1.9 as -1.
    const double months = std::trunc(sqlite3_value_double(argv[1]));
    sqlite3_result_double(c, addMonths(core::DateTime(sqlite3_value_double(argv[0])), static_cast<int>(months)).days());
}

void sqlMonthsBetween(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    sqlite3_result_double(c, monthsBetween(core::DateTime(sqlite3_value_double(argv[0])),
                                           core::DateTime(sqlite3_value_double(argv[1]))));
}

// Moves to the last day of the same month and keeps the time of day.
void sqlLastDay(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    const QDateTime dt = core::DateTime(sqlite3_value_double(argv[0])).toQDateTime();
    const QDate d = dt.date();
    sqlite3_result_double(
        c, core::DateTime::fromQDateTime(QDateTime(QDate(d.year(), d.month(), d.daysInMonth()), dt.time())).days());
}

void sqlNextDay(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    const int weekday = weekdayNamed(text(argv[1]));
    if (weekday == 0) {
        fail(c, QStringLiteral("not a valid day of the week: %1").arg(text(argv[1])));
        return;
    }
    const double day = sqlite3_value_double(argv[0]);
    const int today = core::DateTime(day).date().dayOfWeek();
    // Gives 1 to 7 days, so the result lies after the given date even when that date already has
    // the weekday: Monday to Monday is 7. From Friday to Monday it is (1 - 5 + 6) % 7 + 1 = 3.
    // Adding 6 keeps the left side of the remainder from going negative.
    const int ahead = (weekday - today + 6) % 7 + 1;
    sqlite3_result_double(c, day + ahead);
}

void sqlChr(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    QString ch;
    if (!characterOf(sqlite3_value_int64(argv[0]), ch)) {
        fail(c, QStringLiteral("invalid character code in CHR: %1").arg(sqlite3_value_int64(argv[0])));
        return;
    }
    resultText(c, ch);
}

void sqlInstr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    // Checks the optional arguments too, so a NULL position or occurrence gives NULL rather than
    // being read as 0.
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(c);
            return;
        }
    const qsizetype position = argc > 2 ? static_cast<qsizetype>(sqlite3_value_double(argv[2])) : 1;
    const qsizetype occurrence = argc > 3 ? static_cast<qsizetype>(sqlite3_value_double(argv[3])) : 1;
    if (occurrence < 1) {
        fail(c, QStringLiteral("argument '%1' is out of range in INSTR").arg(occurrence));
        return;
    }
    sqlite3_result_int64(c, instr(textArg(argv[0], engineOf(c)), textArg(argv[1], engineOf(c)), position,
                                  occurrence));
}

void sqlReplace(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    QString s = textArg(argv[0], engineOf(c));
    // A NULL search text leaves the input as it is. A replacement that is absent or NULL is an
    // empty string, so the matches are deleted.
    if (!isNull(argv[1]))
        s.replace(textArg(argv[1], engineOf(c)), argc > 2 ? textArg(argv[2], engineOf(c)) : QString());
    resultText(c, s);
}

void sqlLtrim(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    trimSide(c, argc, argv, true);
}

void sqlRtrim(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    trimSide(c, argc, argv, false);
}

// Counts the text form, so a number is measured as it would print: LENGTH(0.5) is 2, for .5.
void sqlLength(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        sqlite3_result_null(c);
    else
        sqlite3_result_int64(c, textArg(argv[0], engineOf(c)).size());
}

// Oracle's ||: null operands count as empty text, an empty result is null.
void sqlConcat(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    QString out;
    for (int i = 0; i < argc; ++i)
        out += textArg(argv[i], engineOf(c));
    resultText(c, out);
}

// Writes a day number in the session's date format. NULL and text pass through, so a value that is
// already text isn't formatted twice.
void sqlDateText(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        sqlite3_result_value(c, argv[0]);
        return;
    }
    resultText(c, dateToChar(core::DateTime(sqlite3_value_double(argv[0])), sessionDateFormat(engineOf(c))));
}

// Calls dateToChar directly, without the guess that oracleToChar makes from the mask, so the first
// argument is taken as a date whatever the mask looks like.
void sqlToCharDate(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    resultText(c, dateToChar(core::DateTime(sqlite3_value_double(argv[0])), text(argv[1])));
}

// A bind turned into text: a date bind as a date, anything else as TO_CHAR would.
void sqlBindText(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(c);
        return;
    }
    Engine *e = engineOf(c);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT
        && e->currentBind(text(argv[1])).type() == core::VarType::DateTime)
        resultText(c, dateToChar(core::DateTime(sqlite3_value_double(argv[0])), sessionDateFormat(e)));
    else
        resultText(c, textArg(argv[0], e));
}

// The field name comes first and is compared in upper case exactly; a name other than YEAR and
// MONTH gives the day.
void sqlExtract(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (isNull(argv[1])) {
        sqlite3_result_null(c);
        return;
    }
    const QDate d = core::DateTime(sqlite3_value_double(argv[1])).date();
    const QString field = text(argv[0]);
    sqlite3_result_int(c, field == QLatin1String("YEAR") ? d.year()
                           : field == QLatin1String("MONTH") ? d.month()
                                                             : d.day());
}

void sqlRownumLimit(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    sqlite3_result_int64(c, rownumLimit(argc, argv));
}

using Callback = void (*)(sqlite3_context *, int, sqlite3_value **);

// No exception may cross SQLite's C frames: a callback's exception becomes
// the statement's SQL error.
template <Callback F>
void guarded(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    try {
        F(c, argc, argv);
    } catch (const std::exception &e) {
        setSqlError(c, e);
    }
}

// One registration: a name, one argument count and the wrapped callback. Callbacks index argv by
// the count given here without checking it, so changing a count means checking the callback too.
struct SqlFunction {
    const char *name;
    int arguments; // -1: any number
    Callback function;
    // The same arguments always give the same result (SQLITE_DETERMINISTIC).
    bool deterministic;
};

// A name with several argument counts has a row for each.
constexpr SqlFunction kFunctions[] = {
    // The engine's own state behind SYSDATE, USER, sequences and package
    // variables.
    {"ora_sysdate", 0, guarded<sqlSysdate>, false},
    {"ora_user", 0, guarded<sqlUser>, false},
    {"ora_nextval", 1, guarded<sqlNextval>, false},
    {"ora_currval", 1, guarded<sqlCurrval>, false},
    {"ora_pkgvar", 1, guarded<sqlPackageVariable>, false},
    {"ora_set_pkgvar", 2, guarded<sqlSetPackageVariable>, false},

    {"NVL", 2, guarded<sqlNvl>, true},
    {"NVL2", 3, guarded<sqlNvl2>, true},
    {"DECODE", -1, guarded<sqlDecode>, true},
    {"TRUNC", 1, guarded<sqlTrunc>, true},
    {"TRUNC", 2, guarded<sqlTrunc>, true},
    {"TO_CHAR", 1, guarded<sqlToChar>, true},
    {"TO_CHAR", 2, guarded<sqlToChar>, true},
    {"TO_CHAR", 3, guarded<sqlToChar>, true},
    {"TO_DATE", 1, guarded<sqlToDate>, true},
    {"TO_DATE", 2, guarded<sqlToDate>, true},
    {"TO_NUMBER", 1, guarded<sqlToNumber>, true},
    {"RPAD", 2, guarded<sqlRpad>, true},
    {"RPAD", 3, guarded<sqlRpad>, true},
    {"LPAD", 2, guarded<sqlLpad>, true},
    {"LPAD", 3, guarded<sqlLpad>, true},
    {"SUBSTR", 2, guarded<sqlSubstr>, true},
    {"SUBSTR", 3, guarded<sqlSubstr>, true},
    {"UPPER", 1, guarded<sqlUpper>, true},
    {"LOWER", 1, guarded<sqlLower>, true},
    {"TRIM", 1, guarded<sqlTrim>, true},
    {"MOD", 2, guarded<sqlMod>, true},
    {"FLOOR", 1, guarded<sqlFloor>, true},
    {"CEIL", 1, guarded<sqlCeil>, true},
    {"GREATEST", -1, guarded<sqlGreatest>, true},
    {"LEAST", -1, guarded<sqlLeast>, true},
    {"ADD_MONTHS", 2, guarded<sqlAddMonths>, true},
    {"MONTHS_BETWEEN", 2, guarded<sqlMonthsBetween>, true},
    {"LAST_DAY", 1, guarded<sqlLastDay>, true},
    {"NEXT_DAY", 2, guarded<sqlNextDay>, true},
    {"CHR", 1, guarded<sqlChr>, true},
    {"INSTR", 2, guarded<sqlInstr>, true},
    {"INSTR", 3, guarded<sqlInstr>, true},
    {"INSTR", 4, guarded<sqlInstr>, true},
    {"REPLACE", 2, guarded<sqlReplace>, true},
    {"REPLACE", 3, guarded<sqlReplace>, true},
    {"LTRIM", 1, guarded<sqlLtrim>, true},
    {"LTRIM", 2, guarded<sqlLtrim>, true},
    {"RTRIM", 1, guarded<sqlRtrim>, true},
    {"RTRIM", 2, guarded<sqlRtrim>, true},
    {"LENGTH", 1, guarded<sqlLength>, true},

    // Helpers of the adapter's rewrites.
    {"ora_concat", -1, guarded<sqlConcat>, true},
    {"ora_date_text", 1, guarded<sqlDateText>, true},
    {"ora_to_char_date", 2, guarded<sqlToCharDate>, true},
    {"ora_to_char_date", 3, guarded<sqlToCharDate>, true},
    {"ora_bind_text", 2, guarded<sqlBindText>, false},
    {"ora_extract", 2, guarded<sqlExtract>, true},
    {"ora_rownum_limit", -1, guarded<sqlRownumLimit>, true},
};

} // namespace

// Registers the table on one connection, so it has to be run for each connection that needs the
// functions. Names that SQLite has itself, such as UPPER or REPLACE, are overridden for the listed
// argument counts. No destructor is passed, so SQLite doesn't own the engine.
void installOracleFunctions(sqlite3 *db, Engine *engine)
{
    for (const SqlFunction &f : kFunctions) {
        // SQLite may reuse one result of a deterministic function when its arguments are constant.
        // A sequence marked that way could give the same number for several rows, which is why the
        // flag is set for each entry separately.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, f.name, f.arguments, flags, engine, f.function, nullptr,
                                       nullptr, nullptr)
            != SQLITE_OK)
            throw Error(QStringLiteral("Cannot register SQL function %1").arg(QLatin1String(f.name)));
    }
}

} // namespace db
