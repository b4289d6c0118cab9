#include "platform/report/Report.h"

#include "support/PdfText.h"
#include "support/QtPrinters.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using report::Band;
using report::Element;
using report::Report;
using report::TextStyle;

Band fixedBand(qreal height, const QString &text = QString())
{
    Band band(height);
    if (!text.isEmpty())
        band.add(Element::makeText(QRectF(0, 0, 50, height), text, TextStyle()));
    return band;
}

TextStyle wrapping(qreal points = 10)
{
    TextStyle s;
    s.pointSize = points;
    s.wordWrap = true;
    return s;
}

// A page whose body is exactly `body` millimetres high.
Report reportWithBody(qreal body, qreal header, qreal footer)
{
    Report r;
    r.setPage(QPageSize(QSizeF(100, body + 20), QPageSize::Millimeter), QPageLayout::Portrait,
              QMarginsF(10, 10, 10, 10));
    r.setHeader(fixedBand(header));
    r.setFooter(fixedBand(footer));
    return r;
}

TEST(ReportTest, DetailBandsFlowOntoPagesBetweenHeaderAndFooter)
{
    struct Case {
        const char *name;
        qreal body, header, footer;
        QList<qreal> bands;
        QList<QList<int>> pages;
    };
    const Case cases[] = {
        {"no rows still give one page", 100, 10, 10, {}, {{}}},
        {"all fit", 100, 10, 10, {20, 20, 20, 20}, {{0, 1, 2, 3}}},
        {"exactly full", 100, 10, 10, {40, 40}, {{0, 1}}},
        {"one over starts a page", 100, 10, 10, {40, 40, 0.5}, {{0, 1}, {2}}},
        {"header and footer take room on every page",
         100,
         30,
         30,
         {20, 20, 20, 20, 20},
         {{0, 1}, {2, 3}, {4}}},
        {"a band taller than a page stands alone", 100, 10, 10, {10, 200, 10}, {{0}, {1}, {2}}},
    };
    for (const Case &c : cases) {
        Report r = reportWithBody(c.body, c.header, c.footer);
        for (qreal h : c.bands)
            r.addDetail(fixedBand(h));
        ASSERT_EQ(r.pageCount(), c.pages.size()) << c.name;
        for (int p = 0; p < c.pages.size(); ++p)
            EXPECT_EQ(r.detailsOnPage(p), c.pages[p]) << c.name << " page " << p;
    }
}

TEST(ReportTest, WrappedTextGrowsItsBandAndStretchingFramesFollow)
{
    const QString longText = QStringLiteral(
        "Quantidade de peça informada ultrapassou a quantidade restante possível em relação a "
        "matéria prima que entrou na produção!");
    Band grown(8);
    Element text = Element::makeText(QRectF(1, 1, 40, 6), longText, wrapping(9));
    text.grows = true;
    grown.add(text);
    Element frame = Element::makeFrame(QRectF(0, 0, 42, 8), 0.5);
    frame.stretches = true;
    grown.add(frame);

    const report::TextBlock &block = grown.block(0);
    EXPECT_GT(block.lines().size(), 2);
    for (const QString &line : block.lines())
        EXPECT_LE(report::TextBlock(line, TextStyle{.pointSize = 9}, 0).naturalWidthMm(), 40.01)
            << line;
    EXPECT_EQ(block.lines().join(QLatin1Char(' ')), longText);
    // The text's lines plus the designed space below it.
    EXPECT_NEAR(grown.heightMm(), 1 + block.heightMm() + 1, 1e-9);

    Band shortText(8);
    Element one = Element::makeText(QRectF(1, 1, 40, 6), QStringLiteral("Erro geral"), wrapping(9));
    one.grows = true;
    shortText.add(one);
    EXPECT_EQ(shortText.heightMm(), 8);
}

TEST(ReportTest, TextBlocksKeepTheirOwnLineBreaks)
{
    const report::TextBlock unwrapped(QStringLiteral("primeira\nsegunda"), TextStyle(), 5);
    EXPECT_EQ(unwrapped.lines(),
              (QStringList{QStringLiteral("primeira"), QStringLiteral("segunda")}));
    EXPECT_NEAR(unwrapped.heightMm(), 2 * unwrapped.lineHeightMm(), 1e-9);
    // Without word wrap a long line stays whole, whatever the box.
    EXPECT_EQ(report::TextBlock(QStringLiteral("uma linha longa"), TextStyle(), 2).lines().size(),
              1);
}

// Draws the page and tells whether anything dark lies in a band of the page.
bool inkIn(const QImage &page, qreal pxPerMm, qreal topMm, qreal bottomMm)
{
    for (int y = qRound(topMm * pxPerMm); y < qRound(bottomMm * pxPerMm) && y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(ReportTest, PagesDrawHeaderDetailsAndFooterInTheirPlaces)
{
    Report r = reportWithBody(100, 10, 10);
    Band header(10);
    header.add(Element::makeLine(QPointF(0, 5), QPointF(80, 5), 1));
    r.setHeader(header);
    Band detail(10);
    detail.add(Element::makeFrame(QRectF(0, 2, 80, 6), 1));
    for (int i = 0; i < 9; ++i)
        r.addDetail(detail);
    ASSERT_EQ(r.pageCount(), 2);

    const qreal px = 4;
    const QImage second = r.pageImage(1, px);
    EXPECT_EQ(second.size(), QSize(400, 480));
    EXPECT_FALSE(inkIn(second, px, 0, 10)) << "top margin";
    EXPECT_TRUE(inkIn(second, px, 10, 20)) << "header on the second page too";
    EXPECT_TRUE(inkIn(second, px, 20, 30)) << "the ninth row";
    EXPECT_FALSE(inkIn(second, px, 30, 110)) << "nothing after the last row";
}

class ReportPdfTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(ReportPdfTest, FooterShowsEachPagesNumberAndTheReportsDate)
{
    Report r = reportWithBody(100, 10, 10);
    r.setTitle(QStringLiteral("Teste"));
    r.setDate(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
    Band footer(10);
    TextStyle small{.pointSize = 8};
    footer.add(Element::makeVariable(QRectF(0, 2, 30, 6), Element::Variable::PageNumber,
                                     QStringLiteral("Pag.: %1"), small));
    footer.add(Element::makeVariable(QRectF(30, 2, 50, 6), Element::Variable::DateTime,
                                     QStringLiteral("Emitido %1"), small));
    r.setFooter(footer);
    for (int i = 0; i < 12; ++i)
        r.addDetail(fixedBand(10, QStringLiteral("linha %1").arg(i + 1)));

    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    r.savePdf(path);
    const auto text = pdfText(path);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_EQ(pdfPageCount(*text), 2);
    EXPECT_TRUE(text->contains(QStringLiteral("Pag.: 1")));
    EXPECT_TRUE(text->contains(QStringLiteral("Pag.: 2")));
    EXPECT_EQ(text->count(QStringLiteral("Emitido 15/12/2026 09:30:05")), 2);
    EXPECT_TRUE(text->contains(QStringLiteral("linha 12")));
}

TEST_F(ReportPdfTest, AFileThatCannotBeWrittenIsAnError)
{
    Report r;
    EXPECT_THROW(r.savePdf(dir.filePath(QStringLiteral("no/such/folder/r.pdf"))),
                 std::runtime_error);
}

} // namespace
