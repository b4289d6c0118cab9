#pragma once

#include "PageView.h"

#include <QScrollArea>

#include <memory>

class QPrinter;

namespace report {

class Report;

// Shows one page of a report at a time in a scroll box, with paging, zoom
// and printing through the standard print dialog.
//
// Thread-safety: user-interface thread only.
class QtViewer : public QScrollArea {
    Q_OBJECT
public:
    explicit QtViewer(QWidget *parent = nullptr);
    ~QtViewer() override;

    // The report shown (not owned); nothing is drawn before generate().
    void setReport(const Report *report);
    const Report *report() const { return m_report; }
    // Lays the report out and shows its first page.
    void generate();
    bool generated() const { return m_generated; }

    int absolutePageNo() const { return m_view.currentPage(); }
    int pageCount() const { return m_view.pageCount(); }
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // False, and the page stays, for a number outside the report.
    bool gotoPage(int page);

    void setZoomSetting(PageView::Zoom zoom);
    PageView::Zoom zoomSetting() const { return m_view.zoom(); }
    void setZoomPercentage(int percentage);
    int zoomPercentage() const { return m_view.percentage(); }
    // Pixels per millimetre of the page on screen.
    qreal scale() const { return m_scale; }
    // Pixels kept around the page.
    void setDeadSpace(int pixels);

    QString statusText() const { return m_view.statusText(); }

    // The printer print() prints on; the print dialog starts from its settings.
    QPrinter &printer();
    // Lets the operator choose the printer, then prints every page; false
    // when the dialog was cancelled.
    bool print();

signals:
    void pageChanged();
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPage();

    class PageWidget;
    PageView m_view;
    const Report *m_report = nullptr;
    PageWidget *m_page = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    qreal m_scale = 1;
    int m_deadSpace = 30;
    bool m_generated = false;
};

} // namespace report
