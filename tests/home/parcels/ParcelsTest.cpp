/*
 * Tests the parcel pages: the order list with its two tabs and paged loading, each order card's
 * state-dependent button, the tracking page with its measured row heights, and the pickup-code
 * page that draws a QR image fetched from the server. A stub parcel service holds the parcels each
 * test installs, and pages are pushed through the property pages fixture, with settle() letting
 * each fetch finish before checks. Requests are read back from the recorded server log, usually
 * after clearRequests so that only the step under test counts. The list asks for 10 per page and
 * treats a short page as the end.
 */
#include "app/Common.h"
#include "app/WebViewController.h"
#include "home/parcels/DispBarcodeViewController.h"
#include "home/parcels/ExpressOrderTrackTableViewCell.h"
#include "home/parcels/ExpressOrderTrackViewController.h"
#include "home/parcels/MyExpressTableViewCell.h"
#include "home/parcels/MyExpressViewController.h"
#include "platform/foundation/AppHome.h"
#include "platform/media/QRCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "server/ParcelService.h"
#include "tests/home/PropertyPagesFixture.h"

#include <limits>

namespace propertypages {
namespace {

    using operatorstub::ParcelService;

    // Builds a stub parcel owned by user 1001 with one tracking step. Type and state are the
    // strings the list and cards read, and no and qrcode feed the query and pickup-code pages.
    ParcelService::Parcel parcel(const std::string& id, const std::string& type, const std::string& state,
        const std::string& no = "SF1", const std::string& qrcode = "")
    {
        ParcelService::Parcel made { "1001", type,
            { { "expressId", id }, { "stateId", state }, { "expressName", "顺丰" }, { "expressNo", no },
                { "qrcode", qrcode }, { "createDate", "2026-12-01 10:00:00" } },
            { { { "trackDesc", "已到达" }, { "submitDate", "2026-12-01 09:00:00" } } } };
        return made;
    }

    class ParcelsTest : public PropertyPagesFixture {
    protected:
        // The stub's parcel service; its setParcels replaces what later list requests return.
        ParcelService& parcels() { return services->module<ParcelService>(); }

        // Shows the list and forgets the requests so far unless asked not to.
        void showList(bool forget = true)
        {
            page = std::make_shared<MyExpressViewController>();
            push(page);
            if (forget)
                server.clearRequests();
        }

        // "type=… pageNum=…" of every list request since the last clear.
        std::vector<std::string> listRequests() const
        {
            std::vector<std::string> sent;
            // A missing parameter shows as empty, so each request still yields a comparable line.
            for (auto& request : server.requestsTo(ParcelService::kListPath))
                sent.push_back("type=" + request.param("type").value_or("") + " pageNum="
                    + request.param("pageNum").value_or("") + " perSize=" + request.param("perSize").value_or(""));
            return sent;
        }

        std::vector<std::string> shownIds() const
        {
            std::vector<std::string> ids;
            for (auto& parcel : page->expressOrderList())
                ids.push_back(parcel->expressId.value_or(""));
            return ids;
        }

        std::shared_ptr<ui::LoadMoreFooter> footer() const { return page->tableView()->loadMoreFooter(); }

        std::shared_ptr<MyExpressViewController> page;
    };

    TEST_F(ParcelsTest, LoadsTheFirstListAndLoadsMoreOnlyAfterAFullPage)
    {
        showList(false);
        EXPECT_EQ(page->title(), "快递订单");
        // Passing false to showList keeps the initial fetch, so its type, page and page size can
        // be checked.
        EXPECT_EQ(listRequests(), std::vector<std::string> { "type=0 pageNum=1 perSize=10" });
        EXPECT_EQ(server.lastRequestTo(ParcelService::kListPath)->param("userId"), "1001");
        ASSERT_EQ(page->expressOrderList().size(), 10u);
        EXPECT_FALSE(footer()->hasNoMoreData());
        harness.snapshot("parcels-list");

        server.clearRequests();
        // Page 2 brings two more parcels, making 12 held with E2012 last; two is short of 10, so
        // the footer closes.
        page->loadMore();
        settle();
        EXPECT_EQ(listRequests(), std::vector<std::string> { "type=0 pageNum=2 perSize=10" });
        EXPECT_EQ(page->expressOrderList().size(), 12u);
        EXPECT_EQ(shownIds().front(), "E2001");
        EXPECT_EQ(shownIds().back(), "E2012");
        EXPECT_TRUE(footer()->hasNoMoreData());
        // Twelve held is not a full second page: no further request.
        page->loadMore();
        settle();
        EXPECT_EQ(listRequests().size(), 1u);

        // Pull-down starts again at page 1 and replaces the rows.
        server.clearRequests();
        page->refreshList();
        settle();
        EXPECT_EQ(listRequests(), std::vector<std::string> { "type=0 pageNum=1 perSize=10" });
        EXPECT_EQ(page->expressOrderList().size(), 10u);
        EXPECT_EQ(page->pageNum(), 1);
    }

    TEST_F(ParcelsTest, SwitchingListsRequestsPageOneOfTheOtherListAndReplacesTheRows)
    {
        showList();
        page->loadMore();
        settle();
        ASSERT_EQ(page->expressOrderList().size(), 12u);
        server.clearRequests();

        // The right tab switches to type 1 and starts at its page 1. Its three parcels make a
        // short page, so the footer closes at once.
        ASSERT_TRUE(harness.tap(page->rightBtn()));
        settle();
        EXPECT_EQ(listRequests(), std::vector<std::string> { "type=1 pageNum=1 perSize=10" });
        EXPECT_EQ(shownIds(), (std::vector<std::string> { "E2101", "E2102", "E2103" }));
        EXPECT_EQ(page->type(), "1");
        EXPECT_TRUE(page->rightBtn()->isSelected());
        EXPECT_FALSE(page->leftBtn()->isSelected());
        EXPECT_TRUE(footer()->hasNoMoreData());

        // Going back to type 0 refetches its full first page of 10 and opens the footer again.
        ASSERT_TRUE(harness.tap(page->leftBtn()));
        settle();
        EXPECT_EQ(page->type(), "0");
        EXPECT_EQ(page->expressOrderList().size(), 10u);
        EXPECT_FALSE(footer()->hasNoMoreData());
    }

    TEST_F(ParcelsTest, FirstPageOfNineShowsNoMoreDataAndAnEmptyListSaysSo)
    {
        std::vector<ParcelService::Parcel> nine;
        for (int n = 1; n <= 9; ++n)
            nine.push_back(parcel("P" + std::to_string(n), "0", "3"));
        // All nine parcels are type "0", so the first list is one short page and the other tab
        // gets an empty list, which shows a toast.
        parcels().setParcels(nine);
        showList();
        EXPECT_EQ(page->expressOrderList().size(), 9u);
        EXPECT_TRUE(footer()->hasNoMoreData());
        EXPECT_EQ(lastToast(), "");

        ASSERT_TRUE(harness.tap(page->rightBtn()));
        settle();
        EXPECT_TRUE(page->expressOrderList().empty());
        EXPECT_EQ(lastToast(), "没有订单信息");
    }

    // A page that did not come was not loaded: the rows stay, the footer says the failure (never the end of the
    // list), and asking again asks for that page.
    TEST_F(ParcelsTest, AFailedLoadMoreKeepsTheListAndAsksForThatPageAgain)
    {
        showList();
        // Every list request from here on, the retry included, answers status 500; the retry is
        // checked only for the page it asked for.
        server.handle(ParcelService::kListPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply broken;
            broken.status = 500;
            return broken;
        });
        page->loadMore();
        settle();
        EXPECT_EQ(lastToast(), kServiceFailureText);
        EXPECT_EQ(page->expressOrderList().size(), 10u);
        EXPECT_EQ(page->pageNum(), 1);
        EXPECT_TRUE(footer()->hasFailed());
        EXPECT_FALSE(footer()->hasNoMoreData());
        server.clearRequests();
        page->loadMore();
        settle();
        EXPECT_EQ(listRequests(), std::vector<std::string> { "type=0 pageNum=2 perSize=10" });
    }

    TEST_F(ParcelsTest, NothingIsRequestedWithoutASignedInUserOrABoundPhone)
    {
        struct Case {
            const char* name;
            bool signedIn;
            std::string message;
        };
        const Case cases[] {
            { "signed out", false, "" },
            { "no bound phone", true, "亲，您还没有绑定手机号" },
        };
        for (auto& c : cases) {
            // A user signed in with only an account and no bound phone still gets an alert instead
            // of a request. Signing out also gives an alert, whose text is not checked.
            if (c.signedIn)
                signIn(Record { { "userId", "1001" }, { "userAccount", "13800138000" } });
            else
                signOut();
            showList(false);
            EXPECT_TRUE(listRequests().empty()) << c.name;
            EXPECT_FALSE(harness.findAll<ui::AlertView>().empty()) << c.name;
            if (!c.message.empty()) {
                EXPECT_EQ(alertMessage(), c.message) << c.name;
            }
            // Every alert is dismissed and the stack popped to root so the next case opens a fresh
            // list.
            for (auto& alert : harness.findAll<ui::AlertView>())
                alert->dismissWithClickedButtonIndex(0, false);
            navigation->popToRootViewController(false);
            settle();
        }
    }

    TEST(MyExpressTableViewCellTest, CardShowsStateCourierAndTheButtonOfItsState)
    {
        struct Case {
            std::optional<std::string> state;
            std::string statusText;
            std::string leftTitle; // empty: no left button
            int statusId;
        };
        // The state string is parsed into statusId. "0" to "5" have labels, "6" and "-1" parse but
        // show no text, and non-numeric or missing states give -1. Only states 1 and 2 show the
        // left button.
        const Case cases[] {
            { "0", "待寄件", "", 0 },
            { "1", "待取件", "二维码", 1 },
            { "2", "已寄件", "查询快递", 2 },
            { "3", "已取件", "", 3 },
            { "4", "已取消", "", 4 },
            { "5", "已完成", "", 5 },
            { "6", "", "", 6 },
            { "-1", "", "", -1 },
            { "abc", "", "", -1 },
            { std::nullopt, "", "", -1 },
        };
        // One cell is reused across all cases, so each LoadCellData must reset the labels and the
        // button left by the previous model.
        auto cell = MyExpressTableViewCell::make();
        int searches { 0 };
        int barcodes { 0 };
        cell->expressSearchBlock = [&] { ++searches; };
        cell->barcodeBlock = [&] { ++barcodes; };
        for (auto& c : cases) {
            ExpressOrderModel model;
            model.stateId = c.state;
            model.expressName = "中通";
            model.expressNo = "ZT9";
            cell->LoadCellData(model);
            auto name = c.state.value_or("(none)");
            EXPECT_EQ(cell->statusLabel()->text(), c.statusText) << name;
            EXPECT_EQ(cell->statusId(), c.statusId) << name;
            EXPECT_EQ(cell->leftBtn()->isHidden(), c.leftTitle.empty()) << name;
            if (!c.leftTitle.empty()) {
                EXPECT_EQ(cell->leftBtn()->title(ui::Normal), c.leftTitle) << name;
                EXPECT_EQ(cell->leftBtn()->title(ui::Highlighted), c.leftTitle) << name;
            }
            EXPECT_EQ(cell->expressInfoLabel()->text(), "中通ZT9") << name;
            int before = searches + barcodes;
            // The handler is called directly even where the button is hidden. It fires a callback
            // only for states 1 and 2, one each, which is why the totals after the loop are 1 and
            // 1.
            cell->leftBtnClickHandler();
            EXPECT_EQ(searches + barcodes - before, c.statusId == 1 || c.statusId == 2 ? 1 : 0) << name;
        }
        EXPECT_EQ(searches, 1);
        EXPECT_EQ(barcodes, 1);

        // The courier line joins name and number. With no name only the number shows, an empty
        // model shows nothing, and a missing date leaves the time empty.
        ExpressOrderModel bare;
        bare.expressNo = "YT1";
        cell->LoadCellData(bare);
        EXPECT_EQ(cell->expressInfoLabel()->text(), "YT1");
        EXPECT_EQ(cell->timeLabel()->text(), "");
        cell->LoadCellData(ExpressOrderModel {});
        EXPECT_EQ(cell->expressInfoLabel()->text(), "");
    }

    TEST_F(ParcelsTest, CardButtonsOpenTrackingPickupCodeAndTheEscapedQueryPage)
    {
        // P1 is in state 1 with a pickup code and P2 in state 2 with a number full of URL-special
        // characters, so each card shows a different left button.
        parcels().setParcels({ parcel("P1", "0", "1", "SF1", "PMW-77"), parcel("P2", "0", "2", "SF 2&x=#3/中") });
        showList();
        ASSERT_EQ(page->expressOrderList().size(), 2u);

        ASSERT_TRUE(harness.tapText("二维码"));
        settle();
        auto barcode = std::dynamic_pointer_cast<DispBarcodeViewController>(topScreen());
        ASSERT_TRUE(barcode) << topClass();
        EXPECT_EQ(barcode->qrCodeUrl(), "PMW-77");
        navigation->popViewController(false);
        settle();

        ASSERT_TRUE(harness.tapText("查询快递"));
        settle();
        auto web = std::dynamic_pointer_cast<WebViewController>(topScreen());
        ASSERT_TRUE(web) << topClass();
        EXPECT_EQ(web->navTitle(), "快递查询");
        // The query page URL percent-encodes the space, "&", "=", "#", "/" and the UTF-8 bytes of
        // the non-ASCII character. The server log shows the original number arrived intact.
        EXPECT_EQ(web->url(),
            server.baseURL() + "parcelquery/index_all.html?type=&postid=SF%202%26x%3D%233%2F%E4%B8%AD");
        auto asked = server.lastRequestTo(ParcelService::kQueryPagePath);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->param("postid"), "SF 2&x=#3/中");
        EXPECT_EQ(asked->param("type"), "");
        navigation->popViewController(false);
        settle();

        // Both cards carry a tracking button; the second row's opens tracking for P2.
        EXPECT_EQ(harness.findAllByText("物流跟踪").size(), 2u);
        auto second = std::dynamic_pointer_cast<MyExpressTableViewCell>(
            page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, 1 }));
        ASSERT_TRUE(second);
        ASSERT_TRUE(harness.tap(second->orderTrackBtn()));
        settle();
        auto track = std::dynamic_pointer_cast<ExpressOrderTrackViewController>(topScreen());
        ASSERT_TRUE(track) << topClass();
        EXPECT_EQ(track->expressOrderModel()->expressId, "P2");
        // Coming back does not load the list again.
        server.clearRequests();
        navigation->popViewController(false);
        settle();
        EXPECT_TRUE(listRequests().empty());
    }

    class ParcelTrackingTest : public PropertyPagesFixture {
    protected:
        // The model's id and state must be set before the push, because the page sends its
        // tracking request when it is shown.
        std::shared_ptr<ExpressOrderTrackViewController> showTracking(const std::string& id, const std::string& state)
        {
            auto model = std::make_shared<ExpressOrderModel>();
            model->expressId = id;
            model->stateId = state;
            auto page = std::make_shared<ExpressOrderTrackViewController>();
            page->setExpressOrderModel(model);
            push(page);
            return page;
        }
    };

    TEST_F(ParcelTrackingTest, ShowsTheParcelAndItsStepsWithMeasuredHeights)
    {
        // State "5" is shown with its label and the id from the model, and the steps come from the
        // track request sent with that id.
        auto page = showTracking("E2004", "5");
        EXPECT_EQ(page->title(), "订单跟踪");
        EXPECT_EQ(page->orderId()->text(), "E2004");
        EXPECT_EQ(page->orderStatus()->text(), "已完成");
        EXPECT_EQ(server.lastRequestTo(ParcelService::kTrackPath)->param("expressId"), "E2004");
        ASSERT_EQ(page->orderTrackList().size(), 3u);
        // The last step has only an "updateTime".
        EXPECT_EQ(page->orderTrackList()[2]->submitDate, "2026-12-11 19:30:00");

        auto& table = *page->tableView();
        auto first = std::dynamic_pointer_cast<ExpressOrderTrackTableViewCell>(
            table.cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->descLabel()->text(), "【杭州转运中心】快件已发往 阳光花园快递点");
        EXPECT_EQ(first->timeLabel()->text(), "2026-12-10 06:10:00");
        // The separator line under each step is half a point tall.
        EXPECT_DOUBLE_EQ(first->hLine()->frame().height(), 0.5);

        // One line is 70 points; a longer description its measured height + 50.
        auto longText = page->orderTrackList()[1]->trackDesc.value_or("");
        // Measured with the 15-point system font at screen width less 20. If this came to 40
        // points, row 1 would be 90 tall.
        double measured = Common::labelDemandHeightWithText(longText, ui::Font::systemFont(15),
            ui::Size { ui::Window::screenSize().width - 20, std::numeric_limits<double>::max() });
        // Ensures the description really takes some height before the comparison means anything.
        ASSERT_GE(measured, 20);
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(ui::IndexPath { 0, 1 }).height(), measured + 50);
        EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath(ui::IndexPath { 0, 2 }).height(), 70);
        EXPECT_DOUBLE_EQ(ExpressOrderTrackViewController::rowHeightForDescription(""), 70);
        harness.snapshot("parcel-tracking");
    }

    TEST_F(ParcelTrackingTest, FailureStillShowsTheParcelAndAnUnknownStateIsEmpty)
    {
        server.handle(ParcelService::kTrackPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply broken;
            broken.status = 503;
            return broken;
        });
        // State "7" has no label. The failed track request leaves the step list empty, while the
        // id from the model still shows.
        auto page = showTracking("E9", "7");
        EXPECT_EQ(lastToast(), kServiceFailureText);
        EXPECT_TRUE(page->orderTrackList().empty());
        EXPECT_EQ(page->orderId()->text(), "E9");
        EXPECT_EQ(page->orderStatus()->text(), "");
    }

    TEST_F(PropertyPagesFixture, PickupCodeIsShownFromTheQrServerAndNeverWrittenToDisk)
    {
        auto page = std::make_shared<DispBarcodeViewController>();
        page->setQrCodeUrl("PMW880100");
        push(page);
        // The image arrives asynchronously, so the harness runs the loop until it is set or gives
        // up.
        ASSERT_TRUE(harness.runUntil([&] { return !page->qrCodeImgView()->image().isEmpty(); }));
        EXPECT_EQ(page->title(), "查看二维码");
        EXPECT_EQ(media::QRCode::scan(page->qrCodeImgView()->image()), "PMW880100");
        // Exactly one request goes to the QR server, under the code's path.
        EXPECT_EQ(server.requestsTo("pmw/PMW880100").size(), 1u);
        // is_empty takes this error_code so a filesystem error is reported there instead of
        // thrown.
        std::error_code ignored;
        auto images = foundation::AppHome::caches() / "Images";
        EXPECT_TRUE(!std::filesystem::exists(images) || std::filesystem::is_empty(images, ignored));

        // Without a path nothing is asked for.
        server.clearRequests();
        auto empty = std::make_shared<DispBarcodeViewController>();
        push(empty);
        EXPECT_TRUE(empty->qrCodeImgView()->image().isEmpty());
        EXPECT_TRUE(server.requests().empty());
    }

}
}
