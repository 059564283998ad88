/*
 * Drives three group-buy pages through the shared page fixture, reading rows through each page's
 * table data-source calls and acting through the calls a tap would make. The coupon share page is
 * built from an order's tickets plus its deal's shops and keeps a ticket and shop selection. An
 * older share page shows five fixed rows. The group-buy orders page is expected to send no list
 * request, either on showing or when its tabs switch.
 */
#include "groupbuy/GrouponOrderListViewController.h"
#include "groupbuy/coupons/CouponShareAddressCell.h"
#include "groupbuy/coupons/CouponShareCouponCell.h"
#include "groupbuy/coupons/CouponShareViewController.h"
#include "groupbuy/coupons/MyCouponsShareTableViewCell.h"
#include "groupbuy/coupons/MyCouponsShareViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

using GroupBuyTicketPages = GroupbuyPageFixture;

// Builds an order with two tickets that differ only in number and status ("0" and "2"), which the
// share page is expected to show as unused and used. goodsId ties the order to a deal in the
// fixture's group-buy store.
std::shared_ptr<GrouponTicket> orderOf(const std::string& goodsId)
{
    auto order = std::make_shared<GrouponTicket>();
    order->initWithDictionary({ { "orderId", "O1" }, { "goodsId", goodsId },
        { "gbTickets", R"([{"ticketId":"1","ticketNo":"7001","ticketStatus":"0"},{"ticketId":"2","ticketNo":"7002","ticketStatus":"2"}])" } });
    return order;
}

TEST_F(GroupBuyTicketPages, ShareTicketsAndShops)
{
    auto dealId = addDeal();
    // Deal "7" carries one shop and goodsId "SH", so an order made with orderOf("SH") gets that
    // shop as the single row of section 1.
    groupBuys().addDeal({ "7", { { "goodsId", "SH" } },
        { { { "shopId", "1" }, { "shopName", "洁净家政" }, { "shopTelNo", "0571-1" }, { "address", "会所一楼" } } } });
    auto page = std::make_shared<CouponShareViewController>();
    page->setOrder(orderOf("SH"));
    show(page);
    EXPECT_EQ(page->title(), "优惠券分享");
    auto table = page->tableView();
    ASSERT_EQ(page->numberOfRowsInSection(*table, 0), 2);
    ASSERT_EQ(page->numberOfRowsInSection(*table, 1), 1);
    auto ticket = [&](int row) {
        return std::dynamic_pointer_cast<CouponShareCouponCell>(page->cellForRowAtIndexPath(*table, { 0, row }));
    };
    EXPECT_EQ(ticket(0)->couponNameLabel()->text() + " " + ticket(0)->couponStateLabel()->text(), "团购券1 未使用");
    EXPECT_EQ(ticket(1)->couponNameLabel()->text() + " " + ticket(1)->couponStateLabel()->text(), "团购券2 已使用");
    auto shop = std::dynamic_pointer_cast<CouponShareAddressCell>(page->cellForRowAtIndexPath(*table, { 1, 0 }));
    EXPECT_EQ(shop->shopNameLabel()->text(), "洁净家政");
    EXPECT_EQ(shop->shopPhoneLabel()->text(), "0571-1");

    // Taps ticket 0, ticket 1, the shop, then ticket 0 again. The second tap on ticket 0 clears
    // it, leaving only ticket 7002 chosen, while the shop stays selected.
    page->didSelectRowAtIndexPath(*table, { 0, 0 });
    page->didSelectRowAtIndexPath(*table, { 0, 1 });
    page->didSelectRowAtIndexPath(*table, { 1, 0 });
    page->didSelectRowAtIndexPath(*table, { 0, 0 });
    ASSERT_EQ(page->selectTickets().size(), 1u);
    EXPECT_EQ(page->selectTickets()[0]->ticketNo, "7002");
    EXPECT_EQ(page->selectAddress().size(), 1u);
    EXPECT_TRUE(ticket(1)->isChecked());
    EXPECT_FALSE(ticket(0)->isChecked());
    harness.snapshot("coupon-share");
    // After the share button fires and the loop settles, the page is expected to stay on top with
    // its selection unchanged.
    page->shareButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(topScreen(), page) << "sharing does nothing";
    EXPECT_EQ(page->selectTickets().size(), 1u);

    // A deal without shops: the tickets alone.
    auto bare = std::make_shared<CouponShareViewController>();
    // dealId comes from addDeal(), which was given no shops here, so section 1 of this page is
    // expected to be empty.
    bare->setOrder(orderOf(dealId));
    show(bare);
    EXPECT_EQ(bare->numberOfRowsInSection(*bare->tableView(), 0), 2);
    EXPECT_EQ(bare->numberOfRowsInSection(*bare->tableView(), 1), 0);
}

TEST_F(GroupBuyTicketPages, OlderSharePageHasFiveSampleRows)
{
    auto page = std::make_shared<MyCouponsShareViewController>();
    show(page);
    EXPECT_EQ(page->title(), "分享");
    auto table = page->table();
    ASSERT_EQ(page->numberOfRowsInSection(*table, 0), 5);
    for (int i = 0; i < 5; ++i) {
        // Every row is expected to carry its 1-based position and the same title, with the check
        // mark appearing only once the cell is selected.
        auto cell = std::dynamic_pointer_cast<MyCouponsShareTableViewCell>(page->cellForRowAtIndexPath(*table, { 0, i }));
        EXPECT_EQ(cell->index()->text(), "团购券" + std::to_string(i + 1));
        EXPECT_EQ(cell->title()->text(), "测试团购券");
        EXPECT_TRUE(cell->check()->isHidden());
        cell->setSelected(true);
        EXPECT_FALSE(cell->check()->isHidden());
    }
    // Tapping the right bar item is expected to leave this page on top.
    page->navBarRightItemClick();
    EXPECT_EQ(topScreen(), page);
}

TEST_F(GroupBuyTicketPages, OrdersPageFetchesNothing)
{
    auto page = std::make_shared<GrouponOrderListViewController>();
    show(page);
    EXPECT_EQ(page->title(), "团购订单");
    // No request to the list endpoint is expected either on showing or after switching tabs both
    // ways.
    EXPECT_TRUE(server.requestsTo("kvtapp/rest/goodsModuleInfo/getOrderListForGroupBuy").empty());
    EXPECT_EQ(lastToast(), "");
    EXPECT_EQ(page->numberOfRowsInSection(*page->tableView(), 0), 0);
    EXPECT_TRUE(page->grouponOrderUnFinishedBtn()->isSelected());
    page->clickFinishedBtn();
    EXPECT_TRUE(page->grouponOrderFinishedBtn()->isSelected());
    EXPECT_FALSE(page->grouponOrderUnFinishedBtn()->isSelected());
    page->clickUnFinishedBtn();
    EXPECT_TRUE(page->grouponOrderUnFinishedBtn()->isSelected());
    EXPECT_TRUE(server.requestsTo("kvtapp/rest/goodsModuleInfo/getOrderListForGroupBuy").empty());
}

}
