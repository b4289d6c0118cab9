#include "console/ZoomPreview.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Zoom = report::PageView::Zoom;

TEST(ZoomPreviewTest, EachItemStandsForItsViewerSetting)
{
    struct Case {
        QString item;
        Zoom modo;
        int percentual;
    };
    const Case cases[] = {
        {QStringLiteral("Largura da Página"), Zoom::PageWidth, 100},
        {QStringLiteral("Página Inteira"), Zoom::WholePage, 100},
        {QStringLiteral("Tamanho Normal"), Zoom::Percentage, 100},
        {QStringLiteral("10%"), Zoom::Percentage, 10},
        {QStringLiteral("25%"), Zoom::Percentage, 25},
        {QStringLiteral("50%"), Zoom::Percentage, 50},
        {QStringLiteral("75%"), Zoom::Percentage, 75},
        {QStringLiteral("100%"), Zoom::Percentage, 100},
        {QStringLiteral("150%"), Zoom::Percentage, 150},
    };
    ASSERT_EQ(ZoomPreview::Itens().size(), std::size(cases));
    for (const Case &c : cases) {
        EXPECT_TRUE(ZoomPreview::Itens().contains(c.item)) << c.item;
        const auto opcao = ZoomPreview::DoItem(c.item);
        ASSERT_TRUE(opcao.has_value()) << c.item;
        EXPECT_EQ(opcao->modo, c.modo) << c.item;
        if (c.modo == Zoom::Percentage) {
            EXPECT_EQ(opcao->percentual, c.percentual) << c.item;
        }
    }
    EXPECT_FALSE(ZoomPreview::DoItem(QStringLiteral("200%")).has_value());
    EXPECT_FALSE(ZoomPreview::DoItem(QString()).has_value());
}

} // namespace
