#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class GrouponTicket;
class PayMethodViewDelegate;
class ShopCartModel;
class SurroundBusinessModel;
class ticketModel;

namespace ui {
class ViewController;
}

// The screens of other subsystems that the foundation opens. The foundation cannot name their classes
// (dependencies point down only), so each subsystem registers a maker for the screens it owns when the
// app starts; an unregistered maker gives no screen and a log line.
struct Screens {
    using Maker = std::function<std::shared_ptr<ui::ViewController>()>;
    // The notice detail page for a notice id.
    using MessageDetailMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& msgid)>;
    // The project picker, configured as its opener asks: as the window's root, and storing the choice.
    using ProjectPickerMaker = std::function<std::shared_ptr<ui::ViewController>(bool isRootVC, bool isSaveData)>;
    // A detail page for the id of what it shows.
    using DetailMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& id)>;
    // The detail page of a nearby business.
    using BusinessMaker = std::function<std::shared_ptr<ui::ViewController>(const SurroundBusinessModel&)>;
    // The shared result page: its origin (0 repair post, 1 service booking, 2 goods order, 3 payment failed,
    // 4 home-service web order), the big line and the detail line.
    using ResultMaker = std::function<std::shared_ptr<ui::ViewController>(
        int eFromViewID, const std::string& resultTitle, const std::string& resultDesc)>;

    // The sign-in roots: the WeChat sign-in page and the personal centre, whose signed-out view is the
    // phone sign-in. The personal centre is also tab 4 of the tab shell.
    Maker weChatLogin;
    Maker personalCenter;
    // The phone-binding page.
    Maker bindPhone;

    // The other tab roots of the tab shell, in tab order.
    Maker home;
    Maker houseKeep;
    Maker openDoor;
    Maker doorToDoor;

    // What start-up and push messages open.
    MessageDetailMaker messageDetail;
    ProjectPickerMaker projectPicker;
    // The neighbourhood search picker, configured like the project picker; the phone binding's skip opens it.
    ProjectPickerMaker neighbourhoodPicker;

    // The detail pages that the favourites open: goods (limit-buy goods too) by goods id, a group-buy by its id.
    DetailMaker waresDetail;
    DetailMaker grouponDetail;

    // What the home page's tiles and banners open in the mall and the neighbourhood.
    Maker goodsList;
    Maker limitBuy;
    Maker fleaMarketList;
    Maker surroundBusiness;
    BusinessMaker businessDetail;

    // The shared result page, for pages below the checkout that show it.
    ResultMaker commitResult;

    // The cart page as the goods pages open it (from a goods page, setEFromType 1), and the buy-now order
    // page, which the goods detail page fills through the mall's WaresOrderSubmitting.
    Maker shoppingCart;
    Maker waresOrderSubmit;
    // The resident's orders of one kind (0 goods, 1 services), and the resident's coupons with a back arrow
    // that returns to the root of the stack; the result and pay-method pages open them.
    std::function<std::shared_ptr<ui::ViewController>(int orderType)> myOrders;
    Maker myCouponsBackToRoot;
    // The result page with the gifted vouchers' JSON text as well.
    using ResultWithCouponsMaker = std::function<std::shared_ptr<ui::ViewController>(int eFromViewID,
        const std::string& resultTitle, const std::string& resultDesc, const std::string& couponsStr)>;
    ResultWithCouponsMaker commitResultWithCoupons;
    // The pay-method page for an amount in yuan, an order number, a home-service order number (Alipay only
    // when set) and the delegate that hears the outcome (not owned).
    using PayMethodMaker = std::function<std::shared_ptr<ui::ViewController>(double amount,
        const std::optional<std::string>& orderId, const std::optional<std::string>& daojiaNo,
        std::weak_ptr<PayMethodViewDelegate> delegate)>;
    PayMethodMaker payMethod;
    // The visitor pages no screen opens: the resident's visitor list and the app server's visitor pass form.
    Maker myVisitor;
    Maker visitorPassport;
    // The house pages no screen opens yet: the houses for rent and sale menu, the new-building showcase and
    // a new building's detail by project id.
    Maker houseAgency;
    Maker buildingShow;
    DetailMaker buildingInfo;
    // The mall pages no screen opens: the store directory and the neighbourhood shop.
    Maker storeList;
    Maker nearShop;
    // The older order page for cart lines (the ticked ones are ordered) and their total in yuan.
    using SubmitOrderMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::vector<std::shared_ptr<ShopCartModel>>& cartArray, double totalVal)>;
    SubmitOrderMaker submitOrder;
    // The resident's coupons with an ordinary back arrow.
    Maker myCoupons;
    // The coupon picker for goods or service ids ("|" joined), the coupons chosen before starting ticked, for
    // pages below the checkout. The choice comes back as the picked coupons, each with its face value and what
    // its own rule takes off the amount given, both in cents.
    struct PickedCoupon {
        std::string cpId;
        std::string ticketstype;
        int64_t preferentialCents { 0 };
        int64_t discountCents { 0 };
    };
    using CouponPickerMaker = std::function<std::shared_ptr<ui::ViewController>(const std::string& goodsId,
        const std::vector<std::string>& selectedIds, int64_t amountCents,
        std::function<void(const std::vector<PickedCoupon>&)> picked)>;
    CouponPickerMaker couponSelect;
    // The home pages no screen opens: the native property bill page and the customer-service centre.
    Maker propertyBill;
    Maker customerServiceCenter;
    // The after-sale pages that an order's detail opens, which register themselves: the form for an order
    // line (the application's fields by key), a ticket's after-sale history by ticket id, the refund application
    // for the ticked tickets of a group-buy order with the refund amount ("%.2f"), and a group-buy order's
    // ticket share page.
    using FieldsMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::vector<std::pair<std::string, std::string>>& fields)>;
    FieldsMaker afterSaleApply;
    DetailMaker afterSaleHistoryByTicket;
    using TicketRefundMaker = std::function<std::shared_ptr<ui::ViewController>(
        const std::vector<std::shared_ptr<ticketModel>>& tickets, const std::shared_ptr<GrouponTicket>& order,
        const std::string& refundMoney)>;
    TicketRefundMaker ticketRefund;
    using GroupBuyOrderMaker = std::function<std::shared_ptr<ui::ViewController>(const std::shared_ptr<GrouponTicket>&)>;
    GroupBuyOrderMaker couponShare;

    // Settles the signed-in resident's goods order submission whose outcome the app never heard (its reply was
    // lost, or the app ended before it came) and lands on its payment; the tab shell runs it when it loads.
    std::function<void()> settleOrderSubmission;

    static Screens& shared();
    // Runs a maker, logging when it is missing.
    static std::shared_ptr<ui::ViewController> make(const Maker& maker, const std::string& name);
    template<class... Args>
    static std::shared_ptr<ui::ViewController> make(
        const std::function<std::shared_ptr<ui::ViewController>(Args...)>& maker, const std::string& name,
        std::type_identity_t<Args>... args)
    {
        if (!maker) {
            missing(name);
            return nullptr;
        }
        return maker(args...);
    }

private:
    static void missing(const std::string& name);
};
