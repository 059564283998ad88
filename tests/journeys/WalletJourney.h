#pragma once

#include "app/AppConfig.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "home/tab/HomeViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "server/GroupBuyService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace journeytest {

// The merchant's Alipay settings and the stand-in Alipay's own key, made for the tests: Alipay payments are
// signed, checked and paid by the simulated wallet.
inline void useStandInAlipay()
{
    auto& merchant = paytest::TestKeyPair::shared(2048, 0);
    auto& alipay = paytest::TestKeyPair::shared(2048, 1);
    for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
             { "alipay_partner", "2088101122136241" },
             { "alipay_seller", "pay@brellisk.example" },
             { "alipay_private_key", merchant.privateKey },
             { "alipay_public_key", alipay.publicKey },
             { "standin_alipay_merchant_public_key", merchant.publicKey },
             { "standin_alipay_private_key", alipay.privateKey },
         })
        foundation::Settings::shared().set(key, value);
}

// A signed-in journey whose Alipay payments go through the simulated wallet: the merchant's and the stand-in
// Alipay's test keys are set, and the wallet keeps its ledger, which the operator reads, in the test's home.
// Alerts still open at the end are dismissed.
class WalletJourney : public SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        useStandInAlipay();
        foundation::Settings::shared().set("wallet_ledger", ledger.string());
        services.module<operatorstub::OrderService>().setWalletLedger(ledger);
    }

    void TearDown() override
    {
        foundation::Settings::shared().set("wallet_ledger", "");
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        SignedInJourney::TearDown();
    }

    // Books a home service from its detail page, pushed on the stack, for a visit within half an hour, with the coupon
    // when one is named, and submits the form; the booking form.
    std::shared_ptr<ServiceOrderViewController> bookService(
        ui::NavigationController& stack, const std::string& serviceId, const std::string& cpId = {})
    {
        auto detail = std::make_shared<DetailServiceViewController>();
        detail->setServiceId(serviceId);
        stack.pushViewController(detail, false);
        settle();
        EXPECT_TRUE(harness.tapText("立即预约"));
        settle();
        auto form = std::dynamic_pointer_cast<ServiceOrderViewController>(stack.topViewController());
        if (!form) {
            ADD_FAILURE() << "no booking form";
            return nullptr;
        }
        EXPECT_TRUE(harness.tap(form->dateImm()));
        if (!cpId.empty()) {
            EXPECT_TRUE(harness.tap(form->couponButton()));
            settle();
            pickCoupon(stack, cpId);
        }
        form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        return form;
    }

    // Chooses the coupon in the coupon picker on top of the stack and confirms it.
    void pickCoupon(ui::NavigationController& stack, const std::string& cpId)
    {
        auto picker = std::dynamic_pointer_cast<CouponSelectViewController>(stack.topViewController());
        ASSERT_TRUE(picker);
        auto& offered = picker->couponDataArray();
        auto found = std::find_if(offered.begin(), offered.end(), [&](auto& each) { return each->cpId() == cpId; });
        EXPECT_NE(found, offered.end()) << cpId << " offered";
        if (found != offered.end())
            picker->selectCouponAtIndex(static_cast<size_t>(found - offered.begin()));
        picker->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

// A wallet journey in the estate's group-buy's last days, with the simulated WeChat installed: WeChat Pay's
// stand-in merchant API takes its payments (from the wallet's ledger) and may tell the operator of them. The
// app is launched on the home tab.
class GroupBuyWalletJourney : public WalletJourney {
protected:
    void SetUp() override
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse("2027-01-18 21:00:00", "yyyy-MM-dd HH:mm:ss"));
        WalletJourney::SetUp();
        if (HasFatalFailure())
            return;
        services.module<operatorstub::GroupBuyService>().setNow([] { return foundation::Clock::now(); });
        auto& weChat = services.module<operatorstub::WeChatPayService>();
        weChat.addMerchant(AppConfig::weChatAppId(), "1900000109", paytest::kWeChatPayApiKey);
        weChat.setWalletLedger(ledger);
        for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
                 { "wechat_pay_mch_id", "1900000109" },
                 { "wechat_pay_api_key", paytest::kWeChatPayApiKey },
                 { "wechat_pay_api_base", server.baseURL() },
                 { "wechat_pay_body", "阳光物业" },
                 { "can_open_schemes", "weixin" },
                 { "wechat_installed", "true" },
             })
            foundation::Settings::shared().set(key, value);
        launch();
        settle();
    }

    // The payment stand-ins may take longer than a page's replies.
    void settle(std::chrono::milliseconds limit = std::chrono::seconds(10)) { WalletJourney::settle(limit); }

    // The page on top of the selected tab, when it is one of that kind.
    template<class Page>
    std::shared_ptr<Page> top() const
    {
        auto tabs = shell();
        auto stack = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                          : nullptr;
        return stack ? std::dynamic_pointer_cast<Page>(stack->topViewController()) : nullptr;
    }

    // The group-buy deal of the home page's banner, one ticket submitted: its pay page.
    std::shared_ptr<PayMethodViewController> submitGroupBuy()
    {
        auto home = top<HomeViewController>();
        EXPECT_TRUE(home);
        if (!home)
            return nullptr;
        for (size_t banner = 0; banner < home->slideInfoArray().size(); ++banner) {
            if (home->slideInfoArray()[banner].relatetype == "4") {
                home->adImgClick(static_cast<long>(banner));
                break;
            }
        }
        settle();
        auto detail = top<GrouponDetailViewController>();
        EXPECT_TRUE(detail);
        if (!detail)
            return nullptr;
        detail->clickBuy();
        settle();
        auto submit = top<GrouponOrderSubmitViewController>();
        EXPECT_TRUE(submit);
        if (!submit)
            return nullptr;
        submit->commitBtn()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        return top<PayMethodViewController>();
    }

    // The order of the trade number, as the operator holds it.
    std::optional<operatorstub::OrderService::Order> orderOfNumber(const std::string& orderNum)
    {
        for (auto& order : services.module<operatorstub::OrderService>().orders()) {
            auto found = order.fields.find("orderNum");
            if (found != order.fields.end() && found->second == orderNum)
                return order;
        }
        return std::nullopt;
    }
};

}
