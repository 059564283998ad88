/*
 * Checks that a second tap on a button whose request is still waiting for its answer sends nothing
 * more, both on the order submit page and on the cancel button in my posts. The fixture holds one
 * server path at a time through HeldPath: the request is recorded at once, but its answer waits
 * until held->open(). This gives each test a window in which to tap again. The test then opens the
 * path, settles and counts the requests the server recorded.
 */
#include "app/ShopCartModel.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "home/repairs/MyPostRepairCellTableViewCell.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "server/RepairService.h"
#include "server/StoreService.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/HeldPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using operatorstub::RecordedRequest;
using operatorstub::RepairService;
using operatorstub::StoreService;
using testsupport::HeldPath;

// The demo resident on the home tab; a second tap on a button whose request is still under way.
class RepeatedTapJourney : public journeytest::SignedInJourney {
protected:
    // A fatal failure in the base SetUp only ends that function, so this check stops the app from
    // launching.
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        // Tab 0 is the home tab; the pages under test are pushed straight onto its stack.
        homeTab = openTab(0);
        ASSERT_TRUE(homeTab);
    }

    void TearDown() override
    {
        // Lets any held answer go so that no request is left waiting past the test. Leftover
        // alerts are then dismissed with their first button, without animation, before the base
        // teardown.
        if (held)
            held->open();
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        homeTab.reset();
        SignedInJourney::TearDown();
    }

    // From now on the answers to the path wait until held->open().
    void hold(const std::string& path)
    {
        // Only one path is held at a time: a new hold replaces both the held path and the server's
        // observer.
        held = std::make_shared<HeldPath>(path);
        // The observer captures its own copy of the shared pointer, so the HeldPath lives as long
        // as the observer does, even after held is reset.
        server.setRequestObserver([held = held](const RecordedRequest& request) { held->onRequest(request); });
    }

    bool requestSent(const std::string& path, size_t count)
    {
        // True once at least count requests to path are recorded; runUntil gives up after five
        // seconds.
        return harness.runUntil([&] { return server.requestsTo(path).size() >= count; }, 5s);
    }

    std::shared_ptr<ui::NavigationController> homeTab;
    std::shared_ptr<HeldPath> held;
};

TEST_F(RepeatedTapJourney, TheOlderOrderPageSendsOneSubmissionWhileItsOrdersAreUnderWay)
{
    // A goods line and a service line (type 1), both selected and priced 39.90 and 25.50;
    // setTotalVal(65.4) is their sum.
    auto goods = std::make_shared<ShopCartModel>();
    goods->initWithDictionary(Record { { "projectId", "7" }, { "goodsId", "G1001" }, { "goodsPrice", "39.90" },
        { "standardModel", "5kg" }, { "shopGoodsCount", "1" }, { "goodsName", "G1001" } });
    goods->setIsSelected(true);
    auto service = std::make_shared<ShopCartModel>();
    service->setType(1);
    service->setWsId("70");
    service->setCurrentPrice("25.50");
    service->setCount(1);
    service->setAppointmentType(1);
    service->setIsSelected(true);
    auto page = std::make_shared<SubmitOrderViewController>();
    page->setCartArray({ goods, service });
    page->setTotalVal(65.4);
    homeTab->pushViewController(page, false);
    settle();
    // A missing default address would stop the submit before anything was sent, so the test checks
    // that it arrived first.
    ASSERT_NE(page->addr(), SubmitOrderViewController::kNoAddress) << "the default address came";

    // The goods order answers at once, which takes the overlay away; the service order is still under way.
    hold(StoreService::kUploadCrmOrderPath);
    ASSERT_TRUE(harness.tap(page->submitButton()));
    // Submit sends both the goods order and the service order; here the service order's request
    // has gone out, but its answer is held.
    ASSERT_TRUE(requestSent(StoreService::kUploadCrmOrderPath, 1));
    // The goods order's reply and the cart clean-up that follows it are in: nothing covers the page.
    ASSERT_TRUE(harness.runUntil([&] { return page->hasReturnResultCount() == 1 && !page->HUD().isShowing(); }, 5s));
    harness.snapshot("journey-submit-order-under-way");
    // The second tap falls in the window where the overlay is gone and the service order is still
    // unanswered.
    ASSERT_TRUE(harness.tap(page->submitButton()));
    held->open();
    settle();

    EXPECT_EQ(server.requestsTo(StoreService::kUploadGoodsOrderPath).size(), 1u);
    auto services = server.requestsTo(StoreService::kUploadCrmOrderPath);
    ASSERT_EQ(services.size(), 1u) << "one submission, one order id";
    // Both orders went out under the one order id.
    EXPECT_EQ(services[0].param("orderId"), server.requestsTo(StoreService::kUploadGoodsOrderPath)[0].param("orderId"));
    EXPECT_TRUE(std::dynamic_pointer_cast<CommitResultViewController>(homeTab->topViewController()))
        << "both orders accepted";
}

TEST_F(RepeatedTapJourney, MyPostsSendOneCancelWhileItIsUnderWay)
{
    auto posts = std::make_shared<MyPostRepairViewController>();
    homeTab->pushViewController(posts, false);
    settle();
    ASSERT_FALSE(posts->myPostRepairArrayData().empty()) << "the demo resident has unfinished posts";
    auto cell = std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
        posts->myPostWorkTable()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    // Order id of the first unfinished post, the one whose cancel is tapped.
    auto cancelled = posts->myPostRepairArrayData().front()->orderId;

    hold(RepairService::kCancelPath);
    ASSERT_TRUE(harness.tap(cell->cancelButton()));
    // Cancel asks first; 确定 sends the request, whose answer is then held.
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    ASSERT_TRUE(requestSent(RepairService::kCancelPath, 1));

    // A second tap reaching the button while the cancel is under way asks nothing and sends nothing.
    cell->cancelButton()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "no second question";
    // Should a question show anyway, it is confirmed so that a second cancel would be sent and
    // counted below instead of left waiting.
    if (!ui::AlertView::visibleAlerts().empty())
        harness.pressAlertButton("确定");
    held->open();
    settle();
    auto sent = server.requestsTo(RepairService::kCancelPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("orderId"), cancelled);

    // The answer is in: the unfinished tab is loaded again, without the cancelled post.
    for (auto& post : posts->myPostRepairArrayData())
        EXPECT_NE(post->orderId, cancelled);
}

}
