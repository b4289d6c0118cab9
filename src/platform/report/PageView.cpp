#include "PageView.h"

#include <algorithm>

namespace report {

void PageView::setPageCount(int count)
{
    m_pageCount = std::max(count, 0);
    m_current = m_pageCount > 0 ? 1 : 0;
}

bool PageView::goTo(int page)
{
    if (page < 1 || page > m_pageCount)
        return false;
    m_current = page;
    return true;
}

void PageView::setPercentage(int percentage)
{
    m_zoom = Zoom::Percentage;
    m_percentage = std::clamp(percentage, 1, 1000);
}

qreal PageView::scale(const QSizeF &pageMm, const QSize &viewport, int deadSpace,
                      qreal screenPxPerMm) const
{
    if (pageMm.isEmpty())
        return screenPxPerMm;
    const qreal width = std::max(viewport.width() - 2 * deadSpace, 16);
    const qreal height = std::max(viewport.height() - 2 * deadSpace, 16);
    switch (m_zoom) {
    case Zoom::PageWidth:
        return width / pageMm.width();
    case Zoom::WholePage:
        return std::min(width / pageMm.width(), height / pageMm.height());
    case Zoom::Percentage:
        break;
    }
    return screenPxPerMm * m_percentage / 100.0;
}

QString PageView::statusText() const
{
    if (m_pageCount == 0)
        return QString();
    return QStringLiteral("Página %1 de %2").arg(m_current).arg(m_pageCount);
}

} // namespace report
