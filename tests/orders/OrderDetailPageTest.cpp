#include "app/Screens.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "orders/PersonalCenterMyOrderCommodityDetailCell.h"
#include "orders/PersonalCenterMyOrderCouponDetailCell.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "orders/comments/PersonalCenterArbitrateViewController.h"
#include "platform/ui/Button.h"
#include "server/OrderDetailService.h"
#include "tests/orders/OrdersFixture.h"

#include <algorithm>

namespace orderstest {
namespace {

    using operatorstub::OrderService;

    // A title-only page standing in for the pages that register themselves through makers.
    class StandInPage : public BaseViewController {
    public:
        // The name given here is what className returns, so a test can tell which real page would
        // have opened from the name alone.
        explicit StandInPage(std::string name)
            : m_name(std::move(name))
        {
        }
        std::string className() const override { return m_name; }

    private:
        std::string m_name;
    };

    // Builds a completed goods order owned by user 1001 with two lines. Each comma-separated entry
    // of materials holds name, unit price and count, and goodsIds holds the matching goods id and
    // count at the same position. Entries in extra are written after the defaults, so they replace
    // a default with the same key or add a new one; an empty value stays an empty string rather
    // than removing the field.
    OrderService::Order goodsOrder(const std::string& id, OrderService::Fields extra)
    {
        OrderService::Order order;
        order.owner = "1001";
        order.fields = { { "orderId", id }, { "orderNum", "N" + id }, { "state", "已完成" }, { "stateId", "5" },
            { "payment", "0" }, { "ifPay", "1" }, { "asState", "0" }, { "money", "90" }, { "sendMoney", "5" },
            { "sellerId", "S1" }, { "sellerName", "阳光生鲜" }, { "linkName", "李雷" }, { "linkTel", "13800138000" },
            { "address", "3 幢 801" }, { "materials", "富士苹果:12.80:2,香蕉:5.60:3" },
            { "goodsIds", "G1005:2:0:12.80,G1006:3:0:5.60" }, { "reviews", "0" } };
        for (auto& [key, value] : extra)
            order.fields[key] = value;
        return order;
    }

    // Builds a group-buy order with a total of 100 and four tickets bought. Tickets 11 and 13 have
    // status 0, 12 has 1 and 14 has 4, which the ticket tests read as unused, used and refunded.
    // couponsMoney starts empty, and extra overrides the defaults in the same way as in
    // goodsOrder.
    OrderService::Order groupBuyOrder(const std::string& id, OrderService::Fields extra)
    {
        OrderService::Order order;
        order.owner = "1001";
        order.groupBuy = true;
        order.fields = { { "orderId", id }, { "orderNum", "GN" + id }, { "gbTitle", "双人火锅套餐" },
            { "orderStatus", "3" }, { "totalMoney", "100" }, { "payMoney", "100" }, { "couponsMoney", "" },
            { "quantity", "4" },
            { "gbTickets",
                "[{\"ticketId\":\"11\",\"ticketNo\":\"8001\",\"ticketStatus\":\"0\"},"
                "{\"ticketId\":\"12\",\"ticketNo\":\"8002\",\"ticketStatus\":\"1\"},"
                "{\"ticketId\":\"13\",\"ticketNo\":\"8003\",\"ticketStatus\":\"0\"},"
                "{\"ticketId\":\"14\",\"ticketNo\":\"8004\",\"ticketStatus\":\"4\"}]" } };
        for (auto& [key, value] : extra)
            order.fields[key] = value;
        return order;
    }

    class OrderDetailPage : public OrdersFixture {
    protected:
        void SetUp() override
        {
            OrdersFixture::SetUp();
            auto& screens = Screens::shared();
            screens.afterSaleApply = [this](const std::vector<std::pair<std::string, std::string>>& fields) {
                afterSaleFields = fields;
                return std::make_shared<StandInPage>("AfterSaleApplyViewController");
            };
            screens.ticketRefund = [this](const std::vector<std::shared_ptr<ticketModel>>& tickets,
                                       const std::shared_ptr<GrouponTicket>&, const std::string& money) {
                // Cleared first so that a second call in one test keeps only the latest selection;
                // a ticket without an id is recorded as an empty string.
                refundTickets.clear();
                for (auto& ticket : tickets)
                    refundTickets.push_back(ticket->ticketId.value_or(""));
                refundMoney = money;
                return std::make_shared<StandInPage>("PersonalCenterApplyRefundViewController");
            };
            screens.afterSaleHistoryByTicket = [this](const std::string& ticketId) {
                historyTicket = ticketId;
                return std::make_shared<StandInPage>("AfterSaleHistoryViewController");
            };
            screens.couponShare = [](const std::shared_ptr<GrouponTicket>&) {
                return std::make_shared<StandInPage>("CouponShareViewController");
            };
        }

        void TearDown() override
        {
            // The makers are cleared before the base teardown so the shared Screens never keeps
            // lambdas that point at this fixture once it is gone.
            auto& screens = Screens::shared();
            screens.afterSaleApply = nullptr;
            screens.ticketRefund = nullptr;
            screens.afterSaleHistoryByTicket = nullptr;
            screens.couponShare = nullptr;
            OrdersFixture::TearDown();
        }

        // The tests pass type 0 for goods, 1 for service and 2 for group-buy orders; the id and
        // type are set before the page is pushed.
        std::shared_ptr<PersonalCenterMyOrderDetailViewController> show(const std::string& orderId, int type)
        {
            auto page = std::make_shared<PersonalCenterMyOrderDetailViewController>();
            page->setOrderId(orderId, type);
            push(page);
            return page;
        }

        // A missing label yields a text that names it, so the comparison fails with a readable
        // value instead of dereferencing null.
        static std::string text(const PersonalCenterMyOrderDetailViewController& page, const std::string& name)
        {
            auto label = page.label(name);
            return label ? label->text() : "<no label " + name + ">";
        }

        // Returns null when the row at that index is not a ticket cell, so callers assert on it
        // before use.
        static std::shared_ptr<PersonalCenterMyOrderCouponDetailCell> ticketRow(
            const PersonalCenterMyOrderDetailViewController& page, int row)
        {
            return std::dynamic_pointer_cast<PersonalCenterMyOrderCouponDetailCell>(
                page.table()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
        }

        std::vector<std::pair<std::string, std::string>> afterSaleFields;
        std::vector<std::string> refundTickets;
        std::string refundMoney;
        std::string historyTicket;
    };

    TEST_F(OrderDetailPage, GoodsAndServiceOrdersShowTheirAmountsPaymentAndCoupon)
    {
        struct Case {
            const char* why;
            int type;
            OrderService::Fields fields;
            // Maps a label name to its expected text; only the labels listed are checked for that
            // case.
            std::map<std::string, std::string> shown;
        };
        // Goods amount is money less delivery plus any coupon: 90 - 5 = 85 without a coupon, 90 -
        // 5 + 10 = 95 with it. Payment 1 gives the on-delivery caption for goods and the
        // pay-afterwards caption for services. cpType 9 leaves the coupon kind blank. The paid
        // total uses a different yen sign from the other amounts, and the expected strings keep
        // each one.
        const Case cases[] = {
            { "goods paid online", 0, {},
                { { "goodsMoney", "￥85.00" }, { "commodityMaterialsPrice", "￥5.00" },
                    { "commodityTotalPrice", "¥90.00" }, { "goodsMoneyLabel", "商品金额" },
                    { "deliveryMoneyLabel", "配送费" }, { "payment", "在线支付" }, { "useCoupon", "未使用优惠券" } } },
            { "goods with a coupon, paid on delivery", 0,
                { { "payment", "1" }, { "couponsId", "C7" }, { "couponsMoney", "10" }, { "cpType", "1" } },
                { { "goodsMoney", "￥95.00" }, { "payment", "货到付款" }, { "useCoupon", "使用代金券 优惠￥10" } } },
            { "a coupon kind outside 1-5", 0, { { "couponsId", "C7" }, { "couponsMoney", "3" }, { "cpType", "9" } },
                { { "useCoupon", "使用 优惠￥3" } } },
            { "service paid afterwards", 1, { { "payment", "1" } },
                { { "goodsMoneyLabel", "服务费" }, { "deliveryMoneyLabel", "材料费" }, { "payment", "后付费服务" } } },
            { "service paid first", 1, {}, { { "payment", "先付费服务" } } },
        };
        int n = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.why);
            auto id = "D" + std::to_string(++n);
            auto order = goodsOrder(id, c.fields);
            // The order kind in the store follows the page type, so type 1 cases are served as
            // service orders.
            order.service = c.type == 1;
            orders().addOrder(order);
            auto page = show(id, c.type);
            EXPECT_EQ(text(*page, "No"), "N" + id);
            EXPECT_EQ(text(*page, "name"), "李雷 13800138000");
            for (auto& [label, value] : c.shown)
                EXPECT_EQ(text(*page, label), value) << label;
            // Returning to the root without animation before the next case means show pushes onto
            // a clean stack.
            navigation->popToRootViewController(false);
        }
    }

    // Amounts are read exactly in cents: single-precision reading lost the last cent of large amounts and rounded
    // halves by their binary value.
    TEST_F(OrderDetailPage, AmountsAreShownToTheCent)
    {
        struct Case {
            OrderService::Fields fields;
            const char* delivery;
            const char* paid;
            const char* goods;
        };
        // Goods amount is money less delivery plus coupon, each rounded half up to the cent.
        // Traced: 1234567.89 - 0.29 = 1234567.60; 100 - 0.29 + 20.00 (19.995 rounded) = 119.71.
        // 2.675 shows as 2.68, and an empty delivery reads as 0.00. 0.10 - 0.30 gives -0.20, and
        // the negative amount is shown as is.
        const Case cases[] = {
            { { { "money", "1234567.89" }, { "sendMoney", "0.29" } }, "￥0.29", "¥1234567.89", "￥1234567.60" },
            { { { "money", "100" }, { "sendMoney", "0.29" }, { "couponsId", "C1" }, { "couponsMoney", "19.995" } },
                "￥0.29", "¥100.00", "￥119.71" },
            { { { "money", "2.675" }, { "sendMoney", "" } }, "￥0.00", "¥2.68", "￥2.68" },
            { { { "money", "0.1" }, { "sendMoney", "0.3" } }, "￥0.30", "¥0.10", "￥-0.20" },
        };
        int n = 0;
        for (auto& each : cases) {
            auto id = "M" + std::to_string(++n);
            SCOPED_TRACE(id);
            orders().addOrder(goodsOrder(id, each.fields));
            auto page = show(id, 0);
            EXPECT_EQ(text(*page, "commodityMaterialsPrice"), each.delivery);
            EXPECT_EQ(text(*page, "commodityTotalPrice"), each.paid);
            EXPECT_EQ(text(*page, "goodsMoney"), each.goods);
            navigation->popToRootViewController(false);
        }
    }

    TEST_F(OrderDetailPage, ALinesRefundAndAGroupBuysPaymentAreCountedInCents)
    {
        // The unit price 19.995 is rounded to 20.00 before it is multiplied by the count of 2.
        // That gives 40.00; rounding the product 39.99 would not.
        orders().addOrder(goodsOrder("D1", { { "materials", "富士苹果:19.995:2" } }));
        auto page = show("D1", 0);
        auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
            page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
        ASSERT_TRUE(row);
        row->customerServiceBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto field = std::find_if(afterSaleFields.begin(), afterSaleFields.end(),
            [](const auto& each) { return each.first == "refundAmount"; });
        ASSERT_NE(field, afterSaleFields.end());
        EXPECT_EQ(field->second, "40.00") << "two units of 20.00";
        navigation->popToRootViewController(false);

        // orderStatus 5 turns the operation button into payment, and the pay page must carry
        // 1234567.89 as exactly 123456789 cents.
        orders().addOrder(groupBuyOrder("T6", { { "orderStatus", "5" }, { "payMoney", "1234567.89" } }));
        page = show("T6", 2);
        page->operationButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto pay = std::dynamic_pointer_cast<PayMethodViewController>(topScreen());
        ASSERT_TRUE(pay);
        EXPECT_EQ(pay->amountCents(), 123456789);
    }

    TEST_F(OrderDetailPage, AnOrderNotPaidYetShowsWhatItWillCostAndOffersNoRefund)
    {
        struct Case {
            const char* why;
            int type;
            OrderService::Fields fields;
            const char* caption;
            bool refund;
        };
        // ifPay decides both the caption and the refund: with 0 the total is captioned as due and
        // no refund is offered, whatever the payment kind.
        const Case cases[] = {
            { "goods on delivery, not paid", 0, { { "payment", "1" }, { "ifPay", "0" }, { "state", "待发货" } },
                "应付款", false },
            { "goods online, still to pay", 0, { { "ifPay", "0" }, { "state", "待付款" } }, "应付款", false },
            { "service paid afterwards, not yet", 1, { { "payment", "1" }, { "ifPay", "0" } }, "应付款", false },
            { "goods on delivery, paid", 0, { { "payment", "1" }, { "ifPay", "1" } }, "实付款", true },
            { "goods paid online", 0, {}, "实付款", true },
        };
        int n = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.why);
            auto id = "U" + std::to_string(++n);
            auto order = goodsOrder(id, c.fields);
            order.service = c.type == 1;
            orders().addOrder(order);
            auto page = show(id, c.type);
            EXPECT_EQ(text(*page, "commodityTotalLabel"), c.caption);
            // The total itself stays the order's money whether it is paid or not.
            EXPECT_EQ(text(*page, "commodityTotalPrice"), "¥90.00");
            auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
                page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
            ASSERT_TRUE(row);
            EXPECT_EQ(!row->customerServiceBtn()->isHidden(), c.refund);
            afterSaleFields.clear();
            // Called directly rather than through the hidden button, so the page itself must
            // refuse to open the form for an unpaid order.
            page->toCustomerService(*row);
            settle();
            EXPECT_EQ(!afterSaleFields.empty(), c.refund) << "the after-sale form with a refund";
            navigation->popToRootViewController(false);
        }
    }

    TEST_F(OrderDetailPage, LinesOpenTheirPagesAndTheServiceButtonTheAfterSaleForm)
    {
        orders().addOrder(goodsOrder("D1", {}));
        auto page = show("D1", 0);
        // One row per materials line, so the default order has two.
        ASSERT_EQ(page->table()->numberOfRowsInSection(0), 2);
        auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
            page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
        ASSERT_TRUE(row);
        // The second row shows the second line: its count of 3 and its name.
        EXPECT_EQ(row->num()->text(), "X3");
        EXPECT_EQ(row->service()->text(), "香蕉");

        row->customerServiceBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(topClass(), "AfterSaleApplyViewController");
        // The refund proposed is the line's price times its count, 5.60 × 3 = 16.80. goodsId is
        // taken from the same position in goodsIds, and userId and sellerId come from the order's
        // owner and seller.
        const std::vector<std::pair<std::string, std::string>> expected { { "orderId", "D1" }, { "goodsId", "G1006" },
            { "afterSalesType", "2" }, { "afterSalesReason", "" }, { "returnGoodsNum", "3" },
            { "refundAmount", "16.80" }, { "details", "" }, { "userId", "1001" }, { "sellerId", "S1" },
            { "recordId", "" } };
        EXPECT_EQ(afterSaleFields, expected) << "the whole line of three is proposed";
        navigation->popViewController(false);
        settle();

        // Selecting a line opens the goods page for that line's goods id.
        page->didSelectRowAtIndexPath(*page->table(), ui::IndexPath::forRow(0, 0));
        settle();
        auto wares = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
        ASSERT_TRUE(wares);
        EXPECT_EQ(wares->waresId(), "G1005");
    }

    // A line whose application the operator holds (open, approved, refunded) says so and opens no form; a refused
    // or withdrawn one, or none, leaves the form offered, as the operator takes a new application then.
    TEST_F(OrderDetailPage, ALineOffersTheAfterSaleFormOnlyWhenNoApplicationHoldsIt)
    {
        struct Case {
            const char* asState;
            const char* caption;
            bool offered;
        };
        // States 1, 3 and 5 hold the line with their own caption and a disabled button; 0, 2 and 4
        // leave the form offered under the default caption. Each state gets its own order id.
        const Case cases[] = {
            { "0", "申请售后", true },
            { "1", "退款中", false },
            { "2", "申请售后", true },
            { "3", "退款已通过", false },
            { "4", "申请售后", true },
            { "5", "退款已完成", false },
        };
        for (auto& each : cases) {
            auto id = std::string("S") + each.asState;
            orders().addOrder(goodsOrder(id, { { "asState", each.asState } }));
            auto page = show(id, 0);
            auto row = std::dynamic_pointer_cast<PersonalCenterMyOrderCommodityDetailCell>(
                page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
            ASSERT_TRUE(row) << each.asState;
            EXPECT_EQ(row->customerServiceBtn()->title(ui::Normal), each.caption) << each.asState;
            EXPECT_EQ(row->customerServiceBtn()->isEnabled(), each.offered) << each.asState;
            afterSaleFields.clear();
            // Called directly even when the button is disabled, so the page's own check is what
            // keeps the form closed.
            page->toCustomerService(*row);
            settle();
            EXPECT_EQ(topClass() == "AfterSaleApplyViewController", each.offered) << each.asState;
            EXPECT_EQ(afterSaleFields.empty(), !each.offered) << each.asState;
            navigation->popToRootViewController(false);
            settle();
        }
    }

    TEST_F(OrderDetailPage, AServiceOrderHasOneRowPerLineOfItsRecord)
    {
        // A materials value without colons still counts as one line, so the service order has a
        // single row.
        auto order = goodsOrder("V1", { { "materials", "管道疏通" }, { "serviceName", "管道疏通" } });
        order.service = true;
        orders().addOrder(order);
        auto page = show("V1", 1);
        ASSERT_EQ(page->table()->numberOfRowsInSection(0), 1);
        page->didSelectRowAtIndexPath(*page->table(), ui::IndexPath::forRow(0, 0));
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<DetailServiceViewController>(topScreen()));
        navigation->popViewController(false);
        settle();
        // Row 5 is past the only line; selecting it must leave the page on top and open nothing.
        page->didSelectRowAtIndexPath(*page->table(), ui::IndexPath::forRow(5, 0));
        settle();
        EXPECT_EQ(topScreen(), page) << "no line there";
    }

    TEST_F(OrderDetailPage, TheRightButtonSharesAGroupBuyAndArbitratesTheOthers)
    {
        orders().addOrder(goodsOrder("D1", {}));
        orders().addOrder(groupBuyOrder("T1", {}));
        auto goods = show("D1", 0);
        // For a goods order the right item opens arbitration for that same order.
        goods->navBarRightItemClick();
        settle();
        auto arbitrate = std::dynamic_pointer_cast<PersonalCenterArbitrateViewController>(topScreen());
        ASSERT_TRUE(arbitrate);
        EXPECT_EQ(arbitrate->orderId(), "D1");
        navigation->popToRootViewController(false);

        // For a group buy the right item opens sharing instead.
        show("T1", 2)->navBarRightItemClick();
        settle();
        EXPECT_EQ(topClass(), "CouponShareViewController");
        navigation->popToRootViewController(false);

        // An order the operator answers without is no order without tickets: it did not load.
        auto missing = show("T9", 2);
        // T9 is never added, so the page has no order: it must answer with the reload toast and
        // push nothing.
        missing->navBarRightItemClick();
        EXPECT_EQ(lastToast(), "订单信息未能加载，请重新加载");
        EXPECT_EQ(topScreen(), missing);
    }

    TEST_F(OrderDetailPage, GroupBuyStateDecidesTheTextAndTheOperation)
    {
        // Each entry is status, expected state text and operation caption; nullptr means the
        // operation button is hidden. Status 9 is none of the known ones and leaves the state text
        // empty.
        const std::tuple<const char*, const char*, const char*> states[] = {
            { "1", "待处理", nullptr }, { "3", "已完成", "申请退款" }, { "4", "已取消", nullptr },
            { "5", "待付款", "去支付" }, { "8", "待收款", nullptr }, { "9", "", nullptr } };
        int n = 0;
        for (auto [status, state, operation] : states) {
            SCOPED_TRACE(status);
            auto id = "T" + std::to_string(++n);
            orders().addOrder(groupBuyOrder(id, { { "orderStatus", status } }));
            auto page = show(id, 2);
            EXPECT_EQ(text(*page, "state"), state);
            EXPECT_EQ(page->operationButton()->isHidden(), operation == nullptr);
            if (operation) {
                EXPECT_EQ(text(*page, "operationLabel"), operation);
            }
            EXPECT_EQ(text(*page, "gpName"), "双人火锅套餐");
            // An empty couponsMoney shows as -0.0 in the coupon slot.
            EXPECT_EQ(text(*page, "labelValue2"), "-0.0");
            navigation->popToRootViewController(false);
        }
        orders().addOrder(groupBuyOrder("TC", { { "couponsMoney", "5" }, { "payMoney", "95" } }));
        auto page = show("TC", 2);
        // The deal's amount less the coupon is the total, and the total is what was paid.
        EXPECT_EQ(text(*page, "labelValue1"), "+100");
        // Group-buy amounts are printed without fixed decimals, so 100 shows as +100, unlike the
        // cent-fixed amounts of goods orders.
        EXPECT_EQ(text(*page, "labelValue2"), "-5");
        EXPECT_EQ(text(*page, "totalPrice"), "¥95");
    }

    TEST_F(OrderDetailPage, TicketRowsShowTheirStateAndOnlyUnusedTicketsCanBeTicked)
    {
        orders().addOrder(groupBuyOrder("T1", {}));
        auto page = show("T1", 2);
        ASSERT_EQ(page->table()->numberOfRowsInSection(0), 4);
        harness.snapshot("order-detail-group-buy");
        // Ordinals count rows from 1 and do not follow ticket numbers. Only status-0 rows get a
        // visible checkbox of non-zero width, and only the last row shows bg1.
        const std::tuple<const char*, const char*, bool> rows[] = {
            { "团购券1", "未使用", true }, { "团购券2", "已使用", false }, { "团购券3", "未使用", true },
            { "团购券4", "已退款", false } };
        for (int i = 0; i < 4; ++i) {
            auto row = ticketRow(*page, i);
            ASSERT_TRUE(row) << i;
            auto [ordinal, state, box] = rows[i];
            EXPECT_EQ(row->ticketId()->text(), ordinal);
            EXPECT_EQ(row->state()->text(), state);
            EXPECT_EQ(row->checkBoxBtn()->isHidden(), !box) << i;
            EXPECT_EQ(row->checkBoxWidth() > 0, box) << i;
            EXPECT_EQ(row->bg1()->isHidden(), i != 3) << "the last row closes the block";
        }

        // Ticked tickets live in the order's records: a reused row shows each ticket's own choice.
        ticketRow(*page, 2)->checkBoxBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        // Reloading and laying out rebuilds the visible rows, so the selection shown must come
        // from the ticket records, not from the cell that was tapped.
        page->table()->reloadData();
        window->layoutIfNeeded();
        EXPECT_FALSE(ticketRow(*page, 0)->checkBoxBtn()->isSelected());
        EXPECT_TRUE(ticketRow(*page, 2)->checkBoxBtn()->isSelected());
    }

    TEST_F(OrderDetailPage, AReusedTicketRowKeepsNothingOfTheTicketBefore)
    {
        auto row = PersonalCenterMyOrderCouponDetailCell::make();
        ticketModel unused;
        unused.ticketNo = "8001";
        unused.ticketStatus = "0";
        unused.isSelected = true;
        // Loading an unused, selected ticket ticks the box, which gives the next load state to
        // clear.
        row->loadCellData(unused, 1, false);
        ASSERT_TRUE(row->checkBoxBtn()->isSelected());
        ticketModel odd;
        odd.ticketStatus = "7";
        // Status 7 is no known state and this ticket has no number, so every field set by the
        // previous load must be reset rather than left over.
        row->loadCellData(odd, 2, true);
        EXPECT_EQ(row->state()->text(), "");
        EXPECT_TRUE(row->checkBoxBtn()->isHidden());
        EXPECT_FALSE(row->checkBoxBtn()->isSelected());
        EXPECT_EQ(row->ticketNo()->text(), "");
    }

    TEST_F(OrderDetailPage, RefundSpreadsWhatWasPaidOverTheTicketsBought)
    {
        struct Case {
            const char* why;
            OrderService::Fields fields;
            const char* money; // for tickets 1 and 3 ticked
        };
        // Money is what was paid (payMoney, or totalMoney when that is empty) divided by the count
        // bought, times the tickets ticked, rounded half up. Traced: 100 / 4 × 2 = 50.00; 80 / 4 ×
        // 2 = 40.00; 16777217.01 / 4 × 2 = 8388608.505 → 8388608.51; 10 / 3 × 2 = 6.666… → 6.67. A
        // count of 0, or one that is not a number, falls back to the four tickets listed.
        const Case cases[] = {
            { "two of four on 100", {}, "50.00" },
            { "the coupon is not refunded", { { "payMoney", "80" }, { "couponsMoney", "20" } }, "40.00" },
            { "no pay money: the total", { { "payMoney", "" } }, "50.00" },
            { "a count of 0: the tickets listed", { { "quantity", "0" } }, "50.00" },
            { "a count that is no number", { { "quantity", "x" } }, "50.00" },
            // Ticket 14 is refunded already: of two bought, only the one share left is paid back.
            { "no more than what is left", { { "quantity", "2" } }, "50.00" },
            { "cents beyond single precision", { { "payMoney", "16777217.01" } }, "8388608.51" },
            { "a third each, to the cent", { { "payMoney", "10" }, { "quantity", "3" } }, "6.67" },
        };
        int n = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(c.why);
            auto id = "R" + std::to_string(++n);
            orders().addOrder(groupBuyOrder(id, c.fields));
            auto page = show(id, 2);
            // With nothing ticked, applying for a refund only toasts and stays on the page.
            page->clickApplyRefund();
            EXPECT_EQ(lastToast(), "请选择购物券");
            EXPECT_EQ(topScreen(), page);
            // Rows 0 and 2 are tickets 11 and 13, the two unused ones.
            ticketRow(*page, 0)->checkBoxBtn()->sendActions(ui::ControlEvent::TouchUpInside);
            ticketRow(*page, 2)->checkBoxBtn()->sendActions(ui::ControlEvent::TouchUpInside);
            page->operationButton()->sendActions(ui::ControlEvent::TouchUpInside);
            settle();
            EXPECT_EQ(topClass(), "PersonalCenterApplyRefundViewController");
            EXPECT_EQ(refundTickets, (std::vector<std::string> { "11", "13" }));
            EXPECT_EQ(refundMoney, c.money);
            navigation->popToRootViewController(false);
        }
    }

    TEST_F(OrderDetailPage, AnUnpaidGroupBuyPaysItsNumberForWhatIsDue)
    {
        orders().addOrder(groupBuyOrder("T5", { { "orderStatus", "5" }, { "payMoney", "80" }, { "couponsMoney", "20" } }));
        auto page = show("T5", 2);
        page->operationButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        auto pay = std::dynamic_pointer_cast<PayMethodViewController>(topScreen());
        ASSERT_TRUE(pay);
        // The pay page gets the order number, not the order id. Its amount is payMoney, 80, with
        // the coupon of 20 not subtracted again.
        EXPECT_EQ(pay->orderId(), std::optional<std::string>("GNT5"));
        EXPECT_DOUBLE_EQ(pay->amount(), 80.0);
        EXPECT_EQ(pay->delegate().get(), static_cast<PayMethodViewDelegate*>(page.get()));
    }

    TEST_F(OrderDetailPage, TheMyOrdersRowOpensTheDetailOfItsKind)
    {
        // Type 0 on the list: its first row, O3012 in the fixture's data, must open a goods detail
        // of the same type.
        auto list = std::make_shared<PersonalCenterMyOrderViewController>();
        list->setOrderType(0);
        push(list);
        ASSERT_FALSE(list->orderArray().empty());
        list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
        settle();
        auto detail = std::dynamic_pointer_cast<PersonalCenterMyOrderDetailViewController>(topScreen());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->orderType(), 0);
        EXPECT_EQ(detail->orderId(), "O3012");
        EXPECT_EQ(text(*detail, "No"), "20261213090512001");
        harness.snapshot("order-detail-goods");
    }

    TEST_F(OrderDetailPage, AFailedRequestLeavesTheLayoutAndNoRows)
    {
        // Every detail request answers with status 500 in this test.
        server.handle(operatorstub::OrderDetailService::kDetailPath,
            [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 500 }; });
        auto page = show("O3012", 0);
        EXPECT_EQ(lastToast(), kServiceFailureText) << "the service answered, wrongly";
        EXPECT_EQ(page->table()->numberOfRowsInSection(0), 0);
        // Without reply data the labels keep their initial layout, here the online-payment
        // caption.
        EXPECT_EQ(text(*page, "payment"), "在线支付");
    }

}
}
