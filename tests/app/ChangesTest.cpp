/*
 * Checks ChangeWatch, which listens for change kinds posted through Changes. A watch's onChange
 * runs for each post of a kind it listens to. take reports whether one arrived since the last take
 * and clears it, and several posts before one take count once. A watch stays observed in
 * NotificationCenter under each kind's notification name until it is destroyed.
 */
#include "app/Changes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ChangesTest, AWatchHearsOnlyItsKindsAndTakesEachChangeOnce)
{
    ChangeWatch cart { Changes::Kind::CartLines };
    ChangeWatch orders { Changes::Kind::Orders, Changes::Kind::AfterSales };
    std::vector<Changes::Kind> heard;
    orders.onChange = [&](Changes::Kind kind) { heard.push_back(kind); };

    Changes::post(Changes::Kind::AfterSales);
    EXPECT_FALSE(cart.take());
    EXPECT_TRUE(orders.take());
    EXPECT_FALSE(orders.take());
    EXPECT_EQ(heard, std::vector<Changes::Kind> { Changes::Kind::AfterSales });

    Changes::post(Changes::Kind::CartLines);
    Changes::post(Changes::Kind::CartLines);
    EXPECT_TRUE(cart.take());
    EXPECT_FALSE(cart.take());
}

TEST(ChangesTest, AWatchGoneHearsNothingMore)
{
    auto watch = std::make_unique<ChangeWatch>(std::initializer_list<Changes::Kind> { Changes::Kind::Listings });
    int calls = 0;
    watch->onChange = [&](Changes::Kind) { ++calls; };
    Changes::post(Changes::Kind::Listings);
    auto name = Changes::notificationName(Changes::Kind::Listings);
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(name), 1u);
    watch.reset();
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount(name), 0u);
    Changes::post(Changes::Kind::Listings);
    EXPECT_EQ(calls, 1);
}

}
