#include "platform/report/PageView.h"

#include <gtest/gtest.h>

namespace {

using report::PageView;

TEST(PageViewTest, PagingStaysInsideTheReport)
{
    PageView view;
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_FALSE(view.goTo(1));
    EXPECT_EQ(view.statusText(), QString());

    view.setPageCount(3);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_FALSE(view.prior());
    EXPECT_TRUE(view.next());
    EXPECT_TRUE(view.last());
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_FALSE(view.next());
    for (int refused : {0, -1, 4, 1000})
        EXPECT_FALSE(view.goTo(refused)) << refused;
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_TRUE(view.goTo(2));
    EXPECT_EQ(view.statusText(), QStringLiteral("Página 2 de 3"));
    EXPECT_TRUE(view.first());
    EXPECT_EQ(view.currentPage(), 1);
}

TEST(PageViewTest, ZoomScalesThePageToTheViewportOrTheScreen)
{
    const QSizeF a4(210, 297);
    const QSize viewport(1000, 800);
    const int dead = 30;
    const qreal screen = 96 / 25.4;
    struct Case {
        const char *name;
        PageView::Zoom zoom;
        int percentage;
        qreal expected;
    };
    const Case cases[] = {
        {"page width", PageView::Zoom::PageWidth, 0, (1000 - 60) / 210.0},
        {"whole page: the height limits", PageView::Zoom::WholePage, 0, (800 - 60) / 297.0},
        {"100%", PageView::Zoom::Percentage, 100, screen},
        {"10%", PageView::Zoom::Percentage, 10, screen * 0.10},
        {"150%", PageView::Zoom::Percentage, 150, screen * 1.5},
    };
    for (const Case &c : cases) {
        PageView view;
        if (c.zoom == PageView::Zoom::Percentage)
            view.setPercentage(c.percentage);
        else
            view.setZoom(c.zoom);
        EXPECT_NEAR(view.scale(a4, viewport, dead, screen), c.expected, 1e-9) << c.name;
    }
    PageView wide;
    wide.setZoom(PageView::Zoom::WholePage);
    EXPECT_NEAR(wide.scale(a4, QSize(300, 2000), dead, screen), (300 - 60) / 210.0, 1e-9)
        << "whole page: the width limits";
}

} // namespace
