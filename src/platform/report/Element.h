#pragma once

#include "TextStyle.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace report {

// One thing drawn in a band, placed in millimetres from the band's top-left
// corner.
struct Element {
    enum class Kind { Text, Line, Frame, Image };
    // Values the report fills in on each page; `text` is then the pattern
    // with %1 (and %2 for the page count).
    enum class Variable { None, PageNumber, PageOfPages, Date, DateTime };

    Kind kind = Kind::Text;
    QRectF rectMm;
    QString text;
    TextStyle style;
    Variable variable = Variable::None;
    qreal penWidthPt = 0.75;
    QImage image;
    // A text whose lines make the band taller.
    bool grows = false;
    // Keeps its distance from the band's bottom when the band grows (cell
    // frames, texts centred in a cell).
    bool stretches = false;

    static Element makeText(const QRectF &rectMm, const QString &text, const TextStyle &style)
    {
        Element e;
        e.rectMm = rectMm;
        e.text = text;
        e.style = style;
        return e;
    }
    static Element makeVariable(const QRectF &rectMm, Variable variable, const QString &pattern,
                                const TextStyle &style)
    {
        Element e = makeText(rectMm, pattern, style);
        e.variable = variable;
        return e;
    }
    // A straight line from `from` to `to`.
    static Element makeLine(const QPointF &from, const QPointF &to, qreal widthPt)
    {
        Element e;
        e.kind = Kind::Line;
        e.rectMm = QRectF(from, to);
        e.penWidthPt = widthPt;
        return e;
    }
    static Element makeFrame(const QRectF &rectMm, qreal widthPt)
    {
        Element e;
        e.kind = Kind::Frame;
        e.rectMm = rectMm;
        e.penWidthPt = widthPt;
        return e;
    }
    // A picture stretched to the box, proportions not kept.
    static Element makeImage(const QRectF &rectMm, const QImage &image)
    {
        Element e;
        e.kind = Kind::Image;
        e.rectMm = rectMm;
        e.image = image;
        return e;
    }
};

} // namespace report
