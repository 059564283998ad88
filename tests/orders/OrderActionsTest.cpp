/*
 * Checks how OrderActionRules turns an order's fields into footer actions, and how the footer view
 * binds them. The fields are payment mode, paid flag, state, after-sale state, order number and
 * review flag; for goods orders the tab counts too. Each action has a title and an action name,
 * and labels() joins the two so that whole lists compare as strings. The footer view shows up to
 * three actions as buttons. Each button calls its named delegate method with the footer's tag,
 * which is the section.
 */
#include "orders/OrderActionRules.h"
#include "orders/PersonalCenterMyOrderFooterView.h"
#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> labels(const std::vector<OrderAction>& actions)
{
    // Each entry reads "title/action name", the same form as the constants below.
    std::vector<std::string> texts;
    for (auto& action : actions)
        texts.push_back(action.text + "/" + action.function);
    return texts;
}

// One order's fields with the actions expected on the first and second tab. The orderNum and
// reviews defaults suit most cases; a reviews value of "1" adds no comment action.
struct Case {
    const char* name;
    const char* payment;
    const char* ifPay;
    const char* state;
    const char* asState;
    std::vector<std::string> firstTab;
    std::vector<std::string> secondTab;
    std::string orderNum { "20261211101500003" }; // 17 characters
    const char* reviews { "1" };
};

Record orderRecord(const Case& c)
{
    // Only these six fields are set; every other field stays at the model's default.
    return { { "payment", c.payment }, { "ifPay", c.ifPay }, { "state", c.state }, { "asState", c.asState },
        { "orderNum", c.orderNum }, { "reviews", c.reviews } };
}

// Expected entries in the labels() form.
const std::string Pay = "去支付/toPay:";
const std::string Cancel = "取消订单/toCancel:";
const std::string Track = "订单追踪/toTrace:";
const std::string Confirm = "确认收货/toAccepted:";
const std::string Refund = "退款/toRefund:";
const std::string Comment = "评价/toComment:";

TEST(OrderActions, GoodsOrdersByPaymentStateAndTab)
{
    // The default number with its last character dropped. On the first tab this removes the refund
    // action that the 17-character default shows, while the second tab keeps it.
    const std::string sixteen = "2026121110150000";
    // After-sale codes for goods: 1 gives the refund-under-way entry, 2 the refused entry and 4
    // the withdrawn entry. An unknown code such as 9 gives an entry with an empty title. A
    // completed order offers nothing on the first tab.
    const Case cases[] = {
        { "online, unpaid, to pay", "0", "0", "待付款", "0", { Pay, Cancel }, { Pay, Cancel } },
        { "online, unpaid, closed", "0", "0", "已关闭", "0", {}, {} },
        { "online, paid, to ship", "0", "1", "待发货", "0", { Refund, Track }, { Refund, Track } },
        { "online, paid, to ship, 16-character number", "0", "1", "待发货", "0", { Track }, { Refund, Track },
            sixteen },
        { "online, paid, to ship, refund refused, 16 characters", "0", "1", "待发货", "2",
            { "退款已拒绝/toRefundDetail:", Track }, { "退款已拒绝/toRefundDetail:", Track }, sixteen },
        { "online, paid, shipped", "0", "1", "待收货", "0", { Confirm, Track }, { Refund, Track, Confirm } },
        { "online, paid, shipped, refund under way", "0", "1", "待收货", "1", { Confirm, Track },
            { "退款中/toRefundDetail:", Confirm, Track } },
        { "online, paid, to ship, refund under way", "0", "1", "待发货", "1", { "退款中/toRefundDetail:", Track },
            { "退款中/toRefundDetail:", Track } },
        { "online, paid, completed", "0", "1", "已完成", "0", {}, { Refund, Track } },
        { "online, paid, completed, withdrawn", "0", "1", "已完成", "4", {}, { "退款已撤销/toRefundDetail:" } },
        { "online, paid, unknown after-sale state", "0", "1", "已完成", "9", {}, { "/toRefundDetail:" } },
        { "on delivery, unpaid, to ship", "1", "0", "待发货", "0", { Track, Cancel }, { Track, Cancel } },
        { "on delivery, unpaid, shipped", "1", "0", "待收货", "0", { Confirm, Track }, { Confirm, Track } },
        { "on delivery, unpaid, to collect", "1", "0", "待收款", "0", { Track }, { Track } },
        { "on delivery, paid", "1", "1", "待收货", "0", {}, { Refund } },
        { "unknown state", "0", "0", "发货中", "0", {}, {} },
    };
    // Every case is checked on both tabs.
    for (auto& c : cases) {
        CommodityOrderListModel order;
        order.initWithDictionary(orderRecord(c));
        EXPECT_EQ(labels(OrderActionRules::forGoodsOrder(order, false)), c.firstTab) << c.name << " (first tab)";
        EXPECT_EQ(labels(OrderActionRules::forGoodsOrder(order, true)), c.secondTab) << c.name << " (second tab)";
    }
}

TEST(OrderActions, ServiceOrdersIgnoreTheTab)
{
    // Service orders take no tab, so secondTab stays empty and unused. Here after-sale code 4
    // gives the under-way entry, and an unknown code gives an entry whose title and action name
    // are both empty.
    const Case cases[] = {
        { "online, unpaid, waiting", "0", "0", "待处理", "0", { Pay, Cancel }, {} },
        { "online, unpaid, closed, withdrawn", "0", "0", "已关闭", "4", { "退款中/toRefundDetail:" }, {} },
        { "online, unpaid, closed, unknown after-sale state", "0", "0", "已关闭", "7", { "/" }, {} },
        { "online, paid, closed", "0", "1", "已关闭", "0", { Refund }, {} },
        { "online, paid, waiting", "0", "1", "待处理", "0", { Cancel }, {} },
        { "online, paid, in hand", "0", "1", "处理中", "0", { Track }, {} },
        { "online, paid, completed", "0", "1", "已完成", "0", {}, {} },
        { "after the service, unpaid, waiting", "1", "0", "待处理", "0", { Cancel }, {} },
        { "after the service, unpaid, in hand", "1", "0", "处理中", "0", { Track }, {} },
        { "after the service, unpaid, to pay", "1", "0", "待付款", "0", { Pay }, {} },
        { "after the service, paid", "1", "1", "处理中", "0", {}, {} },
    };
    for (auto& c : cases) {
        ServiceOrderModel order;
        order.initWithDictionary(orderRecord(c));
        EXPECT_EQ(labels(OrderActionRules::forServiceOrder(order)), c.firstTab) << c.name;
    }
}

TEST(OrderActions, CompletedOrdersNotYetCommentedOnOfferTheCommentPageLast)
{
    Case goods { "goods", "0", "1", "已完成", "0", {}, {} };
    // A reviews value of "0" adds the comment entry last; on the first tab it is the only action.
    goods.reviews = "0";
    CommodityOrderListModel order;
    order.initWithDictionary(orderRecord(goods));
    EXPECT_EQ(labels(OrderActionRules::forGoodsOrder(order, false)), std::vector<std::string> { Comment });
    EXPECT_EQ(labels(OrderActionRules::forGoodsOrder(order, true)), (std::vector<std::string> { Refund, Track, Comment }));

    Case service { "service", "0", "1", "已完成", "0", {}, {} };
    // For a service order an empty reviews value also offers the comment entry.
    service.reviews = "";
    ServiceOrderModel serviceOrder;
    serviceOrder.initWithDictionary(orderRecord(service));
    EXPECT_EQ(labels(OrderActionRules::forServiceOrder(serviceOrder)), std::vector<std::string> { Comment });
}

// Records the method name and button tag of each delegate call. toAccepted is not overridden here,
// so a confirm button records nothing.
class Recorder : public PersonalCenterMyOrderFooterViewDelegate {
public:
    void toPay(ui::Button& b) override { calls.push_back("toPay " + std::to_string(b.tag())); }
    void toCancel(ui::Button& b) override { calls.push_back("toCancel " + std::to_string(b.tag())); }
    void toTrace(ui::Button& b) override { calls.push_back("toTrace " + std::to_string(b.tag())); }
    void toRefundDetail(ui::Button& b) override { calls.push_back("toRefundDetail " + std::to_string(b.tag())); }
    std::vector<std::string> calls;
};

TEST(OrderFooter, ButtonsTakeTheFirstThreeEntriesAndRunOnlyTheirBoundAction)
{
    auto recorder = std::make_shared<Recorder>();
    PersonalCenterMyOrderFooterView footer;
    footer.setDelegate(recorder);
    // The tag is the section the buttons will report.
    footer.setViewWithTag(4);
    // The fourth entry has no button, because the footer holds three.
    footer.setBtnArray({ OrderActionRules::Pay, OrderActionRules::Cancel, OrderActionRules::Track, { "x", "toPay:" } });
    auto& buttons = footer.buttons();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(buttons[static_cast<size_t>(i)]->isHidden());
    EXPECT_EQ(buttons[0]->title(ui::Normal), "去支付");
    // The first two buttons get different background colours.
    EXPECT_EQ(buttons[0]->backgroundColor(), ui::Color::rgb255(98, 205, 1));
    EXPECT_EQ(buttons[1]->backgroundColor(), ui::Color::rgb255(255, 209, 9));
    // Each button fires only its own bound action, with the footer's tag 4.
    for (auto& button : buttons)
        button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "toPay 4", "toCancel 4", "toTrace 4" }));

    // Reused for another section: the old actions go, unknown or empty names bind nothing.
    recorder->calls.clear();
    // The new tag, 7, is used by the buttons bound below.
    footer.setViewWithTag(7);
    // A confirm reaches toAccepted, which the recorder does not record; the empty and unknown
    // names bind nothing at all.
    footer.setBtnArray({ { "确认收货", "toAccepted:" }, { "", "" }, { "?", "deleteEverything:" } });
    // The first button's colour follows its position, not the action it holds.
    EXPECT_EQ(buttons[0]->backgroundColor(), ui::Color::rgb255(98, 205, 1));
    for (auto& button : buttons)
        button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(recorder->calls.empty());

    // A single refund entry shows one button and hides the other two; it calls toRefundDetail with
    // the new tag 7.
    footer.setBtnArray({ OrderActionRules::refundEntry("2", false) });
    EXPECT_FALSE(buttons[0]->isHidden());
    EXPECT_TRUE(buttons[1]->isHidden());
    EXPECT_TRUE(buttons[2]->isHidden());
    buttons[0]->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->calls, std::vector<std::string> { "toRefundDetail 7" });

    // An empty list hides every button.
    footer.setBtnArray({});
    for (auto& button : buttons)
        EXPECT_TRUE(button->isHidden());
}

}
