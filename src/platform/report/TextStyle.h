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

    // The font at `pixelSize` pixels per em. Hinting is off so that widths
    // scale with the size and a text laid out once fits on every device.
    QFont font(qreal pixelSize, int deviceDpi) const
    {
        QFont f(family);
        f.setPointSizeF(pixelSize * 72.0 / (deviceDpi > 0 ? deviceDpi : 72));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::PreferOutline);
        return f;
    }
    // Size of an em in millimetres.
    qreal emMm() const { return pointSize * 25.4 / 72.0; }
};

} // namespace report
