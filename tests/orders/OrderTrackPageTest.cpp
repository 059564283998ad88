/*
 * Checks the order tracking page. show fills the page with initData and pushes it, which sends a
 * GET with the order id to the stubbed track service; the steps are kept in reply order. A row is
 * 120 points when its step's text measures under 20, and otherwise that measure plus 70. An empty
 * answer or a failed request leaves an empty table, and only the failure toasts.
 */
#include "app/Common.h"
#include "orders/PersonalCenterMyOrderTrackCell.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "tests/orders/OrdersFixture.h"

#include <limits>

namespace orderstest {
namespace {

    using operatorstub::OrderService;

    class OrderTrackPage : public OrdersFixture {
    protected:
        std::shared_ptr<PersonalCenterMyOrderTrackViewController> show(const std::string& orderId)
        {
            auto page = std::make_shared<PersonalCenterMyOrderTrackViewController>();
            page->initData(orderId, "N-" + orderId, "待收货", 0);
            push(page);
            return page;
        }

        // Measures a text in the 15-point system font within the screen width less 20; the height
        // is unbounded, so only the width wraps the text.
        static double measured(const std::string& text)
        {
            return Common::labelDemandHeightWithText(text, ui::Font::systemFont(15),
                ui::Size { ui::Window::screenSize().width - 20, std::numeric_limits<double>::max() });
        }
    };

    TEST_F(OrderTrackPage, ShowsTheStepsInReplyOrderWithRowsByTheirMeasuredText)
    {
        auto page = show("O3011");
        EXPECT_EQ(page->title(), "订单跟踪");
        auto sent = server.lastRequestTo(OrderService::kTrackPath);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->method, "GET");
        EXPECT_EQ(sent->param("orderId"), "O3011");
        ASSERT_EQ(page->orderTracks().size(), 3u);
        EXPECT_EQ(page->orderTracks()[0]->trackDesc, "订单已提交，等待商家确认");
        EXPECT_EQ(page->orderTracks()[2]->submitDate, "2026-12-12 19:05:33");

        auto table = page->tableView();
        auto shortRow = table->rectForRowAtIndexPath(ui::IndexPath::forRow(0, 0)).height();
        auto longText = *page->orderTracks()[2]->trackDesc;
        auto longRow = table->rectForRowAtIndexPath(ui::IndexPath::forRow(2, 0)).height();
        // Rows follow the two-branch rule: a step measuring 40 points gets 110, while a one-line
        // step stays at 120.
        ASSERT_GE(measured(longText), 20) << "the long step takes lines";
        EXPECT_EQ(shortRow, 120) << "one line is under 20 points";
        EXPECT_DOUBLE_EQ(longRow, measured(longText) + 70);
        auto cell = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackCell>(
            table->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->service()->text(), longText);
        EXPECT_EQ(cell->time()->text(), "2026-12-12 19:05:33");
        harness.snapshot("order-track");
    }

    TEST_F(OrderTrackPage, NoStepsShowAnEmptyTableAndAFailureSaysSo)
    {
        // O3012 has no track steps in the stub: an empty answer gives an empty table and no toast.
        auto page = show("O3012");
        EXPECT_TRUE(page->orderTracks().empty());
        EXPECT_EQ(lastToast(), "");

        // From here the track path answers with status 500, so the second page has no steps and
        // shows the failure toast.
        server.handle(OrderService::kTrackPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.status = 500;
            return reply;
        });
        auto failed = show("O3011");
        EXPECT_TRUE(failed->orderTracks().empty());
        EXPECT_EQ(lastToast(), kServiceFailureText) << "the service answered, wrongly";
    }

    TEST_F(OrderTrackPage, RowHeightSwitchesAtTwentyPoints)
    {
        // One line of the 15-point font is under 20 points; the row is higher than for two lines of text.
        EXPECT_EQ(PersonalCenterMyOrderTrackViewController::rowHeightForText("已签收"), 120);
        // An empty text also measures under 20 and gets the one-line height.
        EXPECT_EQ(PersonalCenterMyOrderTrackViewController::rowHeightForText(""), 120);
        const std::string twoLines = "已签收\n已签收";
        EXPECT_DOUBLE_EQ(PersonalCenterMyOrderTrackViewController::rowHeightForText(twoLines), measured(twoLines) + 70);
        EXPECT_LT(PersonalCenterMyOrderTrackViewController::rowHeightForText(twoLines), 120);
    }

}
}
