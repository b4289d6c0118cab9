#include "Code128.h"

namespace {

// Bar, space, bar, space, bar, space widths of values 0 to 105, and the stop.
const char *const kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kFnc1 = 102;

enum class Subset { A, B, C };

bool digit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The value of a character in subset A or B; nothing when it has none there.
std::optional<int> valueIn(Subset subset, QChar c)
{
    const char16_t u = c.unicode();
    if (subset == Subset::B) {
        if (u >= 32 && u <= 127)
            return u - 32;
        return std::nullopt;
    }
    if (u < 32)
        return u + 64;
    if (u <= 95)
        return u - 32;
    return std::nullopt;
}

int switchTo(Subset subset)
{
    switch (subset) {
    case Subset::A:
        return kCodeA;
    case Subset::B:
        return kCodeB;
    case Subset::C:
        break;
    }
    return kCodeC;
}

int startOf(Subset subset)
{
    switch (subset) {
    case Subset::A:
        return Code128::kStartA;
    case Subset::B:
        return Code128::kStartB;
    case Subset::C:
        break;
    }
    return Code128::kStartC;
}

qsizetype digitRun(const QString &data, qsizetype from)
{
    qsizetype n = 0;
    while (from + n < data.size() && digit(data.at(from + n)))
        ++n;
    return n;
}

} // namespace

const char *Code128::pattern(int value)
{
    return value >= 0 && value <= kStop ? kPatterns[value] : "";
}

QString Code128::modules(const QList<int> &values)
{
    QString out;
    for (const int v : values) {
        bool bar = true;
        for (const char *p = pattern(v); *p; ++p) {
            out += QString(*p - '0', bar ? QLatin1Char('1') : QLatin1Char('0'));
            bar = !bar;
        }
    }
    return out;
}

QList<int> Code128::withCheckAndStop(QList<int> values)
{
    if (values.isEmpty())
        return values;
    long long sum = values.first();
    for (qsizetype i = 1; i < values.size(); ++i)
        sum += static_cast<long long>(i) * values.at(i);
    values.append(static_cast<int>(sum % 103));
    values.append(kStop);
    return values;
}

std::optional<QList<int>> Code128::encode(const QString &data, Mode mode)
{
    return mode == Mode::Normal ? encodeNormal(data) : encodeAutomatic(data);
}

std::optional<QList<int>> Code128::encodeNormal(const QString &data)
{
    Subset subset = Subset::B;
    qsizetype i = 0;
    if (data.size() >= 2 && data.at(0) == QLatin1Char('>')) {
        const QChar c = data.at(1);
        if (c == QLatin1Char('9')) {
            subset = Subset::A;
            i = 2;
        } else if (c == QLatin1Char(':')) {
            i = 2;
        } else if (c == QLatin1Char(';')) {
            subset = Subset::C;
            i = 2;
        }
    }
    QList<int> values{startOf(subset)};
    while (i < data.size()) {
        const QChar c = data.at(i);
        if (c == QLatin1Char('>') && i + 1 < data.size()) {
            const QChar code = data.at(i + 1);
            std::optional<Subset> next;
            if (code == QLatin1Char('5'))
                next = Subset::C;
            else if (code == QLatin1Char('6'))
                next = Subset::B;
            else if (code == QLatin1Char('7'))
                next = Subset::A;
            if (next) {
                if (*next != subset)
                    values.append(switchTo(*next));
                subset = *next;
                i += 2;
                continue;
            }
            if (code == QLatin1Char('8')) {
                values.append(kFnc1);
                i += 2;
                continue;
            }
            if (code == QLatin1Char('0')) {
                // A literal ">".
                if (subset == Subset::C) {
                    values.append(kCodeB);
                    subset = Subset::B;
                }
                values.append(*valueIn(subset, c));
                i += 2;
                continue;
            }
        }
        if (subset == Subset::C) {
            if (i + 1 < data.size() && digit(c) && digit(data.at(i + 1))) {
                values.append((c.unicode() - u'0') * 10 + (data.at(i + 1).unicode() - u'0'));
                i += 2;
                continue;
            }
            // A lone digit or another character: subset B takes it.
            values.append(kCodeB);
            subset = Subset::B;
        }
        const std::optional<int> v = valueIn(subset, c);
        if (!v)
            return std::nullopt;
        values.append(*v);
        ++i;
    }
    return withCheckAndStop(values);
}

std::optional<QList<int>> Code128::encodeAutomatic(const QString &data)
{
    QList<int> values;
    std::optional<Subset> subset;
    qsizetype i = 0;
    while (i < data.size()) {
        const qsizetype run = digitRun(data, i);
        // Subset C pays when it takes at least two pairs, or the whole data.
        const bool wholeData = i == 0 && run == data.size() && run % 2 == 0;
        const bool useC = run >= 4 || wholeData;
        if (useC) {
            qsizetype pairs = run / 2;
            // An odd run at the start leaves its first digit to subset B;
            // elsewhere the last one.
            qsizetype startC = i;
            if (run % 2 != 0 && !subset) {
                values.append(kStartB);
                subset = Subset::B;
                values.append(data.at(i).unicode() - 32);
                ++startC;
            }
            if (!subset)
                values.append(kStartC);
            else if (*subset != Subset::C)
                values.append(kCodeC);
            subset = Subset::C;
            for (qsizetype k = 0; k < pairs; ++k) {
                const qsizetype p = startC + 2 * k;
                values.append((data.at(p).unicode() - u'0') * 10 +
                              (data.at(p + 1).unicode() - u'0'));
            }
            i = startC + 2 * pairs;
            continue;
        }
        const qsizetype end = run > 0 ? i + run : i + 1;
        for (; i < end; ++i) {
            const QChar c = data.at(i);
            Subset want = Subset::B;
            if (!valueIn(Subset::B, c))
                want = Subset::A;
            if (!valueIn(want, c))
                return std::nullopt;
            if (!subset)
                values.append(startOf(want));
            else if (*subset != want)
                values.append(switchTo(want));
            subset = want;
            values.append(*valueIn(want, c));
        }
    }
    if (values.isEmpty())
        values.append(kStartB);
    return withCheckAndStop(values);
}

QString Code128::humanReadable(const QString &data, Mode mode)
{
    if (mode == Mode::Automatic)
        return data;
    QString out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data.at(i);
        if (c == QLatin1Char('>') && i + 1 < data.size()) {
            const QChar code = data.at(i + 1);
            if (code == QLatin1Char('0')) {
                out += QLatin1Char('>');
                ++i;
                continue;
            }
            if (QStringLiteral("56789:;").contains(code)) {
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
