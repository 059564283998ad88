/*
 * Tests the purchase success page. It lists one row per ticket parsed from the order's gbTickets
 * JSON, numbering the rows from 1. Its two buttons lead to the resident's coupons and back to the
 * group-buy list. makePage only builds the page, so each test shows or pushes it itself.
 */
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "groupbuy/GrouponTicketTableViewCell.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

class GrouponPurchaseSuccessPage : public GroupbuyPageFixture {
protected:
    // The tickets arrive as a JSON array string under gbTickets, beside a fixed order id.
    std::shared_ptr<GrouponPurchaseSuccessViewController> makePage(const std::string& tickets)
    {
        auto order = std::make_shared<GrouponTicket>();
        order->initWithDictionary({ { "orderId", "O1" }, { "gbTickets", tickets } });
        auto made = std::make_shared<GrouponPurchaseSuccessViewController>();
        made->setGrouponTicket(order);
        return made;
    }

    // Walks the rows the data source reports for section 0, and joins each cell's position label
    // and ticket number.
    std::vector<std::string> rows(const std::shared_ptr<GrouponPurchaseSuccessViewController>& page)
    {
        std::vector<std::string> shown;
        auto table = page->tableView();
        for (int i = 0; i < page->numberOfRowsInSection(*table, 0); ++i) {
            auto cell = std::dynamic_pointer_cast<GrouponTicketTableViewCell>(
                table->cellForRowAtIndexPath(ui::IndexPath { 0, i }));
            shown.push_back(cell->positionLabel()->text() + " " + cell->ticketNoLabel()->text());
        }
        return shown;
    }
};

TEST_F(GrouponPurchaseSuccessPage, OneRowPerTicket)
{
    auto page = makePage(R"([{"ticketId":"1","ticketNo":"88001"},{"ticketId":"2","ticketNo":"88002"},)"
                         R"({"ticketId":"3","ticketNo":"88003"}])");
    show(page);
    EXPECT_EQ(page->title(), "购买成功");
    EXPECT_EQ(rows(page), (std::vector<std::string> { "团购券1 88001", "团购券2 88002", "团购券3 88003" }));
    harness.snapshot("groupon-purchase-success");

    // An empty array gives no rows, but both buttons still appear.
    auto none = makePage("[]");
    show(none);
    EXPECT_TRUE(rows(none).empty());
    EXPECT_TRUE(harness.findByText("查看我的团购券"));
    EXPECT_TRUE(harness.findByText("继续购买"));
}

TEST_F(GrouponPurchaseSuccessPage, ButtonsLeadOn)
{
    // The stack is list, then a middle page, then the success page. Continue buying must pop past
    // the middle page straight to the list.
    auto list = std::make_shared<BaseViewController>();
    show(list);
    auto middle = std::make_shared<BaseViewController>();
    navigation->pushViewController(middle, false);
    auto page = makePage("[]");
    page->setGroupBuyListVC(list);
    navigation->pushViewController(page, false);
    settle();

    harness.tap(page->myGrouponsBtn());
    settle();
    EXPECT_EQ(topClass(), "MyCouponsViewController");
    navigation->popViewController(false);
    settle();

    harness.tap(page->continueBuyBtn());
    settle();
    EXPECT_EQ(topScreen(), list) << "back to the list, past the pages between";

    // A list that left the stack is not returned to, nor is a page that never had one.
    struct Case {
        const char* why;
        bool withList;
    } cases[] { { "list no longer on the stack", true }, { "opened without a list", false } };
    for (auto& c : cases) {
        auto other = std::make_shared<BaseViewController>();
        show(other);
        auto success = makePage("[]");
        if (c.withList)
            success->setGroupBuyListVC(list);
        navigation->pushViewController(success, false);
        settle();
        harness.tap(success->continueBuyBtn());
        settle();
        EXPECT_EQ(topScreen(), success) << c.why;
    }
}

}
