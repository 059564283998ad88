#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/WebViewController.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/parcels/DispBarcodeViewController.h"
#include "home/parcels/ExpressOrderTrackViewController.h"
#include "home/parcels/MyExpressTableViewCell.h"
#include "home/parcels/MyExpressViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/QRCode.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/ParcelService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

using operatorstub::ParcelService;

// The demo resident with a bound phone opens "快递订单" from the personal centre, against the stand-in operator
// with its service modules and demo data.
class ParcelsJourney : public journeytest::SignedInJourney {
protected:
    // Reads the module's demo parcels, appends one and writes the whole list back, so the demo
    // rows stay. The new row comes last, which is why the type "1" list shows it at row 3 further
    // down.
    void prepareServices() override
    {
        // One sent parcel whose waybill number holds what an address must not carry as it is.
        auto parcels = services.module<ParcelService>().parcels();
        parcels.push_back({ "1001", "1",
            { { "expressId", "E2199" }, { "stateId", "2" }, { "expressName", "京东快递" },
                { "expressNo", "JD 0012&a=1#x" }, { "createDate", "2026-12-12 09:00:00" } },
            {} });
        services.module<ParcelService>().setParcels(parcels);
    }

    Record signedInUser() const override
    {
        // Starts from the base fixture's record and only adds ownerCall, so every other field of
        // the signed-in user is kept.
        auto user = SignedInJourney::signedInUser();
        user["ownerCall"] = "13800138000";
        return user;
    }

    std::shared_ptr<ui::NavigationController> launchToTheCentre()
    {
        launch();
        return openMeTab();
    }

    // Each recorded list request becomes "type/pageNum", and a missing parameter becomes an empty
    // string. For example, the first page of type 0 gives "0/1".
    std::vector<std::string> listRequests() const
    {
        std::vector<std::string> sent;
        for (auto& request : server.requestsTo(ParcelService::kListPath))
            sent.push_back(request.param("type").value_or("") + "/" + request.param("pageNum").value_or(""));
        return sent;
    }

    std::shared_ptr<MyExpressTableViewCell> cardAt(MyExpressViewController& list, int row)
    {
        // Scrolls the row into view and lays out the window before asking for its cell, so the
        // table has built that row. The cast gives null for any other cell class, and callers
        // assert on that.
        list.tableView()->scrollToRowAtIndexPath(ui::IndexPath { 0, row }, ui::TableViewScrollPosition::Middle, false);
        app->window()->layoutIfNeeded();
        return std::dynamic_pointer_cast<MyExpressTableViewCell>(
            list.tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, row }));
    }

};

TEST_F(ParcelsJourney, ListsTrackingPickupCodeAndTheQueryPage)
{
    auto me = launchToTheCentre();
    ASSERT_TRUE(me);
    ASSERT_TRUE(harness.tapText("快递订单"));
    settle();
    auto list = std::dynamic_pointer_cast<MyExpressViewController>(me->topViewController());
    ASSERT_TRUE(list) << me->topViewController()->className();
    EXPECT_EQ(server.lastRequestTo("kvtapp/rest/userInfo/saveHvrLoginLog")->param("moduleId"), "30");
    EXPECT_EQ(list->expressOrderList().size(), 10u);
    harness.snapshot("parcels-list");

    // Ten rows are a full page: scrolling to the end loads page 2, whose two rows end the list.
    for (int i = 0; i < 4 && list->expressOrderList().size() < 12; ++i) {
        harness.scroll(list->tableView(), 700);
        settle();
    }
    EXPECT_EQ(list->expressOrderList().size(), 12u);
    // Exactly two requests: the short second page of two rows must stop any request for a third
    // page.
    EXPECT_EQ(listRequests(), (std::vector<std::string> { "0/1", "0/2" }));
    EXPECT_TRUE(list->tableView()->loadMoreFooter()->hasNoMoreData());

    // Back at the top: the first parcel waits for pickup.
    list->tableView()->setContentOffset(ui::Point { 0, 0 });
    // Resetting the offset alone is not enough: layout has to run before cardAt can find row 0.
    app->window()->layoutIfNeeded();
    auto firstCard = cardAt(*list, 0);
    ASSERT_TRUE(firstCard);
    ASSERT_TRUE(harness.tap(firstCard->orderTrackBtn()));
    settle();
    auto track = std::dynamic_pointer_cast<ExpressOrderTrackViewController>(me->topViewController());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->orderId()->text(), "E2001");
    EXPECT_EQ(track->orderStatus()->text(), "待取件");
    EXPECT_EQ(track->orderTrackList().size(), 2u);
    harness.snapshot("parcel-tracking");
    me->popViewController(false);
    settle();

    firstCard = cardAt(*list, 0);
    ASSERT_TRUE(firstCard);
    EXPECT_EQ(firstCard->leftBtn()->currentTitle(), "二维码");
    ASSERT_TRUE(harness.tap(firstCard->leftBtn()));
    settle();
    auto barcode = std::dynamic_pointer_cast<DispBarcodeViewController>(me->topViewController());
    ASSERT_TRUE(barcode);
    // The QR image is not there at once after the push, so the test waits until it is non-empty
    // before decoding it.
    ASSERT_TRUE(harness.runUntil([&] { return !barcode->qrCodeImgView()->image().isEmpty(); }));
    // Read back with ZXing, as a resident's scanner at the parcel point would.
    EXPECT_EQ(media::QRCode::scan(barcode->qrCodeImgView()->image()), "PMW880100");
    harness.snapshot("parcel-pickup-code");
    me->popViewController(false);
    settle();

    ASSERT_TRUE(harness.tap(list->rightBtn()));
    settle();
    // The right button switches the list to type 1 and starts again from page 1.
    EXPECT_EQ(listRequests().back(), "1/1");
    ASSERT_EQ(list->expressOrderList().size(), 4u);
    EXPECT_EQ(harness.findAllByText("查询快递").size(), 2u);
    auto sent = cardAt(*list, 3);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->expressInfoLabel()->text(), "京东快递JD 0012&a=1#x");
    ASSERT_TRUE(harness.tap(sent->leftBtn()));
    settle();
    auto web = std::dynamic_pointer_cast<WebViewController>(me->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "快递查询");
    ASSERT_TRUE(harness.runUntil([&] { return server.lastRequestTo(ParcelService::kQueryPagePath).has_value(); }));
    auto asked = server.lastRequestTo(ParcelService::kQueryPagePath);
    // The whole waybill number arrives as postid, and no stray "a" parameter is split off from it.
    EXPECT_EQ(asked->param("postid"), "JD 0012&a=1#x");
    EXPECT_FALSE(asked->param("a"));
    // In the page address the space, '&', '=' and '#' must be percent-encoded as %20, %26, %3D and
    // %23.
    EXPECT_NE(web->url().find("postid=JD%200012%26a%3D1%23x"), std::string::npos) << web->url();
}

}
