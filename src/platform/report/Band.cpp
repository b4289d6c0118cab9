#include "Band.h"

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QPainter>

#include <algorithm>

namespace report {

namespace {

QString variableText(const Element &e, const PageInfo &page)
{
    const core::DateTime when = core::DateTime::fromQDateTime(page.date);
    switch (e.variable) {
    case Element::Variable::PageNumber:
        return e.text.arg(page.number);
    case Element::Variable::PageOfPages:
        return e.text.arg(page.number).arg(page.count);
    case Element::Variable::Date:
        return e.text.arg(core::moduleFormat().formatDate(when));
    case Element::Variable::DateTime:
        return e.text.arg(core::moduleFormat().formatDate(when) + QLatin1Char(' ') +
                          core::formatDelphiDateTime(core::moduleFormat().longTimeFormat, when));
    case Element::Variable::None:
        break;
    }
    return e.text;
}

QPen pen(qreal widthPt, qreal pxPerMm)
{
    QPen p(Qt::black);
    p.setWidthF(std::max<qreal>(widthPt * 25.4 / 72.0 * pxPerMm, 1.0));
    p.setCapStyle(Qt::FlatCap);
    return p;
}

} // namespace

void Band::add(const Element &element)
{
    m_elements.append(element);
    if (element.kind == Element::Kind::Text && element.variable == Element::Variable::None) {
        m_blocks.append(TextBlock(element.text, element.style, element.rectMm.width()));
        if (element.grows) {
            const qreal below = m_baseHeightMm - element.rectMm.bottom();
            m_heightMm =
                std::max(m_heightMm, element.rectMm.top() + m_blocks.last().heightMm() + below);
        }
    } else {
        m_blocks.append(TextBlock());
    }
}

QRectF Band::placed(const Element &element) const
{
    QRectF r = element.rectMm;
    if (element.stretches)
        r.setBottom(r.bottom() + m_heightMm - m_baseHeightMm);
    else if (element.grows)
        r.setHeight(std::max(r.height(), m_heightMm - r.top()));
    return r;
}

void Band::draw(QPainter &painter, const QPointF &originMm, qreal pxPerMm,
                const PageInfo &page) const
{
    for (int i = 0; i < m_elements.size(); ++i) {
        const Element &e = m_elements[i];
        const QRectF r = placed(e).translated(originMm);
        const QRectF px(r.topLeft() * pxPerMm, r.size() * pxPerMm);
        switch (e.kind) {
        case Element::Kind::Text:
            if (e.variable == Element::Variable::None)
                m_blocks[i].draw(painter, r, pxPerMm);
            else
                TextBlock(variableText(e, page), e.style, r.width()).draw(painter, r, pxPerMm);
            break;
        case Element::Kind::Line:
            painter.save();
            painter.setPen(pen(e.penWidthPt, pxPerMm));
            painter.drawLine(px.topLeft(), px.bottomRight());
            painter.restore();
            break;
        case Element::Kind::Frame:
            painter.save();
            painter.setPen(pen(e.penWidthPt, pxPerMm));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(px);
            painter.restore();
            break;
        case Element::Kind::Image:
            if (!e.image.isNull()) {
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(px, e.image);
                painter.restore();
            }
            break;
        }
    }
}

} // namespace report
