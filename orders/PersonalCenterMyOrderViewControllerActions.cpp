// The footer actions of the my-orders page and the payment outcome.
#include "orders/PersonalCenterMyOrderViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "app/ShopCartModel.h"
#include "checkout/CheckoutReplies.h"
#include "checkout/payment/PaymentNotice.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleCheckViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

// A section that no longer holds an order, because the list shrank after a reload, leaves the tap
// without effect.
void PersonalCenterMyOrderViewController::toPay(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    m_selIndex = button.tag();
    // The three payment callbacks read this copy and not the list, so they describe this order
    // even if the list reloads while the pay-method page is open.
    m_payingOrder = *order;
    auto facts = factsOf(*order);
    // The order's money text is read as cents and divided by 100 for the pay-method page, so 1999
    // cents are shown as 19.99.
    auto amount = static_cast<double>(ShopCartModel::priceCents(facts.money)) / 100;
    // Without an order number the pay page gets no trade number; the page itself is passed as the
    // delegate that hears the outcome.
    auto pay = Screens::make(Screens::shared().payMethod, "PayMethodViewController", amount,
        facts.hasOrderNum ? std::optional<std::string>(facts.orderNum) : std::nullopt, std::nullopt,
        std::static_pointer_cast<PayMethodViewDelegate>(self()));
    push(pay);
}

void PersonalCenterMyOrderViewController::paymentOkTodo()
{
    // The pay-method page may report the same payment again while the first notice is on its way.
    if (!m_payingOrder || m_reportingPayment)
        return;
    // Set before any request so that a repeated report stops at the guard above; every outcome
    // below, the failure handler included, clears it again.
    m_reportingPayment = true;
    auto facts = factsOf(*m_payingOrder);
    bool goods = std::holds_alternative<std::shared_ptr<CommodityOrderListModel>>(*m_payingOrder);
    // The strong reference keeps the page alive until the report's callbacks have run.
    auto page = self();
    auto description = "订单编号:" + facts.orderNum;
    // One failure handler serves both roads and clears the guard.
    auto failed = RequestFailure::toast([page](const RequestError&) { page->m_reportingPayment = false; });
    if (goods) {
        auto tradeNo = facts.hasOrderNum ? std::optional<std::string>(facts.orderNum) : std::nullopt;
        // A goods order is reported with its number as the trade number and as the only order
        // listed, with its amount in cents; on success the result page shows the coupons the reply
        // carried.
        PaymentNotice::report(
            *this, tradeNo, { facts.orderNum }, ShopCartModel::priceCents(facts.money),
            [page, description](const RecordList& records) {
                page->m_reportingPayment = false;
                page->push(Screens::make(Screens::shared().commitResultWithCoupons, "CommitResultViewController", 2,
                    std::string("支付成功"), description, PaymentNotice::coupons(records)));
            },
            [page] {
                page->m_reportingPayment = false;
                // The second outcome tells the resident the order could not be submitted; the
                // third only releases the guard.
                Common::showBottomToast("提交订单失败");
            },
            [page] { page->m_reportingPayment = false; }, failed);
        // Returning here keeps a goods order off the service-order road below.
        return;
    }
    // The service order road of the payment keeper: "payOrder" answered "1" records the payment.
    PaymentKeeper::report(
        *this,
        PaymentKeeper::servicePayment(
            KeptPayment::Road::ServiceOrder, facts.orderNum, facts.orderId, ShopCartModel::priceCents(facts.money)),
        [page, description](const KeptPayment&, const PaymentKeeper::Answer&) {
            page->m_reportingPayment = false;
            page->push(Screens::make(Screens::shared().commitResult, "CommitResultViewController", 1,
                std::string("支付成功"), description));
        },
        [page](const KeptPayment&) { page->m_reportingPayment = false; },
        // Told by another road already: its answer lands the resident.
        [page](const KeptPayment&) { page->m_reportingPayment = false; }, failed);
}

std::optional<PayMethodViewDelegate::PayableOrder> PersonalCenterMyOrderViewController::payableOrder() const
{
    // Nothing is offered when no pay button was tapped or the tapped order has no id; otherwise
    // the road follows the order's kind.
    if (!m_payingOrder)
        return std::nullopt;
    auto facts = factsOf(*m_payingOrder);
    if (!facts.hasOrderId)
        return std::nullopt;
    bool goods = std::holds_alternative<std::shared_ptr<CommodityOrderListModel>>(*m_payingOrder);
    return PayableOrder { goods ? KeptPayment::Road::Goods : KeptPayment::Road::ServiceOrder, facts.orderId };
}

void PersonalCenterMyOrderViewController::paymentFailTodo()
{
    // Without a tapped order there is nothing to name, so no result page opens.
    if (!m_payingOrder)
        return;
    // The resident learns that the payment did not go through; the result page links back to the goods orders.
    auto facts = factsOf(*m_payingOrder);
    push(Screens::make(Screens::shared().commitResult, "CommitResultViewController", 3, std::string("支付失败"),
        "订单编号:" + facts.orderNum));
}

void PersonalCenterMyOrderViewController::toCancel(ui::Button& button) { toDeleteOrder(button.tag()); }

void PersonalCenterMyOrderViewController::toDeleteOrder(int section)
{
    auto* order = orderAt(section);
    // A tap while a cancel or receipt is pending does nothing, and the question is not even asked.
    if (!order || m_orderActionRunning)
        return;
    m_selIndex = section;
    auto facts = factsOf(*order);
    // Button 0 is "确定"; only that button sends the cancel.
    auto alert = std::make_shared<ui::AlertView>(
        "提示", "是否确定取消订单", std::weak_ptr<ui::AlertViewDelegate>(), "", std::vector<std::string> { "确定", "取消" });
    std::weak_ptr<PersonalCenterMyOrderViewController> weak = self();
    // The order is the one tapped, whatever a reload did to the list while the question was open.
    alert->onClick = [weak, facts](int index) {
        auto page = weak.lock();
        // The page may be gone by the time the alert answers. The running check is repeated
        // because another action may have started while the question was open.
        if (!page || index != 0 || page->m_orderActionRunning)
            return;
        Parameters parameters;
        // Without an id the cancel is still sent, with no parameters.
        if (facts.hasOrderId)
            parameters.emplace_back("orderId", facts.orderId);
        page->runOrderAction("cancelOrder", std::string("POST"), parameters);
    };
    alert->show();
}

void PersonalCenterMyOrderViewController::toAccepted(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto facts = factsOf(*order);
    // A receipt without an order id is not sent; unlike a cancel, it asks no question first.
    if (!facts.hasOrderId || m_orderActionRunning)
        return;
    runOrderAction("confirmOrder", std::string("GET"), Parameters { { "orderId", facts.orderId } });
}

// One cancel or receipt at a time: a second tap while the first is on its way sends nothing.
void PersonalCenterMyOrderViewController::runOrderAction(
    const std::string& operation, const std::string& method, const Parameters& parameters)
{
    m_orderActionRunning = true;
    auto page = self();
    getStringFromServer(
        "rest/goodsModuleInfo", operation, method, parameters,
        [page, operation](std::optional<std::string> reply) {
            // Cleared on any reply so that the next action can run; the failure handler clears it
            // as well.
            page->m_orderActionRunning = false;
            // The list shows what the server holds now either way; a refusal is said as well.
            if (reply != "1")
                Common::showRefusedToast(
                    reply, operation == "confirmOrder" ? "确认收货失败，请稍后重试" : "取消订单失败，请稍后重试");
            // Other pages showing orders are told of the change, and this page refreshes through
            // initBasicDataInfo.
            Changes::post(Changes::Kind::Orders);
            page->initBasicDataInfo();
        },
        RequestFailure::toast([page](const RequestError&) { page->m_orderActionRunning = false; }));
}

void PersonalCenterMyOrderViewController::toRefund(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto facts = factsOf(*order);
    // The after-sale form starts with the order's id and the order's whole money as the refund
    // amount.
    auto model = std::make_shared<AfterSaleApplyModel>();
    model->orderId = facts.orderId;
    model->refundAmount = facts.money;
    // Goods not yet sent are only refunded; goods on their way come back first. Service orders are refunded.
    if (std::holds_alternative<std::shared_ptr<ServiceOrderModel>>(*order) || facts.state == "待发货")
        model->afterSalesType = AfterSaleApplyModel::RefundOnly;
    else if (facts.state == "待收货")
        model->afterSalesType = AfterSaleApplyModel::ReturnAndRefund;
    // In any other goods state the type stays NoType: the form then shows the courier rows, but
    // its check asks the resident to choose a type.
    auto form = std::make_shared<AfterSaleApplyViewController>();
    form->setAsModel(model);
    push(form);
}

void PersonalCenterMyOrderViewController::toRefundDetail(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto detail = std::make_shared<AfterSaleCheckViewController>();
    detail->setOrderId(factsOf(*order).orderId, "");
    auto* goods = std::get_if<std::shared_ptr<CommodityOrderListModel>>(order);
    // Only goods orders carry a module type; a service order, or a goods order without one, passes
    // an empty string.
    detail->setModuleType(goods ? (*goods)->moduleType.value_or("") : std::string());
    push(detail);
}

void PersonalCenterMyOrderViewController::toTrace(ui::Button& button) { toTrackOrder(button.tag()); }

void PersonalCenterMyOrderViewController::toTrackOrder(int section)
{
    auto* order = orderAt(section);
    if (!order)
        return;
    auto facts = factsOf(*order);
    auto track = std::make_shared<PersonalCenterMyOrderTrackViewController>();
    // The track page gets 1 for service orders and 0 for any other type.
    track->initData(facts.orderId, facts.orderNum, facts.state, m_orderType == 1 ? 1 : 0);
    push(track);
}

void PersonalCenterMyOrderViewController::toComment(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto comment = std::make_shared<PersonalCenterMyOrderCommentViewController>();
    comment->setOrderId(factsOf(*order).orderId);
    comment->setOrderType(m_orderType);
    push(comment);
}

void PersonalCenterMyOrderViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Each section is one order, so any row in it opens the same detail; the detail page gets the
    // same 1-or-0 order type as the track page.
    auto* order = orderAt(indexPath.section);
    if (!order)
        return;
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId(factsOf(*order).orderId, m_orderType == 1 ? 1 : 0);
    push(detail);
}
