/*
 * Checks pages from other subsystems that the foundation and the personal centre open, against
 * what those openers expect: titles, photo deletion, star scores, back navigation, cart
 * presentation, cart lines and values set before opening. Most tests build a screen, show it
 * through showPushed on a fresh window, and inspect it with the harness or through its own
 * accessors. The fixture resets the platform before and after each test and drops the window in
 * between, so no test sees another's window or stack.
 */
#include "access/visitors/TimeViewController.h"
#include "app/AppDelegate.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrderListViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "home/bills/MyPropertyBillViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/parcels/MyExpressViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "mall/WaresDetail.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/PersonalCenterMsgBoardViewController.h"
#include "orders/comments/PersonalCenterArbitrateViewController.h"
#include "orders/comments/PersonalCenterCommodityCommentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The screens of other subsystems that the foundation and the personal centre open, as far as those openers
// rely on them today.
class NeighbourScreens : public ::testing::Test {
protected:
    void SetUp() override { apptest::resetPlatform(); }
    void TearDown() override
    {
        // The window goes first, so the screens it holds are released before the platform is reset
        // again.
        window.reset();
        apptest::resetPlatform();
    }

    // Shows the screen pushed above a plain root, as its openers show it.
    void showPushed(const std::shared_ptr<ui::ViewController>& screen)
    {
        // Every call builds a new window and stack and replaces the fixture's pointers, so a loop
        // can show one screen per pass without earlier screens staying on the stack.
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // A plain root sits under the screen, so the screen is second on the stack and gets the
        // pushed-page treatment its openers rely on.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        window->setRootViewController(navigation);
        // Unanimated, so the stack is final when the call returns and the layout below sees the
        // screen on top.
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    // Finds views by text, taps them and takes snapshots for the tests below.
    testsupport::UiHarness harness;
};

TEST_F(NeighbourScreens, PagesShowTheTitlesTheirOpenersName)
{
    struct Case {
        // A factory rather than a screen, so every pass builds and shows a fresh page.
        std::function<std::shared_ptr<ui::ViewController>()> make;
        const char* title;
    };
    const Case cases[] = {
        { [] { return std::make_shared<MessageDetailViewController>(); }, "消息详情" },
        { [] { return std::make_shared<MyExpressViewController>(); }, "快递订单" },
        { [] { return std::make_shared<MyPropertyBillViewController>(); }, "缴费订单" },
        { [] { return std::make_shared<MyPostRepairViewController>(); }, "我的报事" },
        { [] { return std::make_shared<ServiceOrderWebViewController>(); }, "服务订单" },
        { [] { return std::make_shared<ShoppingCartViewController>(); }, "购物车" },
        { [] { return std::make_shared<MyCouponsViewController>(); }, "我的团购券" },
        { [] { return std::make_shared<GrouponOrderListViewController>(); }, "团购订单" },
        { [] { return std::make_shared<MyFleaMarketViewController>(); }, "我的跳蚤市场" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto screen = c.make();
        showPushed(screen);
        EXPECT_EQ(screen->title(), c.title);
        // The search starts at the navigation controller's view, so the title must be on screen in
        // that hierarchy, not only stored on the controller.
        EXPECT_TRUE(harness.findByText(c.title, { .root = navigation->view().get() })) << "on the navigation bar";
    }
}

// Builds a Form with three 1×1 photos whose pixel is 0xff000000 + i, so the low byte names each
// photo's first position (0, 1, 2). It sends each index to clickDel in order and returns the low
// bytes of the photos left, e.g. {1} gives "0","2".
template<class Form>
std::vector<std::string> afterDeleting(std::initializer_list<int64_t> indexes)
{
    auto form = std::make_shared<Form>();
    std::vector<ui::Image> photos;
    for (int i = 0; i < 3; ++i)
        photos.push_back(ui::Image::fromPixels(1, 1, { 0xff000000u + static_cast<uint32_t>(i) }));
    form->setPhotos(photos);
    // The photo viewer holds the form only as its delete delegate.
    std::shared_ptr<ImageDetailViewDelegate> delegate = form;
    for (auto index : indexes)
        delegate->clickDel(static_cast<int>(index));
    std::vector<std::string> left;
    for (auto& photo : form->photos())
        left.push_back(std::to_string(photo.pixels().front() & 0xff));
    return left;
}

TEST_F(NeighbourScreens, PhotoFormsDropTheDeletedPhotoOnly)
{
    using Deleting = std::function<std::vector<std::string>(std::initializer_list<int64_t>)>;
    // Each entry is the helper instantiated for one form type, so all forms run the same three
    // cases.
    const std::pair<const char*, Deleting> forms[] = {
        { "repair", afterDeleting<PostRepairEditViewController> },
        { "service booking", afterDeleting<ServiceOrderViewController> },
        { "after-sale", afterDeleting<AfterSaleApplyViewController> },
        { "message board", afterDeleting<PersonalCenterMsgBoardViewController> },
        { "arbitration", afterDeleting<PersonalCenterArbitrateViewController> },
        { "goods review", afterDeleting<PersonalCenterCommodityCommentViewController> },
        { "flea market", afterDeleting<FleaMarketPublishViewController> },
    };
    for (auto& [name, deleting] : forms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(deleting({ 1 }), (std::vector<std::string> { "0", "2" }));
        // Indexes apply to the current list: the first 0 drops photo 0 (leaving 1, 2), the second
        // drops photo 1, now at index 0, leaving "2".
        EXPECT_EQ(deleting({ 0, 0 }), (std::vector<std::string> { "2" }));
        // Index 3 is one past the end and -1 is before the start; both leave the three photos as
        // they were.
        EXPECT_EQ(deleting({ 3, -1 }), (std::vector<std::string> { "0", "1", "2" })) << "no such photo";
    }
}

TEST_F(NeighbourScreens, BusinessReviewKeepsWholeStars)
{
    auto form = std::make_shared<BusinessUserEvaluateEditViewController>();
    showPushed(form);
    ASSERT_TRUE(form->starRatingView());
    // The rating view must accept touches, since the score below comes from it.
    EXPECT_TRUE(form->starRatingView()->isEdit());
    EXPECT_EQ(form->scoreText(), "0") << "the form starts at no star";
    // Scores are fractions of five stars: 0.2 × 5 = 1, 0.6 × 5 = 3. 0.59999996 is a float just
    // under 0.6 and still expects 3; 0.7 × 5 = 3.5 expects 3, not 4.
    const std::pair<float, const char*> scores[]
        = { { 0.2f, "1" }, { 0.6f, "3" }, { 0.59999996f, "3" }, { 0.7f, "3" }, { 1.0f, "5" } };
    for (auto [score, stars] : scores) {
        // Calls the rating callback with the form's own rating view, as a change on screen would.
        form->score(*form->starRatingView(), score);
        EXPECT_EQ(form->scoreText(), stars) << score;
    }
}

TEST_F(NeighbourScreens, CouponBackArrowReturnsOnePageOrToTheRoot)
{
    for (bool toRoot : { false, true }) {
        SCOPED_TRACE(toRoot ? "to the root" : "one page");
        auto coupons = std::make_shared<CouponViewController>();
        coupons->setLeftBtnBackToRoot(toRoot);
        // The stack becomes plain root, coupon list, then the coupon page: three controllers
        // before the tap.
        showPushed(std::make_shared<MyCouponsViewController>());
        navigation->pushViewController(coupons, false);
        window->layoutIfNeeded();
        // The back button is the first subview of the left bar item.
        ASSERT_TRUE(harness.tap(coupons->viewNavBarLeftItem()->subviews().at(0)));
        // Back to the root leaves only the plain root; one page back leaves the root and the
        // coupon list.
        EXPECT_EQ(navigation->viewControllers().size(), toRoot ? 1u : 2u);
    }
}

TEST_F(NeighbourScreens, CartOpenedFromTheCentreIsAPushedPage)
{
    for (int64_t from : { 1, 0 }) {
        SCOPED_TRACE(from);
        auto cart = std::make_shared<ShoppingCartViewController>();
        cart->setEFromType(from);
        // Any other type is the root page of a tab.
        if (from == 1) {
            showPushed(cart);
        } else {
            // The cart is the stack's own root here, as on a tab, with no page below it.
            window = std::make_shared<ui::Window>();
            window->makeKeyAndVisible();
            navigation = std::make_shared<ui::NavigationController>(cart);
            window->setRootViewController(navigation);
            window->layoutIfNeeded();
        }
        // The bottom bar is hidden only for the pushed cart.
        EXPECT_EQ(cart->hidesBottomBarWhenPushed(), from == 1);
        // A back arrow counts only if the left item has a first subview that is a Button whose
        // normal image is named "BackNorImg".
        bool backArrow = !cart->viewNavBarLeftItem()->subviews().empty()
            && std::dynamic_pointer_cast<ui::Button>(cart->viewNavBarLeftItem()->subviews().front())
                    ->image(ui::Normal)
                    .name()
                == "BackNorImg";
        EXPECT_EQ(backArrow, from == 1);
    }
}

TEST_F(NeighbourScreens, GoodsRecordFillsTheCartLine)
{
    WaresDetail goods;
    // The record has no goodsId, goodsActualPrice, label or specialOfferPrice, so the cart line
    // shows how each missing key comes through.
    goods.initWithDictionary(
        { { "goodsName", "鲜牛奶" }, { "goodsPrice", "12.50" }, { "sellerId", "S01" }, { "specialOfferStatus", "1" } });
    // Set after initWithDictionary; the cart line must carry the chosen style too.
    goods.selectedStyle = "1L";
    auto line = goods.cartWares();
    // goodsId is optional in the line and stays nullopt, while the missing texts below become
    // empty strings.
    EXPECT_EQ(line.goodsId, std::nullopt) << "a missing goods id stays absent";
    EXPECT_EQ(line.goodsName, "鲜牛奶");
    EXPECT_EQ(line.goodsPrice, "12.50");
    EXPECT_EQ(line.goodsActualPrice, "") << "other missing texts are empty";
    EXPECT_EQ(line.label, "");
    EXPECT_EQ(line.sellerId, "S01");
    EXPECT_EQ(line.specialOfferStatus, "1");
    EXPECT_EQ(line.specialOfferPrice, "");
    EXPECT_EQ(line.selectedStyle, "1L");
}

TEST_F(NeighbourScreens, PagesKeepWhatTheirOpenersSet)
{
    auto wares = std::make_shared<WaresDetailViewController>();
    wares->setWaresId("G1");
    auto groupon = std::make_shared<GrouponDetailViewController>();
    groupon->setGrouponId("T9");
    auto orders = std::make_shared<PersonalCenterMyOrderViewController>();
    orders->setOrderType(1);
    auto time = std::make_shared<TimeViewController>();
    time->giveTimeString("2026-12-12 09:05");
    EXPECT_EQ(wares->waresId(), "G1");
    EXPECT_EQ(groupon->grouponId(), "T9");
    EXPECT_EQ(orders->orderType(), 1);
    EXPECT_EQ(time->timer(), "2026-12-12 09:05");
}

}
