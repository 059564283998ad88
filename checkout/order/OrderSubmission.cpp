/*
 * Shared steps for keeping, sending and settling goods sub-orders through the local store
 * (DBOperation). make records a sub-order with the signed-in user and its ordered lines, and
 * keepBeforeSending writes it to the store before any request goes out. Replies are judged by
 * their last record. settled then removes accepted lines from the local and server carts and
 * forgets the sub-order, for both outcomes. The older order page's kept orders are sent again
 * through sendKept, and the remaining helpers compose and show the notice naming goods that a tap
 * did not order.
 */
#include "checkout/order/OrderSubmission.h"

#include "app/BaseViewController.h"
#include "app/CartBottomBar.h"
#include "app/Changes.h"
#include "app/Common.h"
#include "app/DBOperation.h"
#include "app/LoginConfig.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <string_view>

namespace OrderSubmission {

PendingSubOrder make(const std::string& mainOrderNo, const std::string& subOrderNo, Parameters params,
    const ShopCartModel::List& goods)
{
    // The trailing {} is the line list, filled below; the user id is taken when the sub-order is
    // made. Null cart lines are skipped.
    PendingSubOrder subOrder { LoginConfig::Instance().userID(), mainOrderNo, subOrderNo, std::move(params), {} };
    for (auto& line : goods) {
        if (line)
            subOrder.lines.emplace_back(line->wsId(), line->waresStyle());
    }
    return subOrder;
}

bool keepBeforeSending(const std::vector<PendingSubOrder>& subOrders)
{
    auto& store = DBOperation::Instance();
    // Given no sub-orders, nothing is written; only the store's keepingProblem is asked.
    auto kept = subOrders.empty() ? !store.keepingProblem() : store.keepPendingSubOrders(subOrders);
    if (kept)
        return true;
    // The log names the first sub-order's main order number as the submission that could not be
    // kept.
    foundation::Log::warning("order submission: the store cannot keep "
        + (subOrders.empty() ? std::string("what the order changes")
                             : "the sub-orders of " + subOrders.front().mainOrderNo)
        + "; nothing sent");
    Common::showBottomToast(store.keepFailureMessage());
    return false;
}

std::optional<std::string> specialPriceOf(const ShopCartModel::List& goods, const ShopCartModel& line)
{
    if (!ShopCartModel::carriesSpecialOffer(goods, line))
        return std::nullopt;
    // A carrying line without a special price gives an empty text, not nullopt, so it still reads
    // as the line that carries the offer.
    return line.specialOfferPrice().value_or("");
}

bool accepted(const RecordList& reply, std::string& message)
{
    // The last element judges; a reply without one is a refusal.
    auto last = reply.empty() ? Record {} : reply.back();
    auto result = last.find("result");
    if (result != last.end() && result->second == "1")
        return true;
    auto reason = last.find("errorMsg");
    // An empty "errorMsg" also falls back to the default message.
    message = reason != last.end() && !reason->second.empty() ? reason->second : "订单提交失败";
    return false;
}

std::string orderIdOf(const RecordList& reply)
{
    if (reply.empty())
        return {};
    auto found = reply.back().find("orderId");
    return found == reply.back().end() ? std::string() : found->second;
}

void settled(const PendingSubOrder& subOrder, bool accepted, BaseViewController& road)
{
    auto& store = DBOperation::Instance();
    // The ordered lines' removals are kept before the sub-order is forgotten: nothing is lost in between.
    if (accepted) {
        for (auto& [goodsId, style] : subOrder.lines) {
            store.deleteWaresDataFromCart(goodsId, style);
            auto line = std::make_shared<ShopCartModel>();
            line->setWsId(goodsId);
            line->setWaresStyle(style);
            road.deleteCartInfoToServerByShopCartModel(line);
        }
    }
    // The sub-order is forgotten for either outcome; a failure to forget is only logged.
    if (!store.forgetPendingSubOrder(subOrder.subOrderNo))
        foundation::Log::warning("order submission: cannot forget sub-order " + subOrder.subOrderNo);
    if (!accepted)
        return;
    // The cart badge is recounted from the store only after an acceptance.
    if (auto bar = CartBottomBar::instanceCartBottomBar())
        bar->setTotalCount(store.getTotalWaresAndServicesCountInCart());
}

void sendKept(const PendingSubOrder& order, BaseViewController& road, std::function<void(bool made)> answered,
    RequestFailure failure)
{
    // The kept operation is "module/operation", split at the last slash. Example: kOlderGoodsOrder
    // gives "rest/goodsModuleInfo" and "uploadGoodsOrder". With no slash nothing is sent,
    // `answered` never runs, and the order stays kept.
    auto slash = order.operation.rfind('/');
    if (slash == std::string::npos)
        return;
    auto module = order.operation.substr(0, slash);
    auto operation = order.operation.substr(slash + 1);
    // The captured shared pointer keeps the road alive until the reply, so the road must be owned
    // by a shared_ptr.
    auto kept = std::static_pointer_cast<BaseViewController>(road.shared_from_this());
    road.getStringFromServer(
        module, operation, order.params,
        [kept, order, answered = std::move(answered)](std::optional<std::string> answer) {
            // Only an answer of exactly "1" counts as made; any other value settles the order as
            // refused, which forgets it.
            bool made = answer == "1";
            settled(order, made, *kept);
            if (made)
                Changes::post(Changes::Kind::Orders);
            if (answered)
                answered(made);
        },
        std::move(failure));
}

void settleKeptOlderOrders()
{
    auto& login = LoginConfig::Instance();
    if (!login.userLogged())
        return;
    // A bare controller serves only as the request road; each sendKept call keeps it alive through
    // its capture.
    auto road = std::make_shared<BaseViewController>();
    for (auto* operation : { kOlderGoodsOrder, kOlderServiceOrder }) {
        for (auto& order : DBOperation::Instance().pendingSubOrders(login.userID(), operation)) {
            foundation::Log::info("order submission: settling " + order.subOrderNo);
            sendKept(order, *road, {},
                RequestFailure::quiet("a kept order sent again by itself stays kept; the next start sends it again"));
        }
    }
}

int64_t payCents(const PendingSubOrder& subOrder) { return ShopCartModel::priceCents(subOrder.param("payMoney")); }

bool paysOnline(const PendingSubOrder& subOrder) { return subOrder.param("payType") == "0"; }

void addName(std::string& names, const std::string& name)
{
    if (name.empty())
        return;
    // A name counts as there only as a whole entry of the list: "牛奶" is not in "纯牛奶".
    const std::string separator = "、";
    std::string_view list = names;
    // Example: names "纯牛奶、面包" and name "牛奶". It is found inside "纯牛奶", but "纯" precedes it, not
    // the separator, so it is not a whole entry and the name is appended.
    for (size_t at = list.find(name); at != std::string_view::npos; at = list.find(name, at + 1)) {
        bool starts = at == 0 || list.substr(0, at).ends_with(separator);
        bool ends = at + name.size() == list.size() || list.substr(at + name.size()).starts_with(separator);
        if (starts && ends)
            return;
    }
    // The first name goes in without a separator.
    names += (names.empty() ? "" : separator) + name;
}

std::string cartNames(const std::vector<PendingSubOrder>& subOrders)
{
    std::string names;
    // Each cart line is checked against every sub-order. A line found in more than one is still
    // named once, because addName skips duplicates.
    for (auto& line : DBOperation::Instance().getAllWaresOrServiceDataInCartByType(0)) {
        PendingSubOrder::Line key { line->wsId(), line->waresStyle() };
        for (auto& subOrder : subOrders) {
            if (std::find(subOrder.lines.begin(), subOrder.lines.end(), key) != subOrder.lines.end())
                addName(names, line->wsName().value_or(""));
        }
    }
    return names;
}

std::string keptSubmissionNotice(const std::string& ordered, const std::string& left, Left where)
{
    // With `ordered` empty, the bracketed names are left out.
    return "已先为您提交上次未完成的订单" + (ordered.empty() ? std::string() : "（" + ordered + "）") + "。" + left
        + (where == Left::inCart ? "尚未下单，仍在购物车中，请付款后再次提交。" : "尚未下单，请付款后再次购买。");
}

void showNotice(const std::string& notice, std::function<void()> then)
{
    auto alert = std::make_shared<ui::AlertView>(
        "提示", notice, std::weak_ptr<ui::AlertViewDelegate>(), "确定", std::vector<std::string> {});
    // The button index is ignored; any click runs `then`.
    alert->onClick = [then = std::move(then)](int) { then(); };
    alert->show();
}
}
