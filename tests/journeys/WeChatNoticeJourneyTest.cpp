#include "app/AppConfig.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "server/GroupBuyService.h"
#include "server/OrderService.h"
#include "server/WeChatPayService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/WalletJourney.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr const char* kGroupBuyTicketsPath = "kvtapp/rest/goodsModuleInfo/generateTicketsForGroupBuy";

// The demo resident pays a group-buy with the simulated WeChat, whose payments WeChat Pay (the stand-in's
// merchant API) tells the operator of, while the app's own report of the payment never gets through.
class WeChatNoticeJourney : public journeytest::GroupBuyWalletJourney {
protected:
    operatorstub::WeChatPayService& weChatPay() { return services.module<operatorstub::WeChatPayService>(); }
};

// The operator refuses the app's report of the payment (its tickets request) that one time: with the notices
// on, WeChat Pay's notice of the paid prepay id alone pays the order and makes its tickets; with them off, as
// the tests run the app's own telling, the order waits for the app.
TEST_F(WeChatNoticeJourney, AGroupBuyPaidWithWeChatIsPaidFromThePlatformsNoticeWhenTheAppsReportIsLost)
{
    for (bool notices : { true, false }) {
        SCOPED_TRACE(notices ? "notices on" : "notices off");
        kits::SimulatedWallet::shared().setNotices(notices);
        auto pay = submitGroupBuy();
        ASSERT_TRUE(pay);
        auto orderNum = pay->orderId().value_or("");
        server.handle(kGroupBuyTicketsPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.status = 502;
            return reply;
        });
        auto asked = server.requestsTo(kGroupBuyTicketsPath).size();
        auto reported = server.requestsTo(operatorstub::WeChatPayService::kWalletPaidPath).size();
        ASSERT_TRUE(harness.tapText("微信支付"));
        settle();
        // The app's report was refused; the notices under way ended.
        EXPECT_TRUE(harness.runUntil(
            [&] {
                return server.requestsTo(kGroupBuyTicketsPath).size() > asked
                    && kits::SimulatedWallet::shared().pendingNotices() == 0 && weChatPay().pendingNotices() == 0;
            },
            10s));
        auto& payments = kits::SimulatedWallet::shared().payments();
        ASSERT_FALSE(payments.empty());
        EXPECT_EQ(payments.back().platform, kits::SimulatedWallet::Platform::WeChatPay);
        EXPECT_EQ(payments.back().outcome, kits::Outcome::Success);

        auto order = orderOfNumber(orderNum);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->fields.at("ifPay"), notices ? "1" : "0");
        EXPECT_EQ(order->fields["gbTickets"].find("ticketNo") != std::string::npos, notices);
        EXPECT_EQ(services.module<operatorstub::OrderService>().books().tradeThatPaid(order->fields.at("orderId")),
            notices ? std::optional(orderNum) : std::nullopt);
        EXPECT_EQ(server.requestsTo(operatorstub::WeChatPayService::kWalletPaidPath).size(), reported + (notices ? 1u : 0u));

        server.handle(kGroupBuyTicketsPath, [this](const operatorstub::RecordedRequest& request) {
            return services.module<operatorstub::GroupBuyService>().generateTicketsForGroupBuy(request);
        });
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(shell()->selectedViewController());
        stack->popToRootViewController(false);
        settle();
    }
}

}
