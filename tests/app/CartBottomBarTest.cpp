/*
 * Tests the single CartBottomBar the whole process shares. They check its first state and that a
 * later request returns the same bar in the state it was left. They also check when the
 * count-change block runs, how the type picks the cart icon or the text, and that the last page to
 * set the tap blocks owns the taps. The WithCart fixture fills a real cart database, then shows
 * how a detail page and the cart page turn counts into the badge and the total.
 */
#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "app/ShopCartModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The bar lives for the whole process and is never reset, so each test sets what it relies on, as a page does.
class CartBottomBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The window comes with the fixture and is shown first. The bar is fetched rather than
        // made, because it is shared.
        window->makeKeyAndVisible();
        bar = CartBottomBar::instanceCartBottomBar();
    }
    // Taking the bar off the window lets the next test add it to a fresh one.
    void TearDown() override { bar->removeFromSuperview(); }

    // What a page does when it shows the bar.
    void takeOver(int64_t type, const std::string& title, std::vector<std::string>& taps, const std::string& page)
    {
        // The height comes from the bar's own constant, which puts the bar at the bottom of a
        // 667-point window.
        bar->setFrame(ui::Rect(0, 667 - CartBottomBar::height, 375, CartBottomBar::height));
        bar->setCartBottomType(type);
        bar->rightBtn()->setTitle(title);
        // Each block tags its tap with the page name, so a test can tell which page's block ran.
        bar->setRightBtnClickBlock([&taps, page] { taps.push_back(page + " right"); });
        bar->setLeftBtnClickBlock([&taps, page] { taps.push_back(page + " left"); });
        window->addSubview(bar);
        window->layoutIfNeeded();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>() };
    std::shared_ptr<CartBottomBar> bar;
    testsupport::UiHarness harness;
};

using CartBottomBarDeathTest = CartBottomBarTest;

// The bar is made once per process, so its first state is checked in a process of its own.
TEST_F(CartBottomBarDeathTest, TheFirstRequestMakesTheBarAsTheInterfaceDescribes)
{
    // The threadsafe style runs the test binary again for the child, which gets a bar no other
    // test has touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit hands the result back as the exit code without running static destructors or exit
    // handlers.
    EXPECT_EXIT(
        {
            auto fresh = CartBottomBar::instanceCartBottomBar();
            int changes = 0;
            fresh->setTotalCountChangeBlock([&changes](int64_t) { ++changes; });
            fresh->setTotalCount(0);
            bool ok = fresh->frame() == ui::Rect(0, 0, 375, 50) && fresh->cartType() == 0 && fresh->totalCount() == 0
                && fresh->leftCartView()->isHidden() && !fresh->leftLabel()->isHidden()
                && fresh->leftCartCountBtn()->titleLabel()->textAlignment() == ui::TextAlignment::Center
                && fresh->leftCartCountBtn()->isDescendantOf(fresh->leftCartView().get())
                && fresh->rightBtn()->isDescendantOf(fresh->settleView().get())
                && fresh->leftLabel()->isDescendantOf(fresh->totalView().get()) && changes == 0;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(CartBottomBarTest, LaterRequestsReturnTheBarAsTheLastPageLeftIt)
{
    // Each value set here is one a page could leave behind, and the next request must hand all of
    // them back.
    bar->setFrame(ui::Rect(0, 100, 320, 50));
    bar->setCartBottomType(1);
    bar->leftLabel()->setText("已选 2 件");
    bar->setTotalCountChangeBlock([](int64_t) {});
    auto again = CartBottomBar::instanceCartBottomBar();
    EXPECT_EQ(again, bar);
    EXPECT_EQ(again->frame(), ui::Rect(0, 100, 320, 50));
    EXPECT_EQ(again->cartType(), 1);
    EXPECT_EQ(again->leftLabel()->text(), "已选 2 件");
    EXPECT_TRUE(again->totalCountChangeBlock());
    // Clearing the block keeps this test's empty lambda from running in later tests.
    bar->setTotalCountChangeBlock(nullptr);
}

TEST_F(CartBottomBarTest, TheChangeBlockRunsOnlyWhenTheCountChanges)
{
    // The count starts at 0 with no block set, so the first 0 in the sequence is not a change.
    bar->setTotalCountChangeBlock(nullptr);
    bar->setTotalCount(0);
    auto badge = bar->leftCartCountBtn()->currentTitle();
    std::vector<int64_t> seen;
    bar->setTotalCountChangeBlock([&seen](int64_t count) { seen.push_back(count); });
    for (int64_t count : { 0, 3, 3, 5, 0, 0 })
        bar->setTotalCount(count);
    // The first 0 matches the start and the repeated 3 and 0 match the value before them, so only
    // 3, 5 and 0 reach the block.
    EXPECT_EQ(seen, (std::vector<int64_t> { 3, 5, 0 }));
    EXPECT_EQ(bar->totalCount(), 0);
    EXPECT_EQ(bar->leftCartCountBtn()->currentTitle(), badge) << "the bar sets no text itself";

    bar->setTotalCountChangeBlock(nullptr);
    bar->setTotalCount(9);
    EXPECT_EQ(bar->totalCount(), 9) << "without a block the count still changes";
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CartBottomBarTest, TypeOneShowsTheCartIconEveryOtherTypeTheText)
{
    struct Case {
        int64_t type;
        bool icon;
    };
    // Type 1 comes again last, after the other types, to show that the icon comes back rather than
    // staying hidden.
    for (auto c : { Case { 1, true }, Case { 0, false }, Case { 2, false }, Case { -1, false }, Case { 1, true } }) {
        bar->setCartBottomType(c.type);
        EXPECT_EQ(bar->cartType(), c.type);
        EXPECT_EQ(!bar->leftCartView()->isHidden(), c.icon) << c.type;
        EXPECT_EQ(!bar->leftLabel()->isHidden(), !c.icon) << c.type;
    }
}

TEST_F(CartBottomBarTest, TheLatestPageOwnsTheTaps)
{
    std::vector<std::string> taps;
    takeOver(1, "加入购物车", taps, "detail");
    // The second page's blocks replace the first page's, so only "second detail" shows up in the
    // taps.
    takeOver(1, "加入购物车", taps, "second detail");

    ASSERT_TRUE(harness.tap(bar->rightBtn()));
    ASSERT_TRUE(harness.tap(bar->leftCartView()));
    // The badge takes no touches of its own: a finger on it taps the icon area.
    auto badge = bar->leftCartCountBtn();
    // The badge's centre in window coordinates (nullptr names the window). A raw touch there
    // checks which view hit-testing picks.
    auto onBadge = badge->convertPointToView(ui::Point { badge->bounds().midX(), badge->bounds().midY() }, nullptr);
    ui::Touch touch;
    touch.location = onBadge;
    touch.timestamp = foundation::Clock::now();
    window->sendTouchBegan(touch);
    window->sendTouchEnded(touch);
    // The three taps are the right button, the cart area, and then the badge, which counts as a
    // second left tap.
    EXPECT_EQ(taps, (std::vector<std::string> { "second detail right", "second detail left", "second detail left" }));

    taps.clear();
    // With both blocks cleared, the taps still land but call nothing.
    bar->setRightBtnClickBlock(nullptr);
    bar->setLeftBtnClickBlock(nullptr);
    ASSERT_TRUE(harness.tap(bar->rightBtn()));
    ASSERT_TRUE(harness.tap(bar->leftCartView()));
    EXPECT_TRUE(taps.empty());
}

// A page shows the cart's state through the bar: the detail page the units in the cart on the badge, the cart
// page the ticked lines' total on the left.
class CartBottomBarWithCartTest : public CartBottomBarTest {
protected:
    void SetUp() override
    {
        CartBottomBarTest::SetUp();
        // The cart files its lines by account and project, so both are saved before any line goes
        // in.
        LoginConfig::Instance().saveUserInfo({ { "userId", "u-1" }, { "userAccount", "13800138000" } }, 2);
        foundation::UserDefaults::standard().setString("projectId", "7");
        // A at 10.00 twice and B at 0.35 once make 3 units, worth 20.35 for both lines together.
        add("A", "red", "10.00", 2);
        add("B", "one", "0.35", 1);
    }
    void TearDown() override
    {
        CartBottomBarTest::TearDown();
        // The change blocks capture this fixture, so they are dropped before the fixture goes
        // away.
        bar->setTotalCountChangeBlock(nullptr);
        DBOperation::Instance().close();
    }
    static void add(const std::string& id, const std::string& style, const std::string& price, int times)
    {
        CartWares wares;
        wares.goodsId = id;
        wares.goodsName = "Goods " + id;
        wares.goodsPrice = price;
        wares.selectedStyle = style;
        for (int i = 0; i < times; ++i)
            DBOperation::Instance().insertWaresData(wares);
    }
};

TEST_F(CartBottomBarWithCartTest, TheBadgeFollowsTheUnitsInTheCart)
{
    std::vector<std::string> taps;
    takeOver(1, "加入购物车", taps, "detail");
    // The count is set to zero before the block goes in, so the first real count is always a
    // change.
    bar->setTotalCount(0);
    bar->setTotalCountChangeBlock([this](int64_t count) { bar->leftCartCountBtn()->setTitle(std::to_string(count)); });

    // 3 units, A twice and B once; the block writes the number on the badge.
    bar->setTotalCount(DBOperation::Instance().getTotalWaresAndServicesCountInCart());
    EXPECT_EQ(bar->leftCartCountBtn()->currentTitle(), "3");
    // One more B makes 4 units, still on two lines.
    add("B", "one", "0.35", 1);
    bar->setTotalCount(DBOperation::Instance().getTotalWaresAndServicesCountInCart());
    EXPECT_EQ(bar->leftCartCountBtn()->currentTitle(), "4");
    window->layoutIfNeeded();
    EXPECT_TRUE(testsupport::UiHarness::isVisible(*bar->leftCartCountBtn()));
    EXPECT_FALSE(testsupport::UiHarness::isVisible(*bar->leftLabel()));
    EXPECT_FALSE(harness.snapshot("cart-bar-detail").empty());
}

TEST_F(CartBottomBarWithCartTest, TheCartPageShowsTheTickedTotal)
{
    std::vector<std::string> taps;
    takeOver(0, "结算", taps, "cart");
    // Type 0 lines of project 7, newest first: B, then A.
    auto lines = DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0);
    ASSERT_EQ(lines.size(), 2u);
    bar->setTotalCount(0);
    bar->setTotalCountChangeBlock([this, lines](int64_t ticked) {
        // The ticked count takes that many lines from the front of the list. With 2 that is both
        // lines: 10.00 × 2 + 0.35 = 20.35.
        ShopCartModel::List chosen(lines.begin(), lines.begin() + ticked);
        bar->leftLabel()->setText("合计: ¥" + ShopCartModel::priceText(ShopCartModel::calculationPriceCents(chosen)));
        bar->rightBtn()->setTitle("结算(" + std::to_string(ticked) + ")");
    });

    bar->setTotalCount(2);
    EXPECT_EQ(bar->leftLabel()->text(), "合计: ¥20.35");
    EXPECT_EQ(bar->rightBtn()->currentTitle(), "结算(2)");
    window->layoutIfNeeded();
    EXPECT_TRUE(testsupport::UiHarness::isVisible(*bar->leftLabel()));
    EXPECT_FALSE(testsupport::UiHarness::isVisible(*bar->leftCartView()));
    EXPECT_FALSE(harness.snapshot("cart-bar-cart").empty());

    // The right button is found by its new title, and the tap runs the cart page's block.
    ASSERT_TRUE(harness.tapText("结算(2)"));
    EXPECT_EQ(taps, std::vector<std::string> { "cart right" });
}

}
