#include "console/TF_Preview.h"
#include "console/TNumEdit.h"

#include "platform/report/QtViewer.h"
#include "platform/report/Report.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"

#include "ScreenHelpers.h"
#include "support/PdfText.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Five pages of numbered rows.
std::unique_ptr<report::Report> fivePages()
{
    auto r = std::make_unique<report::Report>();
    r->setTitle(QStringLiteral("Cinco páginas"));
    report::Band header(10);
    header.add(report::Element::makeText(QRectF(0, 0, 100, 8), QStringLiteral("Cabeçalho"), {}));
    r->setHeader(header);
    report::Band footer(8);
    footer.add(report::Element::makeVariable(QRectF(0, 1, 40, 6),
                                             report::Element::Variable::PageNumber,
                                             QStringLiteral("Pag.: %1"), {}));
    r->setFooter(footer);
    const int perPage = static_cast<int>((r->bodyMm().height() - 18) / 10);
    for (int i = 0; i < perPage * 5; ++i) {
        report::Band row(10);
        row.add(report::Element::makeText(QRectF(0, 1, 80, 8),
                                          QStringLiteral("linha %1").arg(i + 1), {}));
        r->addDetail(row);
    }
    return r;
}

class TF_PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        report = fivePages();
        ASSERT_EQ(report->pageCount(), 5);
        preview.bind(report.get());
        preview.resize(1000, 700);
        ASSERT_TRUE(showActive(&preview));
        QApplication::processEvents();
    }
    void TearDown() override { ui::setDialogs(nullptr); }

    int page() const { return preview.ppViewer1->absolutePageNo(); }
    QScrollBar *vbar() const { return preview.ppViewer1->verticalScrollBar(); }
    void chooseZoom(const QString &item)
    {
        preview.AdrockComboBox1->setCurrentText(item);
        emit preview.AdrockComboBox1->activated(preview.AdrockComboBox1->currentIndex());
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { pressKey(preview.NumEdit1, k, m); }

    ui::RecordingDialogs dialogs;
    std::unique_ptr<report::Report> report;
    TF_Preview preview;
};

TEST_F(TF_PreviewTest, ShowingGeneratesTheReportOnce)
{
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Visualização"));
    EXPECT_TRUE(preview.NumEdit1->hasFocus());
    EXPECT_TRUE(preview.Executed);
    EXPECT_TRUE(preview.ppViewer1->generated());
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(preview.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(preview.L_Status->text(), QStringLiteral("Página 1 de 5"));

    // Leaving and coming back to the page box does not generate it again.
    preview.ppViewer1->lastPage();
    preview.AdrockComboBox1->setFocus();
    QApplication::processEvents();
    preview.NumEdit1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(page(), 5) << "a new generation would start over at page 1";
}

TEST_F(TF_PreviewTest, PageButtonsAndThePageBoxMoveThroughThePages)
{
    struct Step {
        QToolButton *button;
        int page;
    };
    const Step steps[] = {{preview.SpeedButton5, 2}, {preview.SpeedButton5, 3},
                          {preview.SpeedButton6, 5}, {preview.SpeedButton5, 5},
                          {preview.SpeedButton4, 4}, {preview.SpeedButton3, 1},
                          {preview.SpeedButton4, 1}};
    for (const Step &s : steps) {
        s.button->click();
        EXPECT_EQ(page(), s.page) << s.button->objectName();
        EXPECT_EQ(preview.NumEdit1->Value(), s.page);
    }

    preview.NumEdit1->selectAll();
    typeText(preview.NumEdit1, QStringLiteral("3"));
    key(Qt::Key_Return);
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(preview.NumEdit1->hasFocus()) << "Enter stays in the box";

    for (const QString &refused : {QStringLiteral("9"), QStringLiteral("0")}) {
        preview.NumEdit1->selectAll();
        typeText(preview.NumEdit1, refused);
        key(Qt::Key_Return);
        EXPECT_EQ(page(), 3) << refused;
        EXPECT_EQ(preview.NumEdit1->Value(), 3) << "the box shows the page that stayed";
    }

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(page(), 5);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(page(), 1);
}

TEST_F(TF_PreviewTest, ZoomChoicesResizeThePageAndGiveTheFocusBack)
{
    const qreal width = preview.ppViewer1->scale();
    chooseZoom(QStringLiteral("Página Inteira"));
    const qreal whole = preview.ppViewer1->scale();
    EXPECT_LT(whole, width) << "a whole A4 page is smaller than its width in a wide window";
    const QSize page = preview.ppViewer1->widget()->size();
    EXPECT_LE(page.height(), preview.ppViewer1->viewport()->height())
        << "the whole page is in view";
    // The page fills the height between the dead space.
    EXPECT_NEAR(whole * preview.ppViewer1->report()->pageSizeMm().height(),
                preview.ppViewer1->viewport()->height() - 60, 2);
    EXPECT_TRUE(preview.NumEdit1->hasFocus());

    chooseZoom(QStringLiteral("Tamanho Normal"));
    const qreal normal = preview.ppViewer1->scale();
    EXPECT_NEAR(normal, preview.ppViewer1->logicalDpiX() / 25.4, 1e-9);
    chooseZoom(QStringLiteral("150%"));
    EXPECT_NEAR(preview.ppViewer1->scale(), 1.5 * normal, 1e-9);
    chooseZoom(QStringLiteral("10%"));
    EXPECT_NEAR(preview.ppViewer1->scale(), 0.1 * normal, 1e-9);
    EXPECT_TRUE(preview.NumEdit1->hasFocus());
}

TEST_F(TF_PreviewTest, ScrollKeysTurnPagesAtTheEdges)
{
    chooseZoom(QStringLiteral("150%"));
    ASSERT_GT(vbar()->maximum(), 0) << "the page is taller than the window";
    preview.SpeedButton5->click();
    ASSERT_EQ(page(), 2);
    ASSERT_EQ(vbar()->value(), 0);

    key(Qt::Key_Down);
    EXPECT_EQ(vbar()->value(), vbar()->singleStep());
    key(Qt::Key_Up);
    EXPECT_EQ(vbar()->value(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(vbar()->value(), vbar()->maximum()) << "End alone: bottom of the page";
    EXPECT_EQ(page(), 2);
    key(Qt::Key_PageDown);
    EXPECT_EQ(page(), 3) << "Page Down at the bottom: next page";
    EXPECT_EQ(vbar()->value(), 0) << "at its top";
    key(Qt::Key_PageDown);
    EXPECT_EQ(page(), 3);
    EXPECT_EQ(vbar()->value(), std::min(10 * vbar()->singleStep(), vbar()->maximum()));
    key(Qt::Key_Home);
    EXPECT_EQ(vbar()->value(), 0);
    key(Qt::Key_PageUp);
    EXPECT_EQ(page(), 2) << "Page Up at the top: previous page";
    EXPECT_EQ(vbar()->value(), vbar()->maximum()) << "at its bottom";

    const int h = preview.ppViewer1->horizontalScrollBar()->value();
    key(Qt::Key_Right);
    EXPECT_EQ(preview.ppViewer1->horizontalScrollBar()->value(),
              std::min(h + preview.ppViewer1->horizontalScrollBar()->singleStep(),
                       preview.ppViewer1->horizontalScrollBar()->maximum()));
}

TEST_F(TF_PreviewTest, MenuEntriesMoveTheFocusAndPrintGoesToTheChosenPrinter)
{
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(preview.AdrockComboBox1->hasFocus()) << "Ctrl+Z: the zoom list";
    preview.Irparapgina1->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(preview.NumEdit1->hasFocus()) << "Ctrl+G: the page box";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impresso.pdf"));
    QPrinter &printer = preview.ppViewer1->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.shown.contains(QStringLiteral("PrintDialog")))
        << "the printer is chosen first";
    const auto text = pdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(pdfPageCount(*text), 5);
    EXPECT_TRUE(text->contains(QStringLiteral("Pag.: 5")));

    preview.Sair1->trigger();
    EXPECT_FALSE(preview.isVisible());
}

} // namespace
