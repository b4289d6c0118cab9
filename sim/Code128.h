#pragma once

#include <QList>
#include <QString>

#include <optional>

// Code 128 as a ZPL printer encodes it for ^BC: the symbol values (start,
// data, check character, stop) and the modules they print as.
//
// Normal mode takes the data as ZPL does: subset B unless the data starts
// with an invocation code (">9" subset A, ">:" B, ">;" C); inside the data
// ">5", ">6" and ">7" switch to C, B and A, ">8" is FNC1 and ">0" a literal
// ">". Automatic mode picks the subsets itself: C for runs of four or more
// digits (or data made only of an even number of digits), B otherwise.
class Code128 {
public:
    enum class Mode { Normal, Automatic };

    static constexpr int kStartA = 103;
    static constexpr int kStartB = 104;
    static constexpr int kStartC = 105;
    static constexpr int kStop = 106;

    // The symbol values from the start code to the stop code, the check
    // character included; nothing when a character cannot be encoded.
    static std::optional<QList<int>> encode(const QString &data, Mode mode);
    // The text a scanner reads from the data: invocation codes removed.
    static QString humanReadable(const QString &data, Mode mode);
    // The modules of the symbol values, left to right: '1' a bar module,
    // '0' a space module (11 per symbol, 13 for the stop).
    static QString modules(const QList<int> &values);
    // Bar and space widths of one symbol value (6 digits, 7 for the stop).
    static const char *pattern(int value);

private:
    static std::optional<QList<int>> encodeNormal(const QString &data);
    static std::optional<QList<int>> encodeAutomatic(const QString &data);
    static QList<int> withCheckAndStop(QList<int> values);
};
