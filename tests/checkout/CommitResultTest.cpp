/*
 * Tests the page shown after a submission or payment. showResult pushes it onto PaymentFixture's
 * navigation stack with an origin id, a fixed title and description, and an optional coupon list.
 * The tests check that the voucher notice appears only for a usable coupon list, that the title
 * and the list button depend on the origin, that the coupons and home buttons work, and that the
 * registered Screens makers build the real page. SetUp replaces the coupon page with a PageProbe
 * so the coupons button can be checked by class name.
 */
#include "app/MainViewController.h"
#include "checkout/CommitResultViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/ui/AttributedString.h"
#include "tests/checkout/PaymentFixture.h"

namespace {

using namespace paytest;

class CommitResultPage : public PaymentFixture {
protected:
    void SetUp() override
    {
        PaymentFixture::SetUp();
        // The maker returns a probe named CouponViewController with kind 1. TearDown in
        // PaymentFixture resets Screens, so the replacement lasts for one test.
        Screens::shared().myCouponsBackToRoot = [] { return std::make_shared<PageProbe>("CouponViewController", 1); };
    }

    // Layout runs after the push so the harness can find and tap the page's texts. With the
    // default empty coupons, no notice is shown.
    std::shared_ptr<CommitResultViewController> showResult(int origin, const std::string& coupons = {})
    {
        auto page = std::make_shared<CommitResultViewController>();
        page->setEFromViewID(origin);
        page->setResultTitle("支付成功");
        page->setResultDesc("订单编号:S1");
        page->setCouponsStr(coupons);
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        return page;
    }
};

TEST_F(CommitResultPage, ShowsTheVoucherNoticeOnlyForAListWithVouchers)
{
    const std::string notice2x10 = "亲，2张10.00元的代金券已入账，送的哟~\n请进入我的优惠券查看。";
    struct Case {
        std::string coupons;
        std::string notice; // empty: hidden
    };
    // Only the first array entry counts, and it must be an object with a non-zero couponsNum.
    // Numbers given as strings are accepted, a missing price shows as 0.00, and a later entry such
    // as {5,1} is ignored. A zero or missing count, a non-object entry, an empty array, a bare
    // object, text that isn't JSON and an empty string all hide the notice.
    for (auto& c : std::vector<Case> {
             { R"([{"couponsNum":2,"price":10}])", notice2x10 },
             { R"([{"couponsNum":"2","price":"10"},{"couponsNum":5,"price":1}])", notice2x10 },
             { R"([{"couponsNum":1}])", "亲，1张0.00元的代金券已入账，送的哟~\n请进入我的优惠券查看。" },
             { R"([{"couponsNum":0,"price":10}])", "" },
             { R"([{"price":10}])", "" },
             { R"([1])", "" },
             { R"([])", "" },
             { R"({"couponsNum":2})", "" },
             { "not json", "" },
             { "", "" },
         }) {
        auto page = showResult(2, c.coupons);
        EXPECT_EQ(page->couponNoticeShown(), !c.notice.empty()) << c.coupons;
        EXPECT_EQ(page->couponNoticeText(), c.notice) << c.coupons;
        if (!c.notice.empty()) {
            auto* text = page->couponNoticeAttributed();
            ASSERT_TRUE(text);
            // The offset is counted in UTF-16 units because the attributed string is indexed that
            // way. The coupons link starts where "我的优惠券" starts, while the first character stays
            // uncoloured.
            auto at = ui::utf16Length(c.notice.substr(0, c.notice.find("我的优惠券")));
            EXPECT_TRUE(text->attributesAt(at).color) << "the coupons link is coloured";
            EXPECT_FALSE(text->attributesAt(0).color);
        }
        // Popping back to the root means each case pushes its page onto a stack holding only the
        // root.
        navigation->popToRootViewController(false);
    }
}

TEST_F(CommitResultPage, TitlesAndLinksFollowTheOrigin)
{
    struct Case {
        int origin;
        std::string title;
        std::string list; // the class pushed by the matching-list action; empty: nothing
        int parameter;
        std::string caption; // the action names the list it opens
    };
    // Origin 3 alone gets the other title, and origin 7 opens nothing, so the result page stays on
    // top. The last number is what the pushed list receives (1 or 0), checked on whichever page
    // type actually opens.
    for (auto& c : std::vector<Case> {
             { 0, "提交结果", "MyPostRepairViewController", 1, "我的报事" },
             { 1, "提交结果", "PersonalCenterMyOrderViewController", 1, "我的订单" },
             { 2, "提交结果", "PersonalCenterMyOrderViewController", 0, "我的订单" },
             { 3, "支付结果", "PersonalCenterMyOrderViewController", 0, "我的订单" },
             { 4, "提交结果", "ServiceOrderWebViewController", 1, "我的订单" },
             { 7, "提交结果", "", 0, "我的订单" },
         }) {
        SCOPED_TRACE(c.origin);
        auto page = showResult(c.origin);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_TRUE(harness.findByText("支付成功"));
        EXPECT_TRUE(harness.findByText("订单编号:S1"));
        // A details link must not appear for any origin.
        EXPECT_FALSE(harness.findByText("查看详情")) << "no promise of the order's details";
        ASSERT_TRUE(harness.tapText(c.caption));
        window->layoutIfNeeded();
        auto top = navigation->topViewController();
        if (c.list.empty()) {
            EXPECT_EQ(top, page);
        } else {
            EXPECT_EQ(top->className(), c.list);
            // Only the cast that matches the pushed page succeeds: the probe's kind comes from the
            // myOrders maker that PaymentFixture installs, while the repair and service-order
            // pages report their own values.
            if (auto probe = std::dynamic_pointer_cast<PageProbe>(top)) {
                EXPECT_EQ(probe->kind, c.parameter);
            }
            if (auto posts = std::dynamic_pointer_cast<MyPostRepairViewController>(top)) {
                EXPECT_EQ(posts->leftOp(), c.parameter);
            }
            if (auto orders = std::dynamic_pointer_cast<ServiceOrderWebViewController>(top)) {
                EXPECT_EQ(orders->orderType(), c.parameter);
            }
        }
        navigation->popToRootViewController(false);
    }
}

TEST_F(CommitResultPage, CouponsAndHomeButtons)
{
    auto page = showResult(2);
    ASSERT_TRUE(harness.tapText("我的优惠券"));
    window->layoutIfNeeded();
    EXPECT_EQ(navigation->topViewController()->className(), "CouponViewController");
    navigation->popViewController(false);
    window->layoutIfNeeded();

    // The app is launched only after the coupon check. The page must still be inside a navigation
    // controller when toRootView runs, and afterwards the app window's root must be a
    // MainViewController.
    app->didFinishLaunchingWithOptions();
    ASSERT_TRUE(page->navigationController());
    page->toRootView();
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(app->window()->rootViewController()));
}

TEST_F(CommitResultPage, RegisteredMakersBuildTheRealPage)
{
    // These makers are registered by registerCheckoutScreens in the fixture's SetUp. The coupon
    // maker takes origin, title, description and coupons in that order; the plain maker takes no
    // coupons.
    auto made = Screens::make(Screens::shared().commitResultWithCoupons, "CommitResultViewController", 4,
        std::string("支付成功"), std::string("订单编号:S1"), std::string(R"([{"couponsNum":1,"price":5}])"));
    auto page = std::dynamic_pointer_cast<CommitResultViewController>(made);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->eFromViewID(), 4);
    EXPECT_EQ(page->couponsStr(), R"([{"couponsNum":1,"price":5}])");
    auto plain = std::dynamic_pointer_cast<CommitResultViewController>(
        Screens::make(Screens::shared().commitResult, "CommitResultViewController", 0, std::string("提交成功"), std::string("x")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->resultTitle(), "提交成功");
}

}
