/*
 * Drives the "my orders" page controller against the stub order service from OrdersFixture. A test
 * pushes the page for a goods (0) or service (1) order type and reads the list requests it sent.
 * It then checks the rows, head strips and footer buttons the page builds. Footer actions (pay,
 * cancel, confirm receipt, track) are called directly with a button whose tag is the section, as
 * the footer itself tags them. Replies and screen changes only land when settle() runs, so calls
 * made before a settle race each other on purpose. Those races are how the tests show stale
 * replies being dropped and repeated taps being refused.
 */
#include "checkout/CommitResultViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "orders/PersonalCenterMyOrderCell.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/PersonalCenterMyOrderHeadView.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "tests/orders/OrdersFixture.h"

#include <chrono>

namespace orderstest {
namespace {

    using operatorstub::OrderService;

    class MyOrdersPage : public OrdersFixture {
    protected:
        std::shared_ptr<PersonalCenterMyOrderViewController> show(int orderType)
        {
            // The order type is set before the push. The first list request has already been sent
            // when this returns, as the goods test checks without settling.
            auto page = std::make_shared<PersonalCenterMyOrderViewController>();
            page->setOrderType(orderType);
            push(page);
            return page;
        }

        // "orderType/orderStatu pageNum" of every list request since the last clear.
        std::vector<std::string> listRequests(const char* path = OrderService::kGoodsListPath) const
        {
            std::vector<std::string> sent;
            // Goods requests carry orderType and service requests carry orderStatu, so either kind
            // reads as "type page", for example "0 1" for page 1 of type 0.
            for (auto& request : server.requestsTo(path))
                sent.push_back(request.param("orderType").value_or(request.param("orderStatu").value_or("")) + " "
                    + request.param("pageNum").value_or(""));
            return sent;
        }

        // Rows are a variant of goods or service models; a missing id becomes "" so counts and
        // positions still line up.
        static std::vector<std::string> orderIds(const PersonalCenterMyOrderViewController& page)
        {
            std::vector<std::string> ids;
            for (auto& order : page.orderArray()) {
                if (auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(&order))
                    ids.push_back((*goods)->orderBase.orderId.value_or(""));
                else
                    ids.push_back(std::get<std::shared_ptr<ServiceOrderModel>>(order)->orderBase.orderId.value_or(""));
            }
            return ids;
        }

        std::shared_ptr<PersonalCenterMyOrderCell> cellAt(
            const PersonalCenterMyOrderViewController& page, int section, int row) const
        {
            // The result is null when the cell is not an order cell, so callers assert before
            // using it.
            return std::dynamic_pointer_cast<PersonalCenterMyOrderCell>(
                page.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section)));
        }

        std::vector<std::string> footerTitles(const PersonalCenterMyOrderViewController& page, int section) const
        {
            std::vector<std::string> titles;
            auto footer = std::dynamic_pointer_cast<PersonalCenterMyOrderFooterView>(
                page.tableView()->footerViewForSection(section));
            // A section without an order footer yields no titles instead of failing.
            if (!footer)
                return titles;
            for (auto& button : footer->buttons()) {
                // Only visible buttons count, because the footer hides the buttons a shorter
                // action list leaves unused.
                if (!button->isHidden())
                    titles.push_back(button->title(ui::Normal));
            }
            return titles;
        }

        // The button of a footer action for the order in a section, as the footer tags it.
        static std::shared_ptr<ui::Button> buttonFor(int section)
        {
            // A fresh button works here because the page's actions read only its tag to find the
            // section.
            auto button = ui::Button::make();
            button->setTag(section);
            return button;
        }

        static OrderService::Order goodsOrder(const std::string& id, const std::string& state, const std::string& ifPay)
        {
            // A single-line unpaid-or-paid goods order for user "1001". Its number is "N" plus the
            // id, and its money field is what the amount tests override.
            return { false, "1001",
                { { "orderId", id }, { "orderNum", "N" + id }, { "state", state }, { "payment", "0" }, { "ifPay", ifPay },
                    { "asState", "0" }, { "money", "10.00" }, { "materials", "苹果:10.00:1" },
                    { "createDate", "2026-12-13 10:00:00" } },
                {}, "" };
        }
    };

    TEST_F(MyOrdersPage, SignedOutFetchesNothing)
    {
        // Signed out, neither showing the page, switching tabs nor loading more may send a list
        // request.
        signOut();
        server.clearRequests();
        auto page = show(0);
        EXPECT_TRUE(server.requestsTo(OrderService::kGoodsListPath).empty());
        EXPECT_TRUE(page->orderArray().empty());
        page->selBtnClick();
        page->loadMore();
        settle();
        EXPECT_TRUE(server.requestsTo(OrderService::kGoodsListPath).empty());
    }

    TEST_F(MyOrdersPage, GoodsOrdersPageWithOneRowPerLineAndTheTotalOnTheLastOnly)
    {
        server.clearRequests();
        auto page = show(0);
        EXPECT_EQ(page->title(), "实物订单");
        // Showing sends exactly one request: type 0, page 1.
        EXPECT_EQ(listRequests(), std::vector<std::string> { "0 1" });
        auto sent = *server.lastRequestTo(OrderService::kGoodsListPath);
        EXPECT_EQ(sent.param("userId"), "1001");
        EXPECT_EQ(sent.param("perSize"), "10");
        // Ten orders equal the page size of 10, so the footer still offers more.
        ASSERT_EQ(page->orderArray().size(), 10u);
        EXPECT_FALSE(page->tableView()->loadMoreFooter()->hasNoMoreData());

        // O3012: two goods lines under one strip; only the last line shows the order's total.
        ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 2);
        auto first = cellAt(*page, 0, 0);
        auto last = cellAt(*page, 0, 1);
        ASSERT_TRUE(first && last);
        EXPECT_EQ(first->service()->text(), "红富士苹果");
        EXPECT_EQ(first->price()->text(), "￥12.80 X2");
        EXPECT_TRUE(first->totalPrice()->isHidden());
        EXPECT_EQ(last->price()->text(), "￥5.60 X2") << "a special price equal to the price is no offer";
        EXPECT_FALSE(last->totalPrice()->isHidden());
        EXPECT_EQ(last->totalPrice()->text(), "合计:￥36.80");
        for (auto& cell : { first, last }) {
            EXPECT_EQ(cell->headView()->orderIdLabel()->text(), "NO.20261213090512001");
            EXPECT_EQ(cell->headView()->timeLabel()->text(), "2026-12-13 09:05");
            EXPECT_EQ(cell->headView()->stateLabel()->text(), "待付款");
        }
        EXPECT_EQ(footerTitles(*page, 0), (std::vector<std::string> { "去支付", "取消订单" }));
        // An order with footer buttons gets a footer 50 high.
        EXPECT_EQ(page->tableView()->rectForFooterInSection(0).height(), 50);
        harness.snapshot("my-orders-goods");

        server.clearRequests();
        // Page 2 brings two more orders. Twelve falls short of the 20 that two full pages of 10
        // would hold, so the footer marks the end.
        page->loadMore();
        settle();
        EXPECT_EQ(listRequests(), std::vector<std::string> { "0 2" });
        EXPECT_EQ(page->orderArray().size(), 12u);
        EXPECT_TRUE(page->tableView()->loadMoreFooter()->hasNoMoreData());
        // Once the end is marked, a further loadMore sends no request.
        page->loadMore();
        settle();
        EXPECT_EQ(listRequests().size(), 1u) << "twelve held is not a full second page";
    }

    // Amounts are read exactly in cents: single-precision reading showed and charged 1234567.88 for 1234567.89.
    TEST_F(MyOrdersPage, AnOrdersTotalIsShownAndPaidToTheCent)
    {
        struct Case {
            const char* money;
            const char* total;
            int64_t cents;
        };
        // The cases cover rounding, large values and an empty amount. "19.995" and "2.675" round
        // half up to 20.00 and 2.68; a binary double holds 2.675 just below it and would give
        // 2.67. 16777217 is 2^24+1, the first integer a float cannot hold exactly. An empty amount
        // shows and charges zero.
        const Case cases[] = {
            { "0.29", "合计:￥0.29", 29 },
            { "1234567.89", "合计:￥1234567.89", 123456789 },
            { "19.995", "合计:￥20.00", 2000 },
            { "2.675", "合计:￥2.68", 268 },
            { "16777217.01", "合计:￥16777217.01", 1677721701 },
            { "", "合计:￥0.00", 0 },
        };
        for (auto& each : cases) {
            SCOPED_TRACE(each.money);
            auto order = goodsOrder("O1", "待付款", "0");
            order.fields["money"] = each.money;
            orders().setOrders({ order });
            // Popping to the root makes each case show a fresh page that loads the new stub
            // orders.
            navigation->popToViewController(root.get(), false);
            auto page = show(0);
            auto row = cellAt(*page, 0, 0);
            ASSERT_TRUE(row);
            EXPECT_EQ(row->totalPrice()->text(), each.total);
            // Paying section 0 opens the pay screen, whose amount in cents must match the total
            // shown.
            page->toPay(*buttonFor(0));
            settle();
            auto pay = std::dynamic_pointer_cast<PayMethodViewController>(topScreen());
            ASSERT_TRUE(pay);
            EXPECT_EQ(pay->amountCents(), each.cents);
        }
    }

    TEST_F(MyOrdersPage, RepliesForATabOrPageLeftBehindAreDropped)
    {
        auto page = show(0);
        ASSERT_EQ(page->orderArray().size(), 10u);
        // The first tab's lists answer slowly from now on.
        server.handle(OrderService::kGoodsListPath, [this](const operatorstub::RecordedRequest& request) {
            auto reply = orders().listPage(request, false);
            // Only the first tab's type-0 lists are slowed; the second tab's requests answer at
            // once.
            if (request.param("orderType") == "0")
                reply.delay = 400ms;
            return reply;
        });
        // The first-tab request is sent by unselBtnClick and the second-tab request by
        // selBtnClick. The slow first-tab reply arrives last and must not replace the second tab's
        // rows.
        page->unselBtnClick();
        page->selBtnClick();
        settle();
        EXPECT_TRUE(page->secondTabSelected());
        auto ids = orderIds(*page);
        EXPECT_EQ(ids.size(), 9u) << "the paid orders only";
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "O3012"), 0) << "an unpaid order of the first tab";

        // A page-2 reply that arrives after a reload from page 1 is dropped too.
        page->unselBtnClick();
        settle();
        // loadMore asks for page 2 and refreshList then asks for page 1, both slow. When both have
        // arrived the page must hold page 1 alone, ten rows.
        page->loadMore();
        page->refreshList();
        settle();
        EXPECT_EQ(page->pageNum(), 1);
        EXPECT_EQ(page->orderArray().size(), 10u);
    }

    TEST_F(MyOrdersPage, ServiceOrdersShowTheirTextTimeAndTag)
    {
        server.clearRequests();
        // The service type keeps the same title as the goods type.
        auto page = show(1);
        EXPECT_EQ(page->title(), "实物订单");
        auto sent = server.lastRequestTo(OrderService::kServiceListPath);
        ASSERT_TRUE(sent);
        // The service list is asked for with moduleType "6" and status "0".
        EXPECT_EQ(sent->param("moduleType"), "6");
        EXPECT_EQ(sent->param("orderStatu"), "0");
        ASSERT_EQ(orderIds(*page), (std::vector<std::string> { "V4003", "V4002", "V4001" }));
        auto toPay = cellAt(*page, 0, 0);
        EXPECT_EQ(toPay->service()->text(), "家庭保洁（3小时） 2026-12-14 09:30");
        EXPECT_EQ(toPay->price()->text(), "￥80.00");
        EXPECT_EQ(toPay->totalPrice()->text(), "合计:￥80.00");
        // The to-pay service order hides the service label. The after-service order in section 1
        // shows it, with no price and no total.
        EXPECT_TRUE(toPay->serviceLabel()->isHidden());
        auto after = cellAt(*page, 1, 0);
        EXPECT_FALSE(after->serviceLabel()->isHidden());
        EXPECT_TRUE(after->totalPrice()->isHidden());
        EXPECT_EQ(after->price()->text(), "");
        EXPECT_EQ(cellAt(*page, 2, 0)->service()->text(), "管道疏通") << "state code 6: no booked time";
        EXPECT_EQ(footerTitles(*page, 0), (std::vector<std::string> { "去支付", "取消订单" }));
        EXPECT_EQ(footerTitles(*page, 1), std::vector<std::string> { "订单追踪" });
        harness.snapshot("my-orders-services");
    }

    TEST_F(MyOrdersPage, ARowFilledAgainKeepsNothingOfTheOrderItShowedBefore)
    {
        ServiceOrderModel online;
        online.initWithDictionary({ { "materials", "保洁" }, { "appointmenTime", "2026-12-14 09:30:00" },
            { "payment", "0" }, { "money", "80" } });
        ServiceOrderModel afterService;
        afterService.initWithDictionary(
            { { "materials", "空调清洗" }, { "appointmenTime", "2026-12-12 14:00:00" }, { "payment", "1" } });
        materialsModel line;
        line.CommodityName = "苹果";
        line.CommodityPrice = "10";
        line.CommodityNum = "2";
        line.CommoditySpecialPrice = "8";
        materialsModel plain = line;
        plain.CommoditySpecialPrice.reset();

        auto cell = PersonalCenterMyOrderCell::make();
        // The second fill must clear the price and total that the first order set.
        cell->setServiceCell(&online);
        cell->setServiceCell(&afterService);
        EXPECT_EQ(cell->price()->text(), "") << "another order's price";
        EXPECT_TRUE(cell->totalPrice()->isHidden());
        // A goods line hides the service label a service fill showed.
        cell->setCommodityCell(&line, std::string("16.00"));
        EXPECT_TRUE(cell->serviceLabel()->isHidden());
        // A nullopt total hides the previous total. A line without a special price shows the plain
        // price times the count.
        cell->setCommodityCell(&plain, std::nullopt);
        EXPECT_TRUE(cell->totalPrice()->isHidden()) << "another order's total";
        EXPECT_EQ(cell->price()->text(), "￥10 X2");
        // A null line returns early, even with a total given, leaving the previous text in place.
        cell->setCommodityCell(nullptr, std::string("1"));
        EXPECT_EQ(cell->price()->text(), "￥10 X2") << "no line: nothing changes";
    }

    TEST_F(MyOrdersPage, ASpecialPriceStandsBesideTheFormerPriceStruckThrough)
    {
        materialsModel line;
        line.CommodityName = "苹果";
        line.CommodityPrice = "10";
        line.CommodityNum = "2";
        line.CommoditySpecialPrice = "8";
        auto cell = PersonalCenterMyOrderCell::make();
        // An empty total string hides the total just as nullopt does.
        cell->setCommodityCell(&line, std::string(""));
        EXPECT_TRUE(cell->totalPrice()->isHidden()) << "an empty total hides";
        auto& text = *cell->price()->attributedText();
        // Offsets count characters. The special price ￥8 is 0–1 and keeps the label's colour. Grey
        // runs from the space at 2 to the end at 8. The strike covers 3–6, the former price and
        // the space after it, but not the count X2 at 7–8.
        ASSERT_EQ(text.string(), "￥8 ￥10 X2");
        const ui::Color grey = ui::Color::rgb255(125, 125, 125);
        EXPECT_FALSE(text.attributesAt(1).color) << "the special price keeps the label's colour";
        EXPECT_EQ(text.attributesAt(2).color, grey);
        for (size_t at : { 3u, 5u, 6u })
            EXPECT_TRUE(text.attributesAt(at).strikethrough) << at;
        for (size_t at : { 2u, 7u, 8u })
            EXPECT_FALSE(text.attributesAt(at).strikethrough) << at;
        EXPECT_EQ(text.attributesAt(8).color, grey);

        // A special price of the same amount is no offer: the price stands alone, nothing struck out.
        for (auto* same : { "10", "10.00" }) {
            line.CommoditySpecialPrice = same;
            cell->setCommodityCell(&line, std::nullopt);
            EXPECT_EQ(cell->price()->text(), "￥10 X2") << same;
            EXPECT_FALSE(cell->price()->attributedText()->attributesAt(1).strikethrough) << same;
        }

        PersonalCenterMyOrderHeadView strip;
        // A full timestamp loses its seconds in the strip.
        strip.setHeadText("2026-12-13 09:05:12", "N1", "待付款");
        // A time of three characters or fewer leaves the label as it was, while the order number
        // is still replaced.
        strip.setHeadText("abc", "N2", "待发货");
        EXPECT_EQ(strip.timeLabel()->text(), "2026-12-13 09:05") << "three characters or fewer: left as it was";
        EXPECT_EQ(strip.orderIdLabel()->text(), "NO.N2");
        EXPECT_EQ(strip.orderstr(), "N2");
    }

    TEST_F(MyOrdersPage, ThePaymentReportedIsForTheOrderTappedAndOnlyWhatTheWalletPaid)
    {
        auto page = show(0);
        page->toPay(*buttonFor(0));
        settle();
        auto pay = std::dynamic_pointer_cast<PayMethodViewController>(topScreen());
        ASSERT_TRUE(pay);
        // The pay screen carries the order number from the head strip, not the stub's orderId.
        EXPECT_EQ(pay->orderId(), "20261213090512001");

        // The wallet has not paid yet: the operator refuses and the page stays.
        page->paymentOkTodo();
        settle();
        EXPECT_EQ(lastToast(), "提交订单失败");
        EXPECT_EQ(topScreen(), pay);
        // The refused report leaves the order unpaid in the stub.
        EXPECT_EQ(orders().order("O3012")->fields.at("ifPay"), "0");

        // A newer order arrives and a page-1 reload puts it in section 0 before the payment is reported.
        auto all = std::vector<OrderService::Order> { goodsOrder("O9", "待付款", "0") };
        all.push_back(*orders().order("O3012"));
        orders().setOrders(all);
        page->refreshList();
        settle();
        ASSERT_EQ(orderIds(*page).front(), "O9");

        kits::SimulatedWallet::shared().pay(
            kits::SimulatedWallet::Platform::Alipay, R"(partner="2088"&out_trade_no="20261213090512001"&total_fee="36.80")");
        page->paymentOkTodo();
        settle();
        auto sent = server.lastRequestTo(OrderService::kPayByNumberPath);
        ASSERT_TRUE(sent);
        // Goods payments are reported by order number on the pay-by-number path.
        EXPECT_EQ(sent->param("orderNo"), "20261213090512001");
        auto result = std::dynamic_pointer_cast<CommitResultViewController>(topScreen());
        ASSERT_TRUE(result);
        // A goods payment opens the result page with view id 2; the service test below expects 1
        // for success and 3 for failure.
        EXPECT_EQ(result->eFromViewID(), 2);
        EXPECT_TRUE(harness.findByText("支付成功"));
        EXPECT_TRUE(harness.findByText("订单编号:20261213090512001"));
        EXPECT_TRUE(result->couponNoticeShown());
        EXPECT_EQ(orders().order("O3012")->fields.at("state"), "待发货");
        // The order now in section 0 stays unpaid.
        EXPECT_EQ(orders().order("O9")->fields.at("ifPay"), "0");
    }

    TEST_F(MyOrdersPage, AServiceOrderIsPaidByItsIdAndAFailedPaymentShowsTheFailureForm)
    {
        auto page = show(1);
        page->toPay(*buttonFor(0));
        settle();
        ASSERT_EQ(topClass(), "PayMethodViewController");
        kits::SimulatedWallet::shared().pay(kits::SimulatedWallet::Platform::Alipay, R"(out_trade_no="20261213080000101")");
        page->paymentOkTodo();
        settle();
        // A service payment is reported on the pay path by its orderId, not by number.
        EXPECT_EQ(server.lastRequestTo(OrderService::kPayPath)->param("orderId"), "V4003");
        auto result = std::dynamic_pointer_cast<CommitResultViewController>(topScreen());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->eFromViewID(), 1);
        EXPECT_EQ(orders().order("V4003")->fields.at("state"), "待处理");

        // Back on the list, paying again and reporting failure opens the result page in its
        // failure form.
        navigation->popToViewController(page.get(), false);
        settle();
        page->toPay(*buttonFor(0));
        settle();
        page->paymentFailTodo();
        settle();
        result = std::dynamic_pointer_cast<CommitResultViewController>(topScreen());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->eFromViewID(), 3);
    }

    // Only a "result" of "1" (goods) or the text "1" (services) records a payment: any other answer, empty or
    // missing included, leaves the order unpaid and opens no result page.
    TEST_F(MyOrdersPage, OnlyAnAnswerOfOneCountsAsPaid)
    {
        struct Case {
            int orderType;
            const char* path;
            const char* body;
            bool paid;
        };
        // Goods answers count as paid only with a result element of 1; service answers only with a
        // string body of 1.
        const Case cases[] = {
            { 0, OrderService::kPayByNumberPath, "<list><result>1</result><coupons></coupons></list>", true },
            { 0, OrderService::kPayByNumberPath, "<list><result></result><coupons>[]</coupons></list>", false },
            { 0, OrderService::kPayByNumberPath, "<list><coupons>[]</coupons></list>", false },
            { 0, OrderService::kPayByNumberPath, "<list><result>0</result></list>", false },
            { 0, OrderService::kPayByNumberPath, "<other/>", false },
            { 1, OrderService::kPayPath, "<string>1</string>", true },
            { 1, OrderService::kPayPath, "<string></string>", false },
            { 1, OrderService::kPayPath, "<string>0</string>", false },
            { 1, OrderService::kPayPath, "<string>2</string>", false },
        };
        for (auto& each : cases) {
            SCOPED_TRACE(each.body);
            navigation->popToViewController(root.get(), false);
            auto page = show(each.orderType);
            page->toPay(*buttonFor(0));
            settle();
            ASSERT_EQ(topClass(), "PayMethodViewController");
            std::string body = each.body;
            // The reply is overridden after the pay screen opens, and the body is captured by
            // value because the handler outlives this iteration.
            server.handle(each.path, [body](const operatorstub::RecordedRequest&) {
                operatorstub::Reply reply;
                reply.body = body;
                return reply;
            });
            page->paymentOkTodo();
            settle();
            if (each.paid) {
                EXPECT_EQ(topClass(), "CommitResultViewController");
            } else {
                EXPECT_EQ(topClass(), "PayMethodViewController");
                // Only goods failures are checked for the failure toast.
                if (each.orderType == 0) {
                    EXPECT_EQ(lastToast(), "提交订单失败");
                }
            }
        }
    }

    TEST_F(MyOrdersPage, APaymentReportedAgainWhileItsNoticeIsOnItsWaySendsOneNotice)
    {
        for (int orderType : { 0, 1 }) {
            SCOPED_TRACE(orderType);
            navigation->popToViewController(root.get(), false);
            auto page = show(orderType);
            page->toPay(*buttonFor(0));
            settle();
            server.clearRequests();
            // Both reports come before any reply, so the second finds one already on its way and
            // sends nothing.
            page->paymentOkTodo();
            page->paymentOkTodo();
            settle();
            auto path = orderType == 0 ? OrderService::kPayByNumberPath : OrderService::kPayPath;
            EXPECT_EQ(server.requestsTo(path).size(), 1u);

            // The answer frees the page for the next report.
            page->paymentOkTodo();
            settle();
            EXPECT_EQ(server.requestsTo(path).size(), 2u);
        }
    }

    TEST_F(MyOrdersPage, CancelAsksFirstAndSendsTheOrderTapped)
    {
        auto page = show(0);
        server.clearRequests();
        // Cancelling asks first; nothing is sent until the question is answered.
        page->toCancel(*buttonFor(0));
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "提示");
        EXPECT_EQ(alerts[0]->message(), "是否确定取消订单");
        // Declining closes the question without a request.
        ASSERT_TRUE(harness.pressAlertButton("取消"));
        settle();
        EXPECT_TRUE(server.requestsTo(OrderService::kCancelPath).empty());

        page->toCancel(*buttonFor(0));
        // A reload that reorders the list while the question is open does not change the order cancelled.
        auto all = std::vector<OrderService::Order> { goodsOrder("O9", "待付款", "0") };
        all.push_back(*orders().order("O3012"));
        orders().setOrders(all);
        page->refreshList();
        settle();
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        settle();
        auto sent = server.requestsTo(OrderService::kCancelPath);
        ASSERT_EQ(sent.size(), 1u);
        // The cancel carries the orderId of the order tapped, not whatever section 0 held after
        // the reload.
        EXPECT_EQ(sent[0].param("orderId"), "O3012");
        EXPECT_EQ(orders().order("O3012")->fields.at("state"), "已关闭");
        EXPECT_EQ(orders().order("O9")->fields.at("state"), "待付款");
        // After the cancel the page reloads from page 1.
        EXPECT_EQ(page->pageNum(), 1);
    }

    TEST_F(MyOrdersPage, ASecondTapWhileCancelOrReceiptIsOnItsWaySendsNothing)
    {
        auto page = show(0);
        server.clearRequests();
        // The cancel's reply is held until the second taps are done, however fast the operator answers.
        server.setReplyDelay(std::chrono::hours(1));
        page->toCancel(*buttonFor(0));
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        // While the cancel's reply is held, the page counts an order action as running.
        EXPECT_TRUE(page->isRunningOrderAction());
        page->toCancel(*buttonFor(0));
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "no second question while the first cancel runs";
        // A confirm on another section is refused too, as the empty confirm list after settling
        // shows.
        page->toAccepted(*buttonFor(1));
        server.setReplyDelay(std::chrono::milliseconds(0));
        settle();
        EXPECT_EQ(server.requestsTo(OrderService::kCancelPath).size(), 1u);
        EXPECT_TRUE(server.requestsTo(OrderService::kConfirmPath).empty());
        EXPECT_FALSE(page->isRunningOrderAction());

        // After the cancel's reload, section 1 holds O3011.
        ASSERT_EQ(orderIds(*page)[1], "O3011");
        server.clearRequests();
        // Two taps before any reply send one confirm.
        page->toAccepted(*buttonFor(1));
        page->toAccepted(*buttonFor(1));
        settle();
        EXPECT_EQ(server.requestsTo(OrderService::kConfirmPath).size(), 1u);
        EXPECT_EQ(orders().order("O3011")->fields.at("state"), "已完成");

        // A failed request frees the buttons again.
        server.handle(OrderService::kConfirmPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            // A server error stands for a failed request.
            reply.status = 500;
            return reply;
        });
        page->toAccepted(*buttonFor(1));
        settle();
        EXPECT_FALSE(page->isRunningOrderAction());
    }

    TEST_F(MyOrdersPage, ConfirmReceiptReloadsAndTrackingOpensWithTheOrder)
    {
        auto page = show(0);
        ASSERT_EQ(orderIds(*page)[1], "O3011");
        // A shipped goods order in section 1 offers confirm receipt, then tracking.
        EXPECT_EQ(footerTitles(*page, 1), (std::vector<std::string> { "确认收货", "订单追踪" }));
        page->toTrace(*buttonFor(1));
        settle();
        auto track = std::dynamic_pointer_cast<PersonalCenterMyOrderTrackViewController>(topScreen());
        ASSERT_TRUE(track);
        // The track screen is given the orderId and shows the order number and state.
        EXPECT_EQ(track->orderId(), "O3011");
        EXPECT_EQ(track->idLabel()->text(), "20261212183001002");
        EXPECT_EQ(track->statusLabel()->text(), "待收货");
        navigation->popToViewController(page.get(), false);
        settle();

        server.clearRequests();
        page->toAccepted(*buttonFor(1));
        settle();
        auto sent = server.requestsTo(OrderService::kConfirmPath);
        ASSERT_EQ(sent.size(), 1u);
        // The confirm is sent as a GET.
        EXPECT_EQ(sent[0].method, "GET");
        // A successful confirm reloads page 1 of the same type.
        EXPECT_EQ(listRequests(), std::vector<std::string> { "0 1" });
        EXPECT_EQ(orders().order("O3011")->fields.at("state"), "已完成");
    }

}
}
