#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/DBOperation.h"
#include "app/MainViewController.h"
#include "app/PXImagePickerViewController.h"
#include "app/Screens.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/tab/HomeViewController.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/GoodsListViewController.h"
#include "mall/detail/GoodsCommentListViewController.h"
#include "mall/detail/GoodsCommentTableViewCell.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/CartService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/StandInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The demo resident signs in with the test account in project 7 and shops in the mall, against the stand-in
// operator with its demo catalogue and service modules.
class MallJourney : public journeytest::StandInJourney {
protected:
    // Every test starts at this instant; a test that needs another one calls setClock again before
    // signing in.
    void prepareServices() override { setClock("2026-12-13 10:00:00"); }

    // text must follow the yyyy-MM-dd HH:mm:ss pattern given to the parser.
    static void setClock(const std::string& text)
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm:ss"));
    }

    // Returns null if the SMS sign-in yields no tabs, if the selected tab is not a navigation
    // controller, or if that stack's top is not the home page.
    std::shared_ptr<HomeViewController> signIn()
    {
        auto tabs = signInWithSmsCode("13800138000");
        if (!tabs)
            return nullptr;
        homeStack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        return homeStack ? std::dynamic_pointer_cast<HomeViewController>(homeStack->topViewController()) : nullptr;
    }

    // Null when the controller on top of the home stack is not a T, so the assertions after it
    // catch a wrong screen.
    template<class T> std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(homeStack->topViewController());
    }

    // Builds the detail screen from the Screens registry with the goods id as its argument and
    // pushes it without animation, skipping the grid; settle lets its loads finish before it is
    // returned.
    std::shared_ptr<WaresDetailViewController> openDetail(const std::string& goodsId)
    {
        homeStack->pushViewController(Screens::make(Screens::shared().waresDetail, "WaresDetailViewController", goodsId), false);
        settle();
        return top<WaresDetailViewController>();
    }

    // Empty unless the shared toast is in a view hierarchy and has a label, so a match means the
    // toast is on screen now.
    static std::string lastToast()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }

    // Returns -1 when no cart line of type 0 matches, that line's count when exactly one does, and
    // -2 when several do. With two matching lines, the first sets found to its count and the
    // second turns it into -2.
    static int64_t localCount(const std::string& goodsId, const std::string& style)
    {
        int64_t found { -1 };
        for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0)) {
            if (line->wsId() == goodsId && line->waresStyle() == style)
                found = found < 0 ? line->count() : -2;
        }
        return found;
    }

    int64_t serverCount(const std::string& goodsId, const std::string& style)
    {
        int64_t found { -1 };
        for (auto& line : services.module<operatorstub::CartService>().cartOf("1001")) {
            if (line.projectId == "7" && line.goodsId == goodsId && line.style == style)
                found = found < 0 ? line.count : -2;
        }
        return found;
    }

    std::shared_ptr<ui::NavigationController> homeStack;
};

TEST_F(MallJourney, FrontPageFloorDetailAndTheCart)
{
    auto homePage = signIn();
    ASSERT_TRUE(homePage);
    // The phone's cart total before the mall opens; the badge expectations below are all relative
    // to it.
    auto before = DBOperation::Instance().getTotalWaresAndServicesCountInCart();
    homePage->selectFunctionArea(1);
    settle();
    auto mall = top<GoodsListViewController>();
    ASSERT_TRUE(mall);
    ASSERT_EQ(mall->goodsArray().size(), 5u);
    // The badge is hidden on an empty cart and otherwise shows the total as its title.
    if (before < 1)
        EXPECT_TRUE(mall->countInCart()->isHidden()) << "an empty cart shows no badge";
    else
        EXPECT_EQ(mall->countInCart()->title(ui::Normal), std::to_string(before));
    harness.snapshot("journey-mall-front-page");

    // The second goods of the first floor: 红富士苹果, two styles in stock.
    auto grid = mall->goodsCollectionView();
    // Section 1, item 1 of the grid; the frame is empty when that item does not exist.
    auto frame = grid->frameForItemAtIndexPath({ 1, 1 });
    ASSERT_TRUE(frame);
    // Brings the tile into view before its cell is looked up, with a 20-point margin above it.
    grid->setContentOffset(ui::Point { 0, frame->y() - 20 }, false);
    settle();
    auto tile = std::dynamic_pointer_cast<GoodsCollectionViewCell>(grid->cellForItemAtIndexPath({ 1, 1 }));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(harness.tap(tile->goodsImgBtn()));
    settle();
    auto detail = top<WaresDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), "G1004");
    // Choosing the 5斤 style switches the detail to that style's stock of 25.
    ASSERT_TRUE(harness.tapText("5斤"));
    EXPECT_EQ(detail->remainCountLabel()->text(), "25");
    harness.snapshot("journey-goods-detail");

    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(lastToast(), "已添加到购物车");
    // One add moves the detail's cart button from before to before + 1.
    EXPECT_EQ(detail->goodsCountInCartBtn()->title(ui::Normal), std::to_string(before + 1));
    EXPECT_EQ(localCount("G1004", "5斤"), 1);
    EXPECT_EQ(serverCount("G1004", "5斤"), 1);
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    // A second add of the same goods and style raises the one line to 2; a second line would make
    // localCount return -2.
    EXPECT_EQ(localCount("G1004", "5斤"), 2) << "one line, counted up";
    EXPECT_EQ(serverCount("G1004", "5斤"), 2);
    // Stock shown for the style drops by one per add: 25 becomes 23.
    EXPECT_EQ(detail->remainCountLabel()->text(), "23");

    homeStack->popViewController(false);
    settle();
    // The mall's badge is checked again after the pop, when the mall is back on top.
    EXPECT_EQ(mall->countInCart()->title(ui::Normal), std::to_string(before + 2)) << "the badge follows on return";
}

// Signed in on a phone whose cart was never opened, the mall's badge counts the resident's cart (two rice, one milk
// and one cleaning: four units) from the first screen; one more milk makes five, and the server's milk line two.
TEST_F(MallJourney, TheCartBadgeCountsTheResidentsCartFromTheFirstScreen)
{
    auto homePage = signIn();
    ASSERT_TRUE(homePage);
    homePage->selectFunctionArea(1);
    settle();
    auto mall = top<GoodsListViewController>();
    ASSERT_TRUE(mall);
    EXPECT_FALSE(mall->countInCart()->isHidden());
    EXPECT_EQ(mall->countInCart()->title(ui::Normal), "4");
    harness.snapshot("journey-mall-badge-after-sign-in");

    // Opens the milk detail directly; its cart button already shows the seeded total of 4.
    auto detail = openDetail("G1002");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->goodsCountInCartBtn()->title(ui::Normal), "4");
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(lastToast(), "已添加到购物车");
    EXPECT_EQ(detail->goodsCountInCartBtn()->title(ui::Normal), "5");
    EXPECT_EQ(serverCount("G1002", "1L"), 2) << "one more milk, not one milk";
    homeStack->popViewController(false);
    settle();
    EXPECT_EQ(mall->countInCart()->title(ui::Normal), "5");
}

TEST_F(MallJourney, SaleThatHasNotStartedOpensOnTheClock)
{
    // Two seconds before G1008's sale opens, as the first countdown shows.
    setClock("2027-03-09 23:59:58");
    ASSERT_TRUE(signIn());
    auto detail = openDetail("G1008");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->limitBuyTimeLabel()->text(), "0天0时0分2秒后开始");
    // Each advanceClock(1) moves the app clock one second, and the countdown label follows.
    harness.advanceClock(1);
    EXPECT_EQ(detail->limitBuyTimeLabel()->text(), "0天0时0分1秒后开始");
    ASSERT_TRUE(harness.tapText("加入购物车"));
    // Before the start the add is refused with a toast, and no cart line is written (-1).
    EXPECT_EQ(lastToast(), "商品未开始售卖, 不能加入购物车");
    EXPECT_EQ(localCount("G1008", "1斤"), -1);
    // The second second reaches the start: the label switches to the time left in the sale, and
    // the add goes through.
    harness.advanceClock(1);
    EXPECT_EQ(detail->limitBuyTimeLabel()->text(), "剩余10天0时0分0秒");
    ASSERT_TRUE(harness.tapText("加入购物车"));
    settle();
    EXPECT_EQ(lastToast(), "已添加到购物车");
    EXPECT_EQ(localCount("G1008", "1斤"), 1);
    EXPECT_EQ(serverCount("G1008", "1斤"), 1);
}

TEST_F(MallJourney, CommentsPageWithPictures)
{
    ASSERT_TRUE(signIn());
    auto detail = openDetail("G1001");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->commentLabel()->text(), "商品评价(25条)");
    detail->goodsCommentBtnClickHandler();
    settle();
    auto list = top<GoodsCommentListViewController>();
    ASSERT_TRUE(list);
    // Starts with the first page; each beginLoading asks for the next page. With 25 comments and
    // pages of 10, the sizes go 10, 20, 25, and the fourth load adds nothing and marks the footer
    // as out of data.
    std::vector<size_t> sizes { list->goodsCommentArray().size() };
    for (int i = 0; i < 3; ++i) {
        list->tableView()->loadMoreFooter()->beginLoading();
        settle();
        sizes.push_back(list->goodsCommentArray().size());
    }
    EXPECT_EQ(sizes, (std::vector<size_t> { 10, 20, 25, 25 }));
    EXPECT_TRUE(list->tableView()->loadMoreFooter()->hasNoMoreData());
    // Scrolls back to the top so that row 0 has a cell to look up.
    list->tableView()->setContentOffset(ui::Point { 0, 0 }, false);
    settle();
    harness.snapshot("journey-goods-comments");
    auto row = std::dynamic_pointer_cast<GoodsCommentTableViewCell>(list->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(row);
    // Tapping the row's second picture opens the viewer with all 5 of the comment's picture URLs.
    ASSERT_TRUE(harness.tap(row->pictureButtons()[1]));
    settle();
    auto viewer = top<PXImagePickerViewController>();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->imgUrlArray().size(), 5u);
}

}
