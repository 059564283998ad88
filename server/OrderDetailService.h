#pragma once

#include "server/OperatorServices.h"
#include "server/OrderService.h"

#include <mutex>
#include <string>
#include <vector>

namespace operatorstub {

class SuggestionService;
struct RecordedRequest;
struct Reply;

// One order in full and the resident's comments on its lines, over OrderService's store, under
// "kvtapp/rest/goodsModuleInfo/".
//
// "getOrderDetail" (GET "orderId") answers a goods or service order as one "crmOrder" element whose
// "materials" is the detail layout: a JSON array of objects with "goodsId", "goodsName", "numbers",
// "unitPrice", "goodsUrl", "reviews", "asState". An order's lines come from its field "detailMaterials" when
// it has one (the same layout), else from its list-layout "materials" (a service order's text is its one
// line); a line's goods id is the matching entry of the order's "goodsIds" ("id:count:…" joined by ","),
// else "<orderId>-<line number>". "getOrderDetailForGroupBuy" (GET "orderId") answers a group-buy order as
// one "groupBuyOrder" element with its fields as stored. An unknown order, one of the other kind, or one not
// of the resident the request names ("userId", when it names one) gives no element. A goods order submitted
// with coupons carries the kind of its (first) coupon as "cpType". A home-service web order (HomeServicesService)
// is answered too, as a "crmOrder" of its "orderId", "orderNum", "money", "ifPay" and "state" (待付款 or 已支付),
// so that the app can ask whether it is still to be paid; so is a service order under the page id a web page pays
// it by (OrderService::pageId), as that order.
//
// "saveEvaluations" (POST "goodsId", "userId", "userName", "content", "orderId", "picId") keeps a comment on
// one line of a completed order of that resident and marks the line commented; once every line is, the
// order's "reviews" becomes "1". It answers one "list" element whose "result" is "1", or "0" for an unknown
// order or line, another resident's order, one not completed, a line already commented, an empty text, a
// missing "picId", or a photo registered under "picId" that the file server does not hold.
//
// It tells the feedback module (SuggestionService) whose the orders are, for arbitration.
class OrderDetailService : public ServiceModule {
public:
    static constexpr const char* kDetailPath = "kvtapp/rest/goodsModuleInfo/getOrderDetail";
    static constexpr const char* kGroupBuyDetailPath = "kvtapp/rest/goodsModuleInfo/getOrderDetailForGroupBuy";
    static constexpr const char* kEvaluationsPath = "kvtapp/rest/goodsModuleInfo/saveEvaluations";

    struct Evaluation {
        std::string orderId, goodsId, userId, userName, content, picId;
        std::vector<std::string> fileIds; // the photos registered under picId when the comment came
    };

    OrderDetailService(OrderService& orders, SuggestionService& files);

    void install(StandInServer& server) override;

    std::vector<Evaluation> evaluations() const;

    Reply getOrderDetail(const RecordedRequest& request) const;
    Reply getOrderDetailForGroupBuy(const RecordedRequest& request) const;
    Reply saveEvaluations(const StandInServer& server, const RecordedRequest& request);

    // The order's lines as the detail layout's objects (key to text), read as described above.
    static std::vector<OrderService::Fields> detailLines(const OrderService::Order& order);
    static std::string detailLayout(const std::vector<OrderService::Fields>& lines);

private:
    OrderService& m_orders;
    SuggestionService& m_files;
    mutable std::mutex m_mutex;
    std::vector<Evaluation> m_evaluations;
};

}
