#include "DemoBoxGenerator.h"

#include "DemoPlant.h"

#include <QLatin1Char>

#include <cmath>

namespace plantdb {

namespace {

constexpr DemoBoxGenerator::Kind kRejections[] = {
    DemoBoxGenerator::Kind::Overweight,      DemoBoxGenerator::Kind::UsedPreLabel,
    DemoBoxGenerator::Kind::WrongProduct,    DemoBoxGenerator::Kind::Underweight,
    DemoBoxGenerator::Kind::TooManyPieces,   DemoBoxGenerator::Kind::StandardWeightOff,
    DemoBoxGenerator::Kind::UnknownPreLabel,
};

// Rejected boxes on a fresh pre-label: the product they claim and, unless
// 0, the pieces and gross grams that break one of its limits.
struct Breach {
    DemoBoxGenerator::Kind kind;
    const char *productCode;
    int pieces;
    int grams;
};
constexpr Breach kBreaches[] = {
    {DemoBoxGenerator::Kind::WrongProduct, "90000", 0, 0},
    {DemoBoxGenerator::Kind::Underweight, "12345", 10, 3000},
    {DemoBoxGenerator::Kind::Overweight, "12345", 10, 36000},
    {DemoBoxGenerator::Kind::TooManyPieces, "12345", 25, 21000},
    {DemoBoxGenerator::Kind::StandardWeightOff, "23456", 5, 12500},
};

// Pre-labels that were never printed: ids the extra ones never reach.
constexpr int kUnknownFrom = 50'000'000;

} // namespace

QString DemoBoxGenerator::boxString(const QString &productCode, qint64 preLabel, int pieces,
                                    int grams)
{
    return QStringLiteral("%1%2R1%3%%4g")
        .arg(productCode, 9, QLatin1Char('0'))
        .arg(preLabel, 10, 10, QLatin1Char('0'))
        .arg(pieces, 3, 10, QLatin1Char('0'))
        .arg(grams);
}

QString DemoBoxGenerator::Box::boxString() const
{
    return DemoBoxGenerator::boxString(productCode, preLabel, pieces, grams);
}

QString DemoBoxGenerator::Box::barCode() const
{
    const QString s = boxString();
    return s.left(s.indexOf(QLatin1Char('%')) + 1);
}

QString DemoBoxGenerator::Box::aplipackMessage() const
{
    // Two free characters, the alphanumeric id (7), a blank, the product (6),
    // the pieces (3), a blank and the kilograms with a decimal point (5).
    return QStringLiteral("01%1 %2%3 %4")
        .arg(preLabelAlfa, -7, QLatin1Char(' '))
        .arg(productCode, 6, QLatin1Char('0'))
        .arg(pieces, 3, 10, QLatin1Char('0'))
        .arg(QString::number(kilograms(), 'f', kilograms() >= 10 ? 2 : 3).left(5));
}

QString DemoBoxGenerator::Box::expectedError() const
{
    switch (kind) {
    case Kind::Good:
        return {};
    case Kind::WrongProduct:
        return QStringLiteral("ERROR_0006");
    case Kind::Underweight:
        return QStringLiteral("ERROR_0008");
    case Kind::Overweight:
        return QStringLiteral("ERROR_0009");
    case Kind::TooManyPieces:
        return QStringLiteral("ERROR_0012");
    case Kind::StandardWeightOff:
        return QStringLiteral("ERROR_0015");
    case Kind::UsedPreLabel:
        return QStringLiteral("ERROR_0005");
    case Kind::UnknownPreLabel:
        return QStringLiteral("ERROR_0004");
    }
    return {};
}

DemoBoxGenerator::DemoBoxGenerator(int line, int firstExtra, int rejectEvery)
    : m_line(line), m_nextExtra(firstExtra), m_rejectEvery(rejectEvery),
      m_seed(static_cast<quint32>(2654435761u * static_cast<quint32>(line + firstExtra)))
{
}

int DemoBoxGenerator::random(int from, int to)
{
    // A small linear congruential generator: the same boxes on every run.
    m_seed = m_seed * 1664525u + 1013904223u;
    return from + static_cast<int>((m_seed >> 8) % static_cast<quint32>(to - from + 1));
}

DemoBoxGenerator::Box DemoBoxGenerator::fresh()
{
    const int k = m_nextExtra++;
    Box b;
    b.line = m_line;
    b.preLabel = DemoPlant::extraPreLabelId(m_line, k);
    b.preLabelAlfa = DemoPlant::extraPreLabelAlfa(m_line, k);
    b.productCode = DemoPlant::extraPreLabelProduct(k);
    if (b.productCode == QLatin1String("23456")) {
        // Standard weight: 10 kg net within 0.5 kg, in a 0.5 kg box.
        b.pieces = random(4, 8);
        b.grams = random(101, 109) * 100;
    } else {
        // 5 to 30 kg net; the box and 0.02 kg per piece are tare.
        b.pieces = random(6, 14);
        b.grams = random(150, 250) * 100;
    }
    return b;
}

DemoBoxGenerator::Box DemoBoxGenerator::next()
{
    ++m_count;
    const bool reject = m_rejectEvery > 1 && m_count % m_rejectEvery == 0;
    if (!reject) {
        Box b = fresh();
        m_recentGood.append(b);
        if (m_recentGood.size() > 8)
            m_recentGood.removeFirst();
        return b;
    }
    Kind kind = kRejections[m_rejected++ % std::size(kRejections)];
    if (kind == Kind::UsedPreLabel && m_recentGood.isEmpty())
        kind = Kind::Overweight;
    Box b;
    if (kind == Kind::UsedPreLabel) {
        // An earlier box read again, weighed a little differently.
        b = m_recentGood.first();
        b.grams += 100;
    } else if (kind == Kind::UnknownPreLabel) {
        b = fresh();
        --m_nextExtra;
        b.preLabel = DemoPlant::extraPreLabelId(m_line, kUnknownFrom + m_rejected);
        b.preLabelAlfa = QStringLiteral("X%1").arg(m_rejected % 1'000'000, 6, 10, QLatin1Char('0'));
    } else {
        b = fresh();
        for (const Breach &r : kBreaches) {
            if (r.kind != kind)
                continue;
            b.productCode = QLatin1String(r.productCode);
            if (r.pieces != 0) {
                b.pieces = r.pieces;
                b.grams = r.grams;
            }
        }
    }
    b.kind = kind;
    return b;
}

} // namespace plantdb
