#include "checkout/order/OrderSubmission.h"

#include "app/BaseViewController.h"
#include "app/CartBottomBar.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Log.h"

namespace OrderSubmission {

PendingSubOrder make(const std::string& mainOrderNo, const std::string& subOrderNo, Parameters params,
    const ShopCartModel::List& goods)
{
    PendingSubOrder subOrder { LoginConfig::Instance().userID(), mainOrderNo, subOrderNo, std::move(params), {} };
    for (auto& line : goods) {
        if (line)
            subOrder.lines.emplace_back(line->wsId(), line->waresStyle());
    }
    return subOrder;
}

bool accepted(const RecordList& reply, std::string& message)
{
    // The last element judges; a reply without one is a refusal.
    auto last = reply.empty() ? Record {} : reply.back();
    auto result = last.find("result");
    if (result != last.end() && result->second == "1")
        return true;
    auto reason = last.find("errorMsg");
    message = reason != last.end() && !reason->second.empty() ? reason->second : "订单提交失败";
    return false;
}

void settled(const PendingSubOrder& subOrder, bool accepted, BaseViewController& road)
{
    auto& store = DBOperation::Instance();
    if (!store.forgetPendingSubOrder(subOrder.subOrderNo))
        foundation::Log::warning("order submission: cannot forget sub-order " + subOrder.subOrderNo);
    if (!accepted)
        return;
    for (auto& [goodsId, style] : subOrder.lines) {
        store.deleteWaresDataFromCart(goodsId, style);
        auto line = std::make_shared<ShopCartModel>();
        line->setWsId(goodsId);
        line->setWaresStyle(style);
        road.deleteCartInfoToServerByShopCartModel(line);
    }
    if (auto bar = CartBottomBar::instanceCartBottomBar())
        bar->setTotalCount(store.getTotalWaresAndServicesCountInCart());
}

int64_t payCents(const PendingSubOrder& subOrder) { return ShopCartModel::priceCents(subOrder.param("payMoney")); }

bool paysOnline(const PendingSubOrder& subOrder) { return subOrder.param("payType") == "0"; }

}
