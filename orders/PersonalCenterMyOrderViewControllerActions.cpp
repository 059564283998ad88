// The footer actions of the my-orders page and the payment outcome.
#include "orders/PersonalCenterMyOrderViewController.h"

#include "app/Common.h"
#include "app/Screens.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/PersonalCenterMyOrderTrackViewController.h"
#include "orders/aftersale/AfterSaleApplyViewController.h"
#include "orders/aftersale/AfterSaleCheckViewController.h"
#include "orders/comments/PersonalCenterMyOrderCommentViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

#include <cstdlib>

namespace {

constexpr const char* kNetworkToast = "无法连接到网络，请检查网络后重试";

}

void PersonalCenterMyOrderViewController::toPay(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    m_selIndex = button.tag();
    m_payingOrder = *order;
    auto facts = factsOf(*order);
    auto amount = static_cast<double>(std::strtof(facts.money.c_str(), nullptr));
    auto pay = Screens::make(Screens::shared().payMethod, "PayMethodViewController", amount,
        facts.hasOrderNum ? std::optional<std::string>(facts.orderNum) : std::nullopt, std::nullopt,
        std::static_pointer_cast<PayMethodViewDelegate>(self()));
    push(pay);
}

void PersonalCenterMyOrderViewController::paymentOkTodo()
{
    if (!m_payingOrder)
        return;
    auto facts = factsOf(*m_payingOrder);
    bool goods = std::holds_alternative<std::shared_ptr<CommodityOrderListModel>>(*m_payingOrder);
    auto page = self();
    auto description = "订单编号:" + facts.orderNum;
    if (goods) {
        Parameters parameters;
        if (facts.hasOrderNum)
            parameters.emplace_back("orderNo", facts.orderNum);
        getArrayFromServer(
            "rest/goodsModuleInfo", "payOrderByOrderNo", parameters, "list",
            [page, description](RecordList records) {
                Record first = records.empty() ? Record {} : records.front();
                if (first.count("result") && first["result"] == "0") {
                    Common::showBottomToast("提交订单失败");
                    return;
                }
                page->push(Screens::make(Screens::shared().commitResultWithCoupons, "CommitResultViewController", 2,
                    std::string("支付成功"), description, first.count("coupons") ? first["coupons"] : std::string()));
            },
            [](const RequestError&) { Common::showBottomToast(kNetworkToast); });
        return;
    }
    Parameters parameters;
    if (facts.hasOrderId)
        parameters.emplace_back("orderId", facts.orderId);
    getStringFromServer(
        "rest/goodsModuleInfo", "payOrder", parameters,
        [page, description](std::optional<std::string> text) {
            if (text == "0")
                return;
            page->push(Screens::make(Screens::shared().commitResult, "CommitResultViewController", 1,
                std::string("支付成功"), description));
        },
        [](const RequestError&) { Common::showBottomToast(kNetworkToast); });
}

void PersonalCenterMyOrderViewController::paymentFailTodo()
{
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
    if (!order)
        return;
    m_selIndex = section;
    auto facts = factsOf(*order);
    auto alert = std::make_shared<ui::AlertView>(
        "提示", "是否确定取消订单", std::weak_ptr<ui::AlertViewDelegate>(), "", std::vector<std::string> { "确定", "取消" });
    std::weak_ptr<PersonalCenterMyOrderViewController> weak = self();
    // The order is the one tapped, whatever a reload did to the list while the question was open.
    alert->onClick = [weak, facts](int index) {
        auto page = weak.lock();
        if (!page || index != 0)
            return;
        Parameters parameters;
        if (facts.hasOrderId)
            parameters.emplace_back("orderId", facts.orderId);
        page->getStringFromServer(
            "rest/goodsModuleInfo", "cancelOrder", parameters,
            [page](std::optional<std::string>) { page->initBasicDataInfo(); },
            [](const RequestError&) { Common::showBottomToast(kNetworkToast); });
    };
    alert->show();
}

void PersonalCenterMyOrderViewController::toAccepted(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto facts = factsOf(*order);
    if (!facts.hasOrderId)
        return;
    auto page = self();
    getStringFromServer(
        "rest/goodsModuleInfo", "confirmOrder", std::string("GET"), Parameters { { "orderId", facts.orderId } },
        [page](std::optional<std::string>) { page->initBasicDataInfo(); },
        [](const RequestError&) { Common::showBottomToast(kNetworkToast); });
}

void PersonalCenterMyOrderViewController::toRefund(ui::Button& button)
{
    auto* order = orderAt(button.tag());
    if (!order)
        return;
    auto facts = factsOf(*order);
    auto model = std::make_shared<AfterSaleApplyModel>();
    model->orderId = facts.orderId;
    model->refundAmount = facts.money;
    // Goods not yet sent are only refunded; goods on their way come back first. Service orders are refunded.
    if (std::holds_alternative<std::shared_ptr<ServiceOrderModel>>(*order) || facts.state == "待发货")
        model->afterSalesType = AfterSaleApplyModel::RefundOnly;
    else if (facts.state == "待收货")
        model->afterSalesType = AfterSaleApplyModel::ReturnAndRefund;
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
    auto* order = orderAt(indexPath.section);
    if (!order)
        return;
    auto detail = std::make_shared<PersonalCenterMyOrderDetailViewController>();
    detail->setOrderId(factsOf(*order).orderId, m_orderType == 1 ? 1 : 0);
    push(detail);
}
