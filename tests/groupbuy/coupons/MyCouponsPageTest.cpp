#include "groupbuy/coupons/MyCouponsHeaderView.h"
#include "groupbuy/coupons/MyCouponsTableViewCell.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "server/OrderService.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

#include <algorithm>

namespace {

using namespace groupbuytest;

// The list endpoint; the tests count and inspect the requests recorded against it.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/getOrderListForGroupBuy";

using Strings = std::vector<std::string>;

class MyCouponsPage : public GroupbuyPageFixture {
protected:
    // A group-buy order of resident 1001 in the shared order store, newest first.
    void addOrder(const std::string& id, bool paid, const std::string& tickets)
    {
        // A paid order gets orderStatus "3" and ifPay "1", an unpaid one "5" and "0". The header
        // of a paid order is expected to read 已完成.
        operatorstub::OrderService::Order order;
        order.owner = "1001";
        order.groupBuy = true;
        order.fields = { { "orderId", id }, { "orderNum", "GB" + id }, { "gbTitle", "保洁" + id },
            { "expDate", "2027-01-31" }, { "orderStatus", paid ? "3" : "5" }, { "ifPay", paid ? "1" : "0" },
            { "gbTickets", tickets } };
        services->module<operatorstub::OrderService>().addOrder(order);
    }

    // Collects order ids in the page's list order, using "" for an order without an id.
    static Strings orderIds(const MyCouponsViewController& page)
    {
        Strings found;
        for (auto& each : page.couponsList())
            found.push_back(each->orderId.value_or(""));
        return found;
    }

    std::shared_ptr<MyCouponsViewController> makePage()
    {
        auto made = std::make_shared<MyCouponsViewController>();
        show(made);
        return made;
    }
};

TEST_F(MyCouponsPage, OrdersWithTheirTickets)
{
    addOrder("A", true,
        R"([{"ticketId":"1","ticketNo":"6001","ticketStatus":"0"},{"ticketId":"2","ticketNo":"6002","ticketStatus":"3"},)"
        R"({"ticketId":"3","ticketNo":"6003","ticketStatus":"9"}])");
    addOrder("B", true, "[]");
    // C is unpaid, so the default paid tab shows only B and A. B is added after A and comes first.
    addOrder("C", false, "[]");
    auto page = makePage();
    EXPECT_EQ(page->title(), "我的团购券");
    EXPECT_EQ(page->payStatus(), "1");
    EXPECT_EQ(orderIds(*page), (Strings { "B", "A" }));
    auto table = page->table();
    // Section 0 is order B, whose empty ticket list gives a header and no rows.
    EXPECT_EQ(page->numberOfRowsInSection(*table, 0), 0) << "an order without tickets has only its head";
    ASSERT_EQ(page->numberOfRowsInSection(*table, 1), 3);
    struct Row {
        const char* position;
        const char* number;
        const char* state;
        const char* picture;
        bool line;
    } rows[] {
        { "团购券1", "6001", "未使用", "MyCouponListMid", true },
        { "团购券2", "6002", "退款中", "MyCouponListMid", true },
        { "团购券3", "6003", "", "MyCouponListButtom", false },
    };
    // Ticket status "9" is expected to show no state text. Only the last row of an order uses the
    // bottom picture and hides its bottom line.
    for (int i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<MyCouponsTableViewCell>(page->cellForRowAtIndexPath(*table, { 1, i }));
        EXPECT_EQ(cell->ticketId()->text(), rows[i].position);
        EXPECT_EQ(cell->ticketNo()->text(), rows[i].number);
        EXPECT_EQ(cell->state()->text(), rows[i].state);
        EXPECT_EQ(cell->bgImgName(), rows[i].picture);
        EXPECT_EQ(!cell->buttomLine()->isHidden(), rows[i].line);
    }
    auto header = std::dynamic_pointer_cast<MyCouponsHeaderView>(page->viewForHeaderInSection(*table, 1));
    EXPECT_EQ(header->title()->text(), "保洁A");
    EXPECT_EQ(header->validate()->text(), "有效期至2027-01-31");
    EXPECT_EQ(header->orderNo()->text(), "GBA");
    EXPECT_EQ(header->orderState()->text(), "已完成");
    harness.snapshot("my-groupon-tickets");

    // The head and every ticket open the order's detail.
    header->sectionHeaderClickHandler();
    settle();
    auto detail = std::dynamic_pointer_cast<PersonalCenterMyOrderDetailViewController>(topScreen());
    ASSERT_TRUE(detail) << topClass();
    EXPECT_EQ(detail->orderId(), "A");
    EXPECT_EQ(detail->orderType(), 2);
    // Pops back without animation so that the row path starts again from the ticket page.
    navigation->popViewController(false);
    settle();
    // The last ticket row of section 1 is expected to open the detail of that same order A.
    page->didSelectRowAtIndexPath(*table, { 1, 2 });
    settle();
    detail = std::dynamic_pointer_cast<PersonalCenterMyOrderDetailViewController>(topScreen());
    ASSERT_TRUE(detail) << topClass();
    EXPECT_EQ(detail->orderId(), "A");
}

TEST_F(MyCouponsPage, TabsPagesAndLateAnswers)
{
    // Twelve paid orders and one unpaid: the first page holds 10, and loadMore brings the total to
    // 12 and marks the footer as having no more data.
    for (int i = 0; i < 12; ++i)
        addOrder("P" + std::to_string(i), true, "[]");
    addOrder("U", false, "[]");
    auto page = makePage();
    EXPECT_EQ(page->couponsList().size(), 10u);
    page->loadMore();
    settle();
    EXPECT_EQ(page->couponsList().size(), 12u);
    EXPECT_TRUE(page->table()->loadMoreFooter()->hasNoMoreData());

    // Back on screen (from an order's detail): the first page again, no order twice.
    page->viewWillAppear(false);
    settle();
    EXPECT_EQ(page->couponsList().size(), 10u);

    // The paid tab's late answer does not land in the unpaid tab.
    page->refreshList();
    page->payBtnClickHandler("0");
    settle();
    EXPECT_EQ(orderIds(*page), (Strings { "U" }));
    EXPECT_TRUE(page->unpayBtn()->isSelected());
    EXPECT_FALSE(page->payedBtn()->isSelected());
    // The two tabs' requests are in flight together and may reach the server in either order.
    auto requests = server.requestsTo(kListPath);
    // Looks for the unpaid tab's first-page request among all recorded requests rather than at a
    // fixed position.
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.param("payStatus") == "0" && request.param("pageNum") == "1";
    }));
}

TEST_F(MyCouponsPage, EmptyOrSignedOut)
{
    auto page = makePage();
    EXPECT_TRUE(page->couponsList().empty());
    // An empty first answer is expected to show the 暂无数据 toast.
    EXPECT_EQ(lastToast(), "暂无数据");
    auto asked = server.requestsTo(kListPath).size();
    // After signing out, a refresh is expected to add no request to the list endpoint.
    signOut();
    page->refreshList();
    settle();
    EXPECT_EQ(server.requestsTo(kListPath).size(), asked) << "nothing is fetched while signed out";
}

}
