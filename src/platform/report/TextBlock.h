#pragma once

#include "TextStyle.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace report {

// A text laid out once in millimetres, so that it breaks into the same lines
// on the screen, in a PDF and on paper.
class TextBlock {
public:
    TextBlock() = default;
    // Breaks `text` into lines for a box `widthMm` wide; without word wrap
    // only the text's own line breaks start new lines.
    TextBlock(const QString &text, const TextStyle &style, qreal widthMm);

    qreal heightMm() const { return m_lineHeightMm * m_lines.size(); }
    qreal lineHeightMm() const { return m_lineHeightMm; }
    // Width of the widest line.
    qreal naturalWidthMm() const;
    QStringList lines() const;
    const TextStyle &style() const { return m_style; }

    // Draws the lines in `boxMm` (page millimetres) as the style aligns them,
    // on a device with `pxPerMm` pixels per millimetre.
    void draw(QPainter &painter, const QRectF &boxMm, qreal pxPerMm) const;

private:
    struct Line {
        QString text;
        qreal widthMm = 0;
    };
    QList<Line> m_lines;
    TextStyle m_style;
    qreal m_lineHeightMm = 0;
    qreal m_ascentMm = 0;
};

} // namespace report
