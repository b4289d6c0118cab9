#include "QtViewer.h"

#include "Report.h"

#include "platform/ui/OperatorDialogs.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

namespace report {

// The paper: the current page drawn at the viewer's scale, framed by grey
// dead space.
class QtViewer::PageWidget : public QWidget {
public:
    explicit PageWidget(QWidget *parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        setPalette(pal);
    }
    void setPage(QImage image, int deadSpace)
    {
        m_image = std::move(image);
        m_deadSpace = deadSpace;
        resize(m_image.width() + 2 * deadSpace, m_image.height() + 2 * deadSpace);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        QPainter p(this);
        const int x = std::max((width() - m_image.width()) / 2, m_deadSpace);
        p.fillRect(QRect(x + 4, m_deadSpace + 4, m_image.width(), m_image.height()),
                   QColor(64, 64, 64));
        p.drawImage(x, m_deadSpace, m_image);
    }

private:
    QImage m_image;
    int m_deadSpace = 0;
};

QtViewer::QtViewer(QWidget *parent) : QScrollArea(parent)
{
    m_page = new PageWidget(this);
    setWidget(m_page);
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

QtViewer::~QtViewer() = default;

void QtViewer::setReport(const Report *report)
{
    m_report = report;
    m_generated = false;
    m_view.setPageCount(0);
    showPage();
}

void QtViewer::generate()
{
    if (!m_report)
        return;
    m_view.setPageCount(m_report->pageCount());
    m_generated = true;
    showPage();
}

void QtViewer::firstPage()
{
    if (m_view.first())
        showPage();
}

void QtViewer::priorPage()
{
    if (m_view.prior())
        showPage();
}

void QtViewer::nextPage()
{
    if (m_view.next())
        showPage();
}

void QtViewer::lastPage()
{
    if (m_view.last())
        showPage();
}

bool QtViewer::gotoPage(int page)
{
    if (!m_view.goTo(page))
        return false;
    showPage();
    return true;
}

void QtViewer::setZoomSetting(PageView::Zoom zoom)
{
    m_view.setZoom(zoom);
    showPage();
}

void QtViewer::setZoomPercentage(int percentage)
{
    m_view.setPercentage(percentage);
    showPage();
}

void QtViewer::setDeadSpace(int pixels)
{
    m_deadSpace = pixels;
    showPage();
}

void QtViewer::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_view.zoom() != PageView::Zoom::Percentage)
        showPage();
}

void QtViewer::showPage()
{
    if (!m_report || !m_generated || m_view.currentPage() == 0) {
        m_page->setPage(QImage(), 0);
        emit pageChanged();
        emit statusChanged();
        return;
    }
    // The page width excludes the vertical scroll bar, which the page
    // usually needs.
    QSize room = maximumViewportSize();
    if (m_view.zoom() == PageView::Zoom::PageWidth)
        room.rwidth() -= verticalScrollBar()->sizeHint().width();
    m_scale = m_view.scale(m_report->pageSizeMm(), room, m_deadSpace, logicalDpiX() / 25.4);
    m_page->setPage(m_report->pageImage(m_view.currentPage() - 1, m_scale), m_deadSpace);
    m_page->resize(std::max(m_page->width(), viewport()->width()), m_page->height());
    emit pageChanged();
    emit statusChanged();
}

QPrinter &QtViewer::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool QtViewer::print()
{
    if (!m_report)
        return false;
    QPrinter &target = printer();
    target.setDocName(m_report->documentName());
    QPrintDialog dialog(&target, this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ui::dialogs().showModal(dialog) != QDialog::Accepted)
        return false;
    target.setFullPage(true);
    m_report->print(target);
    return true;
}

} // namespace report
