#pragma once

#include <QList>
#include <QString>

namespace plantdb {

// Boxes for a line of the demo plant that never run out. Each box takes an
// extra pre-label of its own (DemoPlant::extraPreLabelId; the caller adds
// them to the database ahead of use), and, when asked for, every few boxes
// is one that the line rejects for a real reason: a product without an
// order, a weight or piece count out of the product's limits, a pre-label
// used before or never printed.
class DemoBoxGenerator {
public:
    enum class Kind {
        Good,
        WrongProduct,      // ERROR_0006: the raw material has no order on the line
        Underweight,       // ERROR_0008
        Overweight,        // ERROR_0009
        TooManyPieces,     // ERROR_0012
        StandardWeightOff, // ERROR_0015
        UsedPreLabel,      // ERROR_0005: an earlier box's pre-label again
        UnknownPreLabel,   // ERROR_0004
    };

    struct Box {
        Kind kind = Kind::Good;
        int line = 0;
        QString productCode; // without leading zeros
        qint64 preLabel = 0;
        QString preLabelAlfa;
        int pieces = 0;
        int grams = 0; // gross, as the scale weighs it

        // What the line records: product (9), pre-label (10), "R1", pieces
        // (3), "%", grams and "g".
        QString boxString() const;
        // The pre-label's bar code as a reader reads it (the box string up
        // to its "%").
        QString barCode() const;
        // The "Aplipack" controller's message for the box.
        QString aplipackMessage() const;
        double kilograms() const { return grams / 1000.0; }
        // The error code the line gives the box ("ERROR_0009"), empty for a
        // good box.
        QString expectedError() const;
    };

    // Boxes of `line` whose fresh pre-labels are the extra ones from
    // `firstExtra` on; with `rejectEvery` n > 1, every n-th box is a
    // rejected one (the kinds in turn), with 0 every box is good.
    DemoBoxGenerator(int line, int firstExtra, int rejectEvery);

    Box next();

    // The highest extra pre-label handed out so far (firstExtra - 1 before
    // the first box).
    int lastExtra() const { return m_nextExtra - 1; }
    int boxes() const { return m_count; }

    static QString boxString(const QString &productCode, qint64 preLabel, int pieces, int grams);

private:
    Box fresh();
    int random(int from, int to);

    int m_line;
    int m_nextExtra;
    int m_rejectEvery;
    int m_count = 0;
    int m_rejected = 0;
    quint32 m_seed;
    QList<Box> m_recentGood;
};

} // namespace plantdb
