/*
 * Checks the first-sign-in coupon from hand-out to the coupon list. The fixture clears any
 * scripted reply for the marketing check path, so the stub answers for itself and the coupon is
 * due. The test signs in and finds the gift picture up on the home page, with the hand-out
 * recorded for resident "1001". It then opens the gift and goes through tab 4 to the coupon page.
 * There the coupon is picked out by its seller name and its type and price are checked.
 */
#include "checkout/coupons/Coupon.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "home/tab/HomeCashCoupon.h"
#include "home/tab/HomeViewController.h"
#include "server/MarketingService.h"
#include "tests/journeys/StandInJourney.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The demo resident signs in for the first time: the marketing service answers for itself, so the coupon is due.
class FirstSignInCouponJourney : public journeytest::StandInJourney {
protected:
    void prepareServices() override
    {
        services.module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, std::nullopt);
    }
};

}

// The home page's hand-out says the cash coupon was given; it is then among the resident's usable coupons.
TEST_F(FirstSignInCouponJourney, TheHandedOutCashCouponIsAmongMyCoupons)
{
    auto tabs = signInWithSmsCode("13800138000");
    ASSERT_TRUE(tabs);
    settle();
    auto homeStack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    auto home = homeStack ? std::dynamic_pointer_cast<HomeViewController>(homeStack->topViewController()) : nullptr;
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->cashCoupon() && home->cashCoupon()->isShowing()) << "the gift picture is up";
    // The stub records the hand-out as soon as the home page asks for it, before the gift is
    // opened.
    EXPECT_TRUE(services.module<operatorstub::MarketingService>().handedOut("1001"));
    home->cashCoupon()->openBtn();
    settle();

    // Lays out first so the tab bar's buttons have frames that a tap can hit.
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tap(tabs->tabBar()->itemButton(4)));
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
    ASSERT_TRUE(me);
    auto centre = me->topViewController();
    settle();
    app->window()->layoutIfNeeded();
    // Takes away any toast left from signing in, so it cannot cover the row tapped next.
    AppToast::shareInstance()->removeFromSuperview();
    // The search is rooted at the personal centre's view, so only its row can match the text.
    ASSERT_TRUE(harness.tapText("我的优惠券", { .root = centre->view().get() }));
    settle();
    app->window()->layoutIfNeeded();
    auto coupons = std::dynamic_pointer_cast<CouponViewController>(me->topViewController());
    ASSERT_TRUE(coupons);
    auto& listed = coupons->couponDataArray();
    // The hand-out's coupon is told apart from the others by its seller name alone.
    auto given = std::find_if(listed.begin(), listed.end(),
        [](const std::shared_ptr<Coupon>& coupon) { return coupon->sellerName() == std::optional<std::string>("开门有礼"); });
    ASSERT_NE(given, listed.end()) << "the hand-out's coupon is listed among the usable ones";
    EXPECT_EQ((*given)->ticketstype(), std::optional<std::string>("1"));
    EXPECT_EQ((*given)->preferentialPrice(), std::optional<std::string>("10"));
    harness.snapshot("journey-first-sign-in-coupon");
}
