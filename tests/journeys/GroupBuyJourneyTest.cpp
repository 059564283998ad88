/*
 * Drives the group-buy screens end to end on a signed-in fixture that pins the app clock and makes
 * the stubbed group-buy service read that same clock, so deal deadlines and count-downs come out
 * the same on every run. Each test launches the app, reaches the home navigation stack through the
 * selected tab, then taps or pushes its way to a page and checks both what the page shows and
 * which requests the stub server recorded. The last test swaps the list endpoint's handler for
 * malformed replies in turn and checks that the list page treats each as a failed load.
 */
#include "app/RequestFailure.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponListViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponShopListViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/ScrollView.h"
#include "server/GroupBuyService.h"
#include "tests/journeys/SignedInJourney.h"

namespace {

// The demo resident opens the estate's group-buy from the home banner in the deal's last days: the detail
// counts down, the shops list dials a shop, and "buy" reaches the order submission with the deal.
class GroupBuyJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        // The clock is fixed before the base SetUp runs, so the fixture starts at this instant;
        // the parse result is dereferenced, so the literal must match its pattern.
        foundation::Clock::setNow(*foundation::DateFormat::parse("2027-01-18 21:00:00", "yyyy-MM-dd HH:mm:ss"));
        SignedInJourney::SetUp();
        // The stub reads the clock through a lambda at each call rather than a value captured
        // here, so it sees the same time as the app.
        services.module<operatorstub::GroupBuyService>().setNow([] { return foundation::Clock::now(); });
    }

    std::shared_ptr<ui::NavigationController> homeStack()
    {
        auto tabs = shell();
        // Null when there is no shell or the selected tab is not a navigation controller; callers
        // assert on it.
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }
};

TEST_F(GroupBuyJourney, BannerToDetailShopsAndBuy)
{
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto home = std::dynamic_pointer_cast<HomeViewController>(stack->topViewController());
    ASSERT_TRUE(home);
    size_t banner { 0 };
    // Stops at the first banner whose relatetype is "4"; with no match the loop leaves banner
    // equal to the size, which the ASSERT_LT below turns into a failure.
    for (; banner < home->slideInfoArray().size(); ++banner) {
        if (home->slideInfoArray()[banner].relatetype == "4")
            break;
    }
    ASSERT_LT(banner, home->slideInfoArray().size()) << "the demo home shows a group-buy banner";
    home->adImgClick(static_cast<long>(banner));
    settle();

    auto detail = std::dynamic_pointer_cast<GrouponDetailViewController>(stack->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->grouponId(), "T2001");
    EXPECT_TRUE(harness.findByText("家庭保洁三次团购"));
    // At 2027-01-18 21:00:00 a remaining time of 2 days 1 hour puts the deal's end at 2027-01-20
    // 22:00:00; three seconds later it reads 2天0时59分57秒.
    EXPECT_EQ(detail->countDownLabel()->text(), "剩余2天1时0分0秒");
    harness.advanceClock(3);
    EXPECT_EQ(detail->countDownLabel()->text(), "剩余2天0时59分57秒") << "it ticks on the app's clock";
    EXPECT_FALSE(detail->buyBtn()->isHidden());
    harness.snapshot("journey-groupbuy-detail");

    // Scrolls so the shop button sits 300 points below the top of the visible area, or to the top
    // when it is higher, and lays out before tapping so the tap is made on an on-screen button.
    detail->scrollView()->setContentOffset(
        ui::Point { 0, std::max(0.0, detail->grouponShopBtn()->frame().y() - 300) }, false);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tap(detail->grouponShopBtn()));
    settle();
    auto shops = std::dynamic_pointer_cast<GrouponShopListViewController>(stack->topViewController());
    ASSERT_TRUE(shops);
    EXPECT_EQ(shops->shopDataArray().size(), 2u);
    ASSERT_TRUE(harness.findByText("洁净家政服务（文三路店）"));
    EXPECT_TRUE(detail->countDownPending()) << "the shops page on top leaves the count-down running";
    stack->popViewController(false);
    settle();

    detail->scrollView()->setContentOffset(ui::Point { 0, 0 }, false);
    app->window()->layoutIfNeeded();
    ASSERT_TRUE(harness.tap(detail->buyBtn()));
    settle();
    auto submit = std::dynamic_pointer_cast<GrouponOrderSubmitViewController>(stack->topViewController());
    ASSERT_TRUE(submit) << "buy reaches the order submission";
    EXPECT_EQ(submit->title(), "提交订单");
    ASSERT_TRUE(submit->gpOrder());
    EXPECT_EQ(submit->gpOrder()->goodsIds, "T2001");
    EXPECT_EQ(submit->gpOrder()->totalMoney, "99.00");
    EXPECT_EQ(submit->gpOrder()->ownerid, "1001");

    // The test still holds the detail controller after it leaves the stack, so its count-down
    // state can be read here.
    stack->popToRootViewController(false);
    settle();
    EXPECT_FALSE(detail->countDownPending()) << "leaving the page stops its count-down";
}

// A deal's picture field holding two paths joined by "," shows its first picture: the list asks for that path, never
// for the whole field as one address.
TEST_F(GroupBuyJourney, TheListShowsTheFirstOfADealsPictures)
{
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto list = std::make_shared<GrouponListViewController>();
    stack->pushViewController(list, false);
    settle();
    ASSERT_FALSE(list->grouponListArray().empty());
    // The rows laid out ask for their pictures.
    app->window()->layoutIfNeeded();
    settle();
    bool first = false;
    for (auto& request : server.requests()) {
        // Every recorded request is checked, not only picture requests; a path holding
        // "cleaning.jpg," would mean the joined field was asked for as one address.
        EXPECT_EQ(request.path.find("cleaning.jpg,"), std::string::npos) << request.path;
        first = first || request.path.ends_with("goods/cleaning.jpg");
    }
    EXPECT_TRUE(first) << "the deal's first picture was asked for";
}
}

namespace {

// A list reply that is no document the app reads (one declaring a document type, whose entities could stand for
// anything; an unfinished one; plain text) is a failed load: the page says so and keeps its rows, never "nothing
// more".
TEST_F(GroupBuyJourney, AListReplyThatIsNoDocumentIsAFailedLoad)
{
    constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getGoodsModuleListForGroupBuy";
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto page = std::make_shared<GrouponListViewController>();
    stack->pushViewController(page, false);
    settle();
    auto rows = page->grouponListArray().size();
    ASSERT_GT(rows, 0u) << "the demo estate has deals";

    // Two replies declare a document type, one is cut off mid-element and one is plain text.
    const char* const replies[] = {
        "<!DOCTYPE list [<!ENTITY none \"\">]><list>&none;</list>",
        "<?xml version=\"1.0\"?><!DOCTYPE list SYSTEM \"http://127.0.0.1:9/list.dtd\"><list/>",
        "<list><goods><goodsId>T2001</goodsId>",
        "no deals today",
    };
    for (auto* reply : replies) {
        SCOPED_TRACE(reply);
        server.handle(kListPath, [reply](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { .body = reply };
        });
        // The toast is removed first so the check below reads the toast from this refresh, not one
        // left by the previous reply.
        AppToast::shareInstance()->removeFromSuperview();
        page->refreshList();
        settle();
        EXPECT_EQ(toastText(), kServiceFailureText) << "no document is no answer of the service";
        EXPECT_EQ(page->grouponListArray().size(), rows) << "the rows it had stay";
        auto footer = page->tableView()->loadMoreFooter();
        EXPECT_TRUE(footer->hasFailed());
        EXPECT_NE(footer->stateText().find(kServiceFailureText), std::string::npos)
            << footer->stateText();
    }
}

}
