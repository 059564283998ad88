/*
 * Fills the shared Screens registry with factories for the checkout pages, so other pages open the
 * cart, result, pay-method, coupon picker and order pages through those entries. Each entry builds
 * a fresh page and passes its arguments to the page's setters. registerCheckoutScreens must run
 * before those entries are used.
 */
#include "checkout/CheckoutScreens.h"

#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/order/PendingOrderSettler.h"
#include "checkout/order/SubmitOrderViewController.h"
#include "checkout/order/WaresOrderSubmitViewController.h"
#include "checkout/payment/PayMethodViewController.h"

void registerCheckoutScreens()
{
    auto& screens = Screens::shared();
    screens.shoppingCart = [] {
        auto page = std::make_shared<ShoppingCartViewController>();
        // A cart opened through the registry is marked with from-type 1.
        page->setEFromType(1);
        return page;
    };
    screens.commitResult = [](int eFromViewID, const std::string& resultTitle, const std::string& resultDesc) {
        return CommitResultViewController::make(eFromViewID, resultTitle, resultDesc);
    };
    screens.commitResultWithCoupons = [](int eFromViewID, const std::string& resultTitle,
                                          const std::string& resultDesc, const std::string& couponsStr) {
        return CommitResultViewController::make(eFromViewID, resultTitle, resultDesc, couponsStr);
    };
    screens.payMethod = [](double amount, const std::optional<std::string>& orderId,
                            const std::optional<std::string>& daojiaNo, std::weak_ptr<PayMethodViewDelegate> delegate) {
        auto page = std::make_shared<PayMethodViewController>();
        page->setAmount(amount);
        page->setOrderId(orderId);
        page->setDaojiaNo(daojiaNo);
        // The delegate stays weak, so the pay-method page never keeps its caller alive.
        page->setDelegate(std::move(delegate));
        return page;
    };
    screens.couponSelect = [](const std::string& goodsId, const std::vector<std::string>& selectedIds,
                               int64_t amountCents, std::function<void(const std::vector<Screens::PickedCoupon>&)> picked) {
        auto page = std::make_shared<CouponSelectViewController>();
        page->setGoodsId(goodsId);
        page->setSelectCouponIds(selectedIds);
        // Turns the picker's choice into PickedCoupon values: id, ticket type, face value in cents
        // and the discount on amountCents. Null coupons are skipped and a missing id or type
        // becomes an empty string.
        page->setSelectCouponsBlock([picked, amountCents](const Coupon::List& coupons) {
            std::vector<Screens::PickedCoupon> choice;
            for (auto& coupon : coupons) {
                if (coupon)
                    choice.push_back({ coupon->cpId().value_or(""), coupon->ticketstype().value_or(""),
                        ShopCartModel::priceCents(coupon->preferentialPrice()),
                        coupon->getDiscountMoneyWithPriceCents(amountCents) });
            }
            // Without a callback the choice is dropped.
            if (picked)
                picked(choice);
        });
        return page;
    };
    // Settles whatever submission PendingOrderSettler has kept; no page is returned.
    screens.settleOrderSubmission = [] { PendingOrderSettler::settleKept(); };
    screens.waresOrderSubmit = [] { return std::make_shared<WaresOrderSubmitViewController>(); };
    screens.submitOrder = [](const ShopCartModel::List& cartArray, double totalVal) {
        auto page = std::make_shared<SubmitOrderViewController>();
        page->setCartArray(cartArray);
        page->setTotalVal(totalVal);
        return page;
    };
}
