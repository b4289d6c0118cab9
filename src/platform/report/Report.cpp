#include "Report.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <stdexcept>

namespace report {

Report::Report() : m_date(QDateTime::currentDateTime()) {}

void Report::setPage(const QPageSize &size, QPageLayout::Orientation orientation,
                     const QMarginsF &marginsMm)
{
    m_pageSize = size;
    m_orientation = orientation;
    m_marginsMm = marginsMm;
    m_paginated = false;
}

QSizeF Report::pageSizeMm() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Millimeter);
    return m_orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QRectF Report::bodyMm() const
{
    return QRectF(QPointF(0, 0), pageSizeMm()).marginsRemoved(m_marginsMm);
}

void Report::setHeader(const Band &band)
{
    m_header = band;
    m_paginated = false;
}

void Report::setFooter(const Band &band)
{
    m_footer = band;
    m_paginated = false;
}

void Report::addDetail(const Band &band)
{
    m_details.append(band);
    m_paginated = false;
}

const QList<Report::Page> &Report::pages() const
{
    if (m_paginated)
        return m_pages;
    m_pages.clear();
    const qreal room = bodyMm().height() - m_header.heightMm() - m_footer.heightMm();
    Page page;
    qreal used = 0;
    for (int i = 0; i < m_details.size(); ++i) {
        const qreal h = m_details[i].heightMm();
        // A band taller than a whole page gets a page of its own and is cut.
        if (used + h > room && !page.bands.isEmpty()) {
            m_pages.append(page);
            page = Page();
            used = 0;
        }
        page.bands.append(i);
        page.tops.append(used);
        used += h;
    }
    if (!page.bands.isEmpty() || m_pages.isEmpty())
        m_pages.append(page);
    m_paginated = true;
    return m_pages;
}

int Report::pageCount() const
{
    return static_cast<int>(pages().size());
}

QList<int> Report::detailsOnPage(int page) const
{
    const QList<Page> &all = pages();
    return page >= 0 && page < all.size() ? all[page].bands : QList<int>();
}

void Report::drawPage(QPainter &painter, int page, qreal pxPerMm) const
{
    const QList<Page> &all = pages();
    if (page < 0 || page >= all.size())
        return;
    const QRectF body = bodyMm();
    const PageInfo info{page + 1, static_cast<int>(all.size()), m_date};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_header.draw(painter, body.topLeft(), pxPerMm, info);
    const qreal detailTop = body.top() + m_header.heightMm();
    const qreal footerTop = body.bottom() - m_footer.heightMm();
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, detailTop * pxPerMm),
                               QPointF(pageSizeMm().width() * pxPerMm, footerTop * pxPerMm)));
    const Page &p = all[page];
    for (int k = 0; k < p.bands.size(); ++k)
        m_details[p.bands[k]].draw(painter, QPointF(body.left(), detailTop + p.tops[k]), pxPerMm,
                                   info);
    painter.restore();
    m_footer.draw(painter, QPointF(body.left(), footerTop), pxPerMm, info);
    painter.restore();
}

QImage Report::pageImage(int page, qreal pxPerMm) const
{
    const QSizeF mm = pageSizeMm();
    QImage image(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(pxPerMm * 1000));
    image.setDotsPerMeterY(qRound(pxPerMm * 1000));
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPage(painter, page, pxPerMm);
    return image;
}

QString Report::documentName() const
{
    QString nome = m_title.trimmed();
    static const QRegularExpression separadores(QStringLiteral("[/\\\\:*?\"<>|]+"));
    nome.replace(separadores, QStringLiteral("-"));
    return nome;
}

void Report::print(QPagedPaintDevice &device) const
{
    device.setPageLayout(QPageLayout(m_pageSize, m_orientation, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("As páginas do relatório não puderam ser iniciadas na impressora.");
    const qreal pxPerMm = device.logicalDpiX() / 25.4;
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !device.newPage())
            throw std::runtime_error("A página seguinte do relatório não pôde ser iniciada.");
        drawPage(painter, i, pxPerMm);
    }
    painter.end();
}

void Report::savePdf(const QString &path) const
{
    {
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Produção Automática"));
        print(writer);
    }
    const QFileInfo written(path);
    if (!written.exists() || written.size() == 0)
        throw std::runtime_error(QStringLiteral("Could not write %1").arg(path).toStdString());
}

} // namespace report
