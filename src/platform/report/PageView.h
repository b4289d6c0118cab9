#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

namespace report {

// Which page of a report is on screen and how large: the viewer's state,
// kept apart from the widget so it can be checked without a screen.
class PageView {
public:
    enum class Zoom { PageWidth, WholePage, Percentage };

    void setPageCount(int count);
    int pageCount() const { return m_pageCount; }
    // 1-based; 0 while there are no pages.
    int currentPage() const { return m_current; }
    // False (and nothing changes) for a page outside the report.
    bool goTo(int page);
    bool first() { return goTo(1); }
    bool prior() { return goTo(m_current - 1); }
    bool next() { return goTo(m_current + 1); }
    bool last() { return goTo(m_pageCount); }

    Zoom zoom() const { return m_zoom; }
    void setZoom(Zoom zoom) { m_zoom = zoom; }
    int percentage() const { return m_percentage; }
    // Also switches to the percentage zoom.
    void setPercentage(int percentage);

    // Pixels per millimetre at which a page of `pageMm` is shown in a
    // viewport of `viewport` pixels, keeping `deadSpace` pixels around it;
    // `screenPxPerMm` is the screen's own, the size of 100%.
    qreal scale(const QSizeF &pageMm, const QSize &viewport, int deadSpace,
                qreal screenPxPerMm) const;

    // "Página 2 de 5", or empty before the report is generated.
    QString statusText() const;

private:
    int m_pageCount = 0;
    int m_current = 0;
    Zoom m_zoom = Zoom::PageWidth;
    int m_percentage = 100;
};

} // namespace report
