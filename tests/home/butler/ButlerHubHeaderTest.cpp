/*
 * Checks how the butler hub's banner header drives its carousel from the picture paths and the
 * continuous flag handed to loadHeaderCell. Each load replaces the header's data, sets cycling and
 * auto-scrolling, keeps the four-second interval, and after settling counts one download per path
 * while the placeholder image stays the same.
 */
#include "home/butler/HouseKeepHeadCollectionReusableView.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/Image.h"
#include "tests/home/HomeViewsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(HomeViewsFixture, HubHeaderCyclesAsItsLoaderSays)
{
    auto header = HouseKeepHeadCollectionReusableView::make();
    header->setFrame(ui::Rect(0, 0, 375, 180));
    // Before any load the carousel already cycles, as its layout sets it up.
    EXPECT_TRUE(header->cycleBannerView()->cycles()) << "cycling as it comes from its layout";
    EXPECT_EQ(header->cycleBannerView()->placeholderImage().name(), "HouseKeepSildeDefaultImg");

    struct Case {
        std::vector<std::string> paths;
        bool continuous;
        bool cycles, turns;
    };
    // Two paths with the flag on both cycle and turn; with the flag off they do neither; one path
    // or none still cycles but never auto-scrolls.
    for (auto& c : { Case { { "goods/rice.jpg", "goods/milk.jpg" }, true, true, true },
             Case { { "goods/rice.jpg", "goods/milk.jpg" }, false, false, false },
             Case { { "goods/rice.jpg" }, true, true, false }, Case { {}, true, true, false } }) {
        header->loadHeaderCell(c.paths, c.continuous);
        EXPECT_EQ(header->data(), c.paths);
        EXPECT_EQ(header->cycleBannerView()->cycles(), c.cycles) << c.paths.size() << " " << c.continuous;
        EXPECT_EQ(header->cycleBannerView()->isAutoScrolling(), c.turns) << c.paths.size() << " " << c.continuous;
        EXPECT_EQ(header->cycleBannerView()->autoScrollInterval(), 4);
        // Settling lets the downloads started by the load run before they are counted.
        settle();
        EXPECT_EQ(header->imageDownUrlCount(), c.paths.size());
    }
    EXPECT_EQ(header->cycleBannerView()->placeholderImage().name(), "HouseKeepSildeDefaultImg");
}
}
