#include "groupbuy/GroupbuyScreens.h"

#include "app/Screens.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/coupons/CouponShareViewController.h"
#include "groupbuy/coupons/CouponViewController.h"

void registerGroupbuyScreens()
{
    Screens::shared().grouponDetail = [](const std::string& grouponId) {
        auto page = std::make_shared<GrouponDetailViewController>();
        page->setGrouponId(grouponId);
        return page;
    };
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
}
