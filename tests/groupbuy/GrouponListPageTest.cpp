/*
 * Tests the group-buy list page: paging ten deals at a time, empty and failed loads, how each
 * row's state and count-down move from the server's word to the cell's own reckoning, count-down
 * timers stopping when rows or the page leave sight, and rows leading to the deal and to buying.
 * The fixture keeps a project id that both the server's deals and the page's request use. So each
 * test calls useProject, then addDeals, then open, in that order. Each test uses its own project
 * so deals never carry over between tests.
 */
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponList.h"
#include "groupbuy/GrouponListTableViewCell.h"
#include "groupbuy/GrouponListViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TableView.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

#include <algorithm>

namespace {

using namespace groupbuytest;

// The list request's path, used to pick the page's requests out of those the test server recorded.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getGoodsModuleListForGroupBuy";

// The group-buy list of a project that holds only the deals each test adds.
class GrouponListPage : public GroupbuyPageFixture {
protected:
    // Stores the id for later addDeals calls and in user defaults, which the page reads when it
    // builds its request. PagesByTen checks the projectId parameter against it, so it must come
    // before open.
    void useProject(const std::string& projectId)
    {
        m_project = projectId;
        foundation::UserDefaults::standard().setString("projectId", projectId);
    }

    // Returns the new deal ids in the order they were added. RowsOpenTheDealAndBuy relies on that
    // order matching the row order, with ids[1] shown in row 1.
    std::vector<std::string> addDeals(int count, Fields changes = {})
    {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(addDeal(changes, m_project));
        return ids;
    }

    // Replaces the fixture's page on every call, so row() and the checks always look at the page
    // opened last.
    std::shared_ptr<GrouponListViewController> open()
    {
        page = std::make_shared<GrouponListViewController>();
        show(page);
        return page;
    }

    // dynamic_pointer_cast yields null when the cell is not a list cell, which is why tests ASSERT
    // on the first row they take.
    std::shared_ptr<GrouponListTableViewCell> row(int index)
    {
        return std::dynamic_pointer_cast<GrouponListTableViewCell>(
            page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, index }));
    }

    std::shared_ptr<GrouponListViewController> page;

private:
    // The project used when a test never calls useProject.
    std::string m_project { "9" };
};

TEST_F(GrouponListPage, PagesByTen)
{
    // Ten deals fill a page, so the footer still offers more. Nine make a short page, which marks
    // the end.
    struct Case {
        const char* project;
        int deals;
        bool noMoreData;
    } cases[] { { "20", 10, false }, { "21", 9, true } };
    for (auto& c : cases) {
        useProject(c.project);
        addDeals(c.deals);
        open();
        EXPECT_EQ(page->title(), "团购列表");
        EXPECT_EQ(page->grouponListArray().size(), static_cast<size_t>(c.deals));
        EXPECT_EQ(page->tableView()->loadMoreFooter()->hasNoMoreData(), c.noMoreData) << c.deals;
        auto request = server.lastRequestTo(kListPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->param("projectId"), c.project);
        EXPECT_EQ(request->param("pageNum"), "1");
        EXPECT_EQ(request->param("perSize"), "10");
        EXPECT_EQ(request->param("goodsName"), "");
    }

    // Project "20" already holds ten deals from the first case, so three more make 13. Page 1
    // brings 10, loadMore brings the other 3 with pageNum 2, and that short page ends paging.
    useProject("20");
    addDeals(3);
    open();
    page->loadMore();
    settle();
    EXPECT_EQ(page->pageNum(), 2);
    EXPECT_EQ(page->grouponListArray().size(), 13u);
    EXPECT_TRUE(page->tableView()->loadMoreFooter()->hasNoMoreData());
    // Clearing the recorded requests means the check below sees only what the second loadMore
    // sent.
    server.clearRequests();
    page->loadMore();
    settle();
    EXPECT_FALSE(server.lastRequestTo(kListPath)) << "a short page ends paging";
}

TEST_F(GrouponListPage, EmptyAndFailedLists)
{
    // Project "30" has no deals yet, so the first load is empty and raises the empty-list toast.
    useProject("30");
    clearToast();
    open();
    EXPECT_EQ(lastToast(), "暂无团购商品");

    addDeals(2);
    page->refreshList();
    settle();
    ASSERT_EQ(page->grouponListArray().size(), 2u);
    // With the server stopped the refresh fails, and the test checks that a failed load keeps the
    // two rows already shown.
    server.stop();
    page->refreshList();
    settle();
    EXPECT_EQ(lastToast(), kNetworkToast);
    EXPECT_EQ(page->grouponListArray().size(), 2u) << "the rows it had stay";
}

TEST_F(GrouponListPage, FirstLookFollowsTheServerThenTheCellsReckoning)
{
    useProject("40");
    // The server calls this deal ended, but by the clock it is on sale for another week.
    addDeals(1, { { "groupBuyEndTime", "2026-12-20 10:00:00" } });
    // Moves only the server's clock past the first deal's end, so the list reply marks it ended.
    // The harness clock the cells reckon with stays earlier.
    groupBuys().setNow([] { return *foundation::DateFormat::parse("2026-12-25 00:00:00", "yyyy-MM-dd HH:mm:ss"); });
    addDeals(1, { { "groupBuyStartTime", "2026-12-13 10:00:05" } });
    open();
    auto ended = row(0);
    ASSERT_TRUE(ended);
    // Before the first tick every row shows the state the server sent.
    EXPECT_EQ(row(1)->grouponState(), "1") << "at first the server's state";
    EXPECT_EQ(ended->stateImageName(), "GrouponStateDone");
    EXPECT_EQ(ended->countDownLabel()->text(), "该团购已结束");
    EXPECT_TRUE(ended->buyNowBtn()->isHidden());
    EXPECT_EQ(ended->priceLabel()->text(), "￥99.00 ");
    harness.snapshot("groupon-list");

    // The first tick makes the cells reckon from the harness clock. One second in, the first deal
    // has 6 days 23:59:59 left, which puts its end exactly a week after the moment the page
    // opened.
    harness.advanceClock(1);
    EXPECT_EQ(ended->stateImageName(), "GrouponStateSelling");
    EXPECT_EQ(ended->stateImageView()->image().name(), "GrouponStateSelling") << "the picture follows the state";
    EXPECT_EQ(ended->countDownLabel()->text(), "剩余6天23时59分59秒");
    EXPECT_FALSE(ended->buyNowBtn()->isHidden());

    // The server's clock calls this one on sale; the cell's reckoning finds it five seconds from its start.
    auto upcoming = row(1);
    // With the cell clock one second in, the second deal starts 4 seconds later (its start is 5
    // seconds after opening), so the state becomes "3" and the buy button hides.
    EXPECT_EQ(upcoming->grouponState(), "3");
    EXPECT_EQ(upcoming->countDownLabel()->text(), "0天0时0分4秒后开始");
    EXPECT_TRUE(upcoming->buyNowBtn()->isHidden());
    // Four more seconds reach the start: the state turns to "1" and the label switches to the year
    // and month of the deal's end.
    harness.advanceClock(4);
    EXPECT_EQ(upcoming->grouponState(), "1") << "the sale starts while the row shows";
    EXPECT_EQ(upcoming->stateImageView()->image().name(), "GrouponStateSelling");
    EXPECT_EQ(upcoming->countDownLabel()->text(), "截止时间:2027年01月");
    EXPECT_FALSE(upcoming->buyNowBtn()->isHidden());
}

TEST_F(GrouponListPage, LeavingThePageStopsEveryCountDown)
{
    useProject("50");
    addDeals(12, { { "groupBuyEndTime", "2026-12-20 10:00:00" } });
    // The baseline is taken before the page opens, so later comparisons count only timers the page
    // added to the run loop.
    auto timersBefore = foundation::RunLoop::main().pendingTimerCount();
    open();
    auto visible = page->tableView()->visibleCells().size();
    EXPECT_GT(visible, 0u);
    // A timer is kept only for a row on screen, and never more than one per visible row.
    EXPECT_LE(page->timerArray().size(), visible) << "no more timers than rows on screen";
    harness.advanceClock(1);
    EXPECT_LE(page->timerArray().size(), visible);

    // Pushing another screen over the list must empty timerArray and remove the page's timers from
    // the run loop. The label of row 0 then stays frozen across two seconds.
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    settle();
    EXPECT_TRUE(page->timerArray().empty());
    EXPECT_LE(foundation::RunLoop::main().pendingTimerCount(), timersBefore);
    auto frozen = row(0)->countDownLabel()->text();
    harness.advanceClock(2);
    EXPECT_EQ(row(0)->countDownLabel()->text(), frozen);

    // Coming back shows page 1 again, and its visible rows start counting anew.
    navigation->popViewController(false);
    settle();
    EXPECT_FALSE(page->timerArray().empty()) << "page 1 comes again with its count-downs";
}

TEST_F(GrouponListPage, RowsScrolledOutOfSightStopCounting)
{
    useProject("51");
    addDeals(10, { { "groupBuyEndTime", "2026-12-20 10:00:00" } });
    auto timersBefore = foundation::RunLoop::main().pendingTimerCount();
    open();
    auto table = page->tableView();
    double bottom = table->contentSize().height - table->bounds().height();
    // Unless the rows overflow the screen by more than two cell heights, scrolling would not push
    // cells out of sight and into reuse.
    ASSERT_GT(bottom, 2 * GrouponListTableViewCell::Height) << "the rows must not fit on the screen";

    // Small steps, so that the rows on screen go from six to seven and back and cells wait for reuse.
    // The most timers over the rows on screen at any step: those the page keeps and those pending on the loop.
    size_t mostKept { 0 };
    size_t mostPending { 0 };
    double firstOver { -1 };
    // At each offset this lays the table out and ticks once. It then measures how far the page's
    // kept timers, and the run loop's timers above the baseline, exceed the visible rows. The
    // first offset with any excess is noted for the failure message.
    auto scrollTo = [&](double y) {
        table->setContentOffset(ui::Point { 0, y }, false);
        window->layoutIfNeeded();
        harness.advanceClock(1);
        auto visible = table->visibleCells().size();
        auto pending = foundation::RunLoop::main().pendingTimerCount();
        // This clamps at zero so unsigned subtraction cannot wrap. With 7 rows visible, 8 timers
        // give 1 and 6 timers give 0.
        auto over = [visible](size_t timers) { return timers > visible ? timers - visible : 0; };
        size_t kept = over(page->timerArray().size());
        size_t onLoop = over(pending > timersBefore ? pending - timersBefore : 0);
        if ((kept || onLoop) && firstOver < 0)
            firstOver = y;
        mostKept = std::max(mostKept, kept);
        mostPending = std::max(mostPending, onLoop);
    };
    for (double y = 0; y <= bottom; y += 7)
        scrollTo(y);
    for (double y = bottom; y >= 0; y -= 7)
        scrollTo(y);
    // Stepping back by 7 rarely lands on 0 exactly, so a last call returns the table to the top
    // before row 0 is read.
    scrollTo(0);
    EXPECT_EQ(mostKept, 0u) << "first over at offset " << firstOver;
    EXPECT_EQ(mostPending, 0u) << "first over at offset " << firstOver;

    // Row 0 is back in sight, so one more second must change its label.
    auto before = row(0)->countDownLabel()->text();
    harness.advanceClock(1);
    EXPECT_NE(row(0)->countDownLabel()->text(), before) << "a row scrolled back into sight counts again";
}

TEST_F(GrouponListPage, RowsOpenTheDealAndBuy)
{
    useProject("60");
    auto ids = addDeals(2);
    open();
    // Selecting row 1 opens that deal's detail, which keeps a pointer back to this list page.
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath { 0, 1 });
    auto detail = std::dynamic_pointer_cast<GrouponDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->grouponId(), ids[1]);
    EXPECT_EQ(detail->groupBuyListVC(), page);
    navigation->popViewController(false);
    settle();

    // The buy button builds the order from the deal. It takes the default price of 99.00 and the
    // default end time, and puts the signed-in account in the phone field.
    harness.tap(row(0)->buyNowBtn());
    auto submit = std::dynamic_pointer_cast<GrouponOrderSubmitViewController>(topScreen());
    ASSERT_TRUE(submit);
    EXPECT_EQ(submit->groupBuyListVC(), page);
    auto order = submit->gpOrder();
    EXPECT_EQ(order->goodsIds, ids[0]);
    EXPECT_EQ(order->totalMoney, "99.00");
    EXPECT_EQ(order->linkTel, "13800131001") << "the list hands the account as the phone";
    EXPECT_EQ(order->groupBuyEndTime, "2027-01-31 22:00:00");
    navigation->popViewController(false);
    settle();

    // Once signed out, the buy button raises the sign-in alert instead of opening a page, and
    // pressing its button leaves the list on top.
    signOut();
    harness.tap(row(0)->buyNowBtn());
    EXPECT_EQ(alertMessage(), "亲，您还没有登录");
    harness.pressAlertButton("继续");
    EXPECT_EQ(topScreen(), page);
}

}
