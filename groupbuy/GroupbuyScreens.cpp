/*
 * Fills the shared Screens factories for the group-buy pages and registers where a group-buy
 * payment lands. Each factory makes a fresh page per call and sets it up before returning it.
 */
#include "groupbuy/GroupbuyScreens.h"

#include "app/PaymentKeeper.h"
#include "app/Screens.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "groupbuy/coupons/CouponShareViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "orders/records/GrouponTicket.h"

void registerGroupbuyScreens()
{
    Screens::shared().grouponDetail = [](const std::string& grouponId) {
        auto page = std::make_shared<GrouponDetailViewController>();
        page->setGrouponId(grouponId);
        return page;
    };
    // The two coupon entries differ only in where the back arrow leads: the root of the stack or
    // one page back.
    Screens::shared().myCouponsBackToRoot = [] {
        auto page = std::make_shared<CouponViewController>();
        page->setLeftBtnBackToRoot(true);
        return page;
    };
    Screens::shared().myCoupons = [] {
        auto page = std::make_shared<CouponViewController>();
        page->setLeftBtnBackToRoot(false);
        return page;
    };
    Screens::shared().couponShare = [](const std::shared_ptr<GrouponTicket>& order) {
        auto page = std::make_shared<CouponShareViewController>();
        page->setOrder(order);
        return page;
    };
    // A group-buy payment acknowledged with its tickets lands on the purchase success page with them.
    PaymentKeeper::setLanding(KeptPayment::Road::GroupBuy, [](const KeptPayment&, const PaymentKeeper::Answer& answer) {
        std::shared_ptr<ui::ViewController> none;
        // With no records there is nowhere to land, so an empty pointer is returned.
        if (answer.records.empty())
            return none;
        auto page = std::make_shared<GrouponPurchaseSuccessViewController>();
        // Only the last record becomes the page's ticket; earlier records are not used.
        page->setGrouponTicket(BaseModel::fromDictionary<GrouponTicket>(answer.records.back()));
        return std::static_pointer_cast<ui::ViewController>(page);
    });
}
