#pragma once

#include "Band.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace report {

// A report drawn with QPainter: pages of one size with margins, a header at
// the top and a footer at the bottom of every page, and detail bands flowing
// down the space between, a band that does not fit starting the next page.
// Everything is measured in millimetres and laid out once, so the screen,
// a PDF and a printer show the same pages.
//
// Thread-safety: build and draw a report on one thread at a time; texts are
// measured with the application's fonts (a QGuiApplication must exist).
class Report {
public:
    Report();

    const QString &title() const { return m_title; }
    // The title as a printed document's name: print dialogs offer it as the
    // name of the PDF file to write, so it holds no path separators.
    QString documentName() const;
    void setTitle(const QString &title) { m_title = title; }

    // A4 portrait with 10 mm margins unless told otherwise.
    void setPage(const QPageSize &size, QPageLayout::Orientation orientation,
                 const QMarginsF &marginsMm);
    const QPageSize &pageSize() const { return m_pageSize; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    const QMarginsF &marginsMm() const { return m_marginsMm; }
    QSizeF pageSizeMm() const;
    // The page less its margins.
    QRectF bodyMm() const;

    // The report's date: when it was generated, shown by the date variables.
    const QDateTime &date() const { return m_date; }
    void setDate(const QDateTime &date) { m_date = date; }

    Band &header() { return m_header; }
    const Band &header() const { return m_header; }
    void setHeader(const Band &band);
    Band &footer() { return m_footer; }
    const Band &footer() const { return m_footer; }
    void setFooter(const Band &band);
    void addDetail(const Band &band);
    const QList<Band> &details() const { return m_details; }

    int pageCount() const;
    // Indexes of the detail bands on a page (0-based).
    QList<int> detailsOnPage(int page) const;

    // Draws one page (0-based) with the paper's top-left corner at the
    // painter's origin.
    void drawPage(QPainter &painter, int page, qreal pxPerMm) const;
    // One page as a picture on white paper.
    QImage pageImage(int page, qreal pxPerMm) const;
    // Every page onto a printer or PDF writer, which gets the report's page
    // size and orientation and no margins of its own.
    void print(QPagedPaintDevice &device) const;
    // Saves the report as a PDF file; throws std::runtime_error when the
    // file cannot be written.
    void savePdf(const QString &path) const;

private:
    struct Page {
        QList<int> bands;
        QList<qreal> tops; // offsets from the body's top
    };
    const QList<Page> &pages() const;

    QString m_title;
    QPageSize m_pageSize{QPageSize::A4};
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_marginsMm{10, 10, 10, 10};
    QDateTime m_date;
    Band m_header;
    Band m_footer;
    QList<Band> m_details;
    mutable QList<Page> m_pages;
    mutable bool m_paginated = false;
};

} // namespace report
