#pragma once

#include "app/PendingSubOrder.h"
#include "app/Record.h"
#include "app/RequestFailure.h"
#include "app/ShopCartModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class BaseViewController;

// What the order pages (confirm-order, buy-now, the older order page) and the settling of a kept submission share: a
// goods order's sub-orders are kept in the local store (app/PendingSubOrder.h) before they are sent and until their
// outcome is known, so that a lost reply or a restart sends the same sub-orders again instead of making a second order.
namespace OrderSubmission {

inline constexpr const char* kModule = "rest/goodsModuleInfo";
inline constexpr const char* kOperation = "uploadOrderDetailForGoodsModel";

// The older order page's orders (PendingSubOrder::operation): its goods order and a service order per service
// line, all under the submission's one order id, each answered "1" when made.
inline constexpr const char* kOlderGoodsOrder = "rest/goodsModuleInfo/uploadGoodsOrder";
inline constexpr const char* kOlderServiceOrder = "rest/crmServiceInfo/uploadCrmOrder";

// The sub-order of the signed-in resident about to be sent, with the cart lines it orders.
PendingSubOrder make(
    const std::string& mainOrderNo, const std::string& subOrderNo, Parameters params, const ShopCartModel::List& goods);

// What cannot be kept is not sent: every order road keeps its submission before anything goes out (the sub-orders,
// so that a lost reply or a restart settles the same ones); given none, it makes sure the store can still write
// what the outcome changes (the ordered lines leaving the cart). False, the resident told why and nothing to send,
// when the store cannot.
bool keepBeforeSending(const std::vector<PendingSubOrder>& subOrders);

// The price rule of the confirm-order and buy-now pages' goods orders, as they show them and the orders are made
// for: each line at its current price, and one unit of the line that carries the goods' special offer
// (ShopCartModel::carriesSpecialOffer) at the special price. The special price an order names for the line (none
// for every other line).
std::optional<std::string> specialPriceOf(const ShopCartModel::List& goods, const ShopCartModel& line);

// Whether the reply accepted the sub-order: its LAST element's "result" is "1". Otherwise `message` is the
// reason to show, the element's "errorMsg" or "订单提交失败".
bool accepted(const RecordList& reply, std::string& message);

// The operator's id of the order an accepted reply made (its last element's "orderId"); empty when it names none.
std::string orderIdOf(const RecordList& reply);

// The sub-order's outcome is known: it is forgotten, and when it was accepted the lines it ordered leave the
// local cart and, through the screen's request road, the server's cart (each removal kept until the server takes
// it), and the cart badge is counted again.
void settled(const PendingSubOrder& subOrder, bool accepted, BaseViewController& road);

// Sends a kept order of the older order page exactly as it was kept, under its order id, so that an order made
// before its reply was lost is answered as made instead of being refused as a second one. Once an answer came the
// order is settled (above) and `answered` runs with whether it was made; without an answer it stays kept, and
// `failure` says so.
void sendKept(const PendingSubOrder& order, BaseViewController& road, std::function<void(bool made)> answered,
    RequestFailure failure);

// Sends again, quietly, the signed-in resident's kept orders of the older order page whose answer never came (the
// page was left, or the app ended): each one made leaves the cart.
void settleKeptOlderOrders();

// The sub-order's amount in cents ("payMoney"), and whether it is paid online ("payType" "0").
int64_t payCents(const PendingSubOrder& subOrder);
bool paysOnline(const PendingSubOrder& subOrder);

// Adds a goods name to names joined by "、", once; an empty name adds nothing.
void addName(std::string& names, const std::string& name);

// The names of the current project's cart lines that the sub-orders order, joined by "、"; empty when none of
// their lines is in the cart (goods bought at once never are).
std::string cartNames(const std::vector<PendingSubOrder>& subOrders);

// Where goods stay that a tap did not order because it settled a kept submission first.
enum class Left { inCart, boughtAtOnce };

// What the resident is told when a tap settled a kept submission instead of ordering the page's own goods: the
// kept one was submitted first (naming `ordered`, when known), and `left` was not ordered yet.
std::string keptSubmissionNotice(const std::string& ordered, const std::string& left, Left where);

// Shows the notice in an alert ("提示"); `then` runs at its "确定".
void showNotice(const std::string& notice, std::function<void()> then);
}
