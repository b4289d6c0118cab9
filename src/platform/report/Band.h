#pragma once

#include "Element.h"
#include "PageInfo.h"
#include "TextBlock.h"

#include <QList>

class QPainter;

namespace report {

// A horizontal strip of a page (header, one detail row, footer). Its height
// is the designed one unless a growing text needs more.
class Band {
public:
    explicit Band(qreal heightMm = 0) : m_baseHeightMm(heightMm), m_heightMm(heightMm) {}

    void add(const Element &element);
    const QList<Element> &elements() const { return m_elements; }

    qreal baseHeightMm() const { return m_baseHeightMm; }
    qreal heightMm() const { return m_heightMm; }
    // The laid-out text of a fixed text element (empty for the others).
    const TextBlock &block(int index) const { return m_blocks[index]; }

    // Draws the band with its top-left corner at `originMm` on the page.
    void draw(QPainter &painter, const QPointF &originMm, qreal pxPerMm,
              const PageInfo &page) const;

private:
    QRectF placed(const Element &element) const;

    qreal m_baseHeightMm = 0;
    qreal m_heightMm = 0;
    QList<Element> m_elements;
    QList<TextBlock> m_blocks;
};

} // namespace report
