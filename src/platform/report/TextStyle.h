#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace report {

// How a text of a report is drawn: font, colour, placement in its box and
// whether it wraps at word boundaries.
struct TextStyle {
    QString family = QStringLiteral("Arial");
    qreal pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;

    // The font without its size. Hinting is off so that widths scale with
    // the size and a text laid out once fits on every device.
    QFont font() const;
    // Size of an em in millimetres.
    qreal emMm() const { return pointSize * 25.4 / 72.0; }
};

// The installed family a report font is drawn with: the family itself, or
// for Arial one of the same widths (a narrow one at worst), so texts laid
// out for Arial still fit their boxes.
QString installedFamily(const QString &family);

} // namespace report
