// The service-order page (我 → 服务订单) lists the services the resident booked on the app's form with the web
// orders: after the operator starts again on its store, and with a pay button while a booking is unpaid.

#include "app/AppToast.h"
#include "app/PaymentKeeper.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "home/tab/HomeCashCoupon.h"
#include "home/tab/HomeViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"
#include "server/OrderService.h"
#include "tests/journeys/WalletJourney.h"
#include "tests/support/OperatorProgram.h"
#include "tests/support/ui/TapWebLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace servicepages {

using namespace std::chrono_literals;

class ServiceOrdersPageJourney : public journeytest::WalletJourney {
protected:
    template<class T>
    static std::shared_ptr<T> topOf(const std::shared_ptr<ui::NavigationController>& stack)
    {
        return stack ? std::dynamic_pointer_cast<T>(stack->topViewController()) : nullptr;
    }

    // A service booked on its form, opened from its detail page on the home tab, with the coupon when one is named.
    std::shared_ptr<ServiceOrderViewController> book(const std::string& serviceId, const std::string& cpId = {})
    {
        homeStack = openTab(0);
        EXPECT_TRUE(homeStack);
        return homeStack ? bookService(*homeStack, serviceId, cpId) : nullptr;
    }

    // 我 → 服务订单, once its page has loaded.
    std::shared_ptr<ServiceOrderWebViewController> openServiceOrders()
    {
        meStack = openMeTab();
        EXPECT_TRUE(meStack);
        if (!meStack)
            return nullptr;
        AppToast::shareInstance()->removeFromSuperview();
        auto centre = meStack->topViewController();
        harness.revealText("服务订单", { .root = centre->view().get() });
        EXPECT_TRUE(harness.tapText("服务订单", { .root = centre->view().get() }));
        settle();
        auto page = topOf<ServiceOrderWebViewController>(meStack);
        EXPECT_TRUE(page) << "服务订单 opens the service-order page";
        if (!page || !pageLoaded(*page))
            return nullptr;
        return page;
    }

    bool pageLoaded(ServiceOrderWebViewController& page)
    {
        bool loaded
            = harness.runUntil([&] { return !page.webView()->isLoading() && !page.webView()->text().empty(); }, 10s);
        EXPECT_TRUE(loaded) << "the page loads";
        return loaded;
    }

    static bool offers(web::WebView& page, const std::string& href)
    {
        auto& links = page.links();
        return std::any_of(links.begin(), links.end(), [&](auto& link) { return link.href == href; });
    }

    static size_t times(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    std::vector<std::string> ledgerLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(ledger);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::shared_ptr<ui::NavigationController> homeStack, meStack;
};

// The demo as scripts/run.sh starts it: the brellisk-operator program keeping its store, with the wallet's ledger in
// the same home. The home page's first-login gift is opened, as at the demo's first start.
class ServiceOrdersAfterRestartJourney : public ServiceOrdersPageJourney {
protected:
    std::unique_ptr<testsupport::OperatorProgram> startOperator()
    {
        auto folder = home.path() / ("operator-" + std::to_string(++starts));
        auto program = std::make_unique<testsupport::OperatorProgram>(folder,
            testsupport::OperatorProgram::Options { BRELLISK_OPERATOR_PROGRAM, BRELLISK_DEMO_DATA,
                home.path() / "operator.db", home.path() / "operator-uploads",
                { { "BRELLISK_WALLET_LEDGER", ledger.string() } } });
        auto base = program->baseURL();
        EXPECT_TRUE(base) << program->console();
        if (base)
            AppConfig::useOperatorAt(*base);
        return program;
    }

    void openTheGift()
    {
        settle();
        auto tabs = shell();
        ASSERT_TRUE(tabs);
        auto page = topOf<HomeViewController>(
            std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()));
        ASSERT_TRUE(page);
        if (page->cashCoupon() && page->cashCoupon()->isShowing())
            page->cashCoupon()->openBtn();
        settle();
        AppToast::shareInstance()->removeFromSuperview();
    }

    int starts { 0 };
};

// 到家 → 更多服务 → 家庭保洁 → 立即预约 with a coupon, paid with Alipay; the operator is stopped and started again on
// its store. 服务订单 lists the booking, paid and waiting to be handled, with no pay button, beside the web orders.
TEST_F(ServiceOrdersAfterRestartJourney, ABookingPaidOnItsFormIsOnTheServiceOrdersPageAfterARestart)
{
    auto first = startOperator();
    launch();
    ASSERT_NO_FATAL_FAILURE(openTheGift());
    auto form = book("70", "CP105");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->totalPrice()->text(), "￥20.50");
    ASSERT_TRUE(topOf<PayMethodViewController>(homeStack));
    auto number = form->orderNo();
    ASSERT_FALSE(number.empty());
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(
        harness.runUntil([&] { return topOf<PersonalCenterMyOrderViewController>(homeStack) != nullptr; }, 10s));
    settle();
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay " + number + " 20.50 payer=1001" });
    homeStack->popToRootViewController(false);
    settle();
    ASSERT_EQ(first->stop(), 0) << first->console();

    auto again = startOperator();
    auto page = openServiceOrders();
    ASSERT_TRUE(page);
    harness.snapshot("journey-service-orders-after-restart");
    auto text = page->webView()->text();
    EXPECT_EQ(times(text, number), 1u) << text;
    EXPECT_NE(text.find("家庭保洁\t" + number + "\t￥20.50\t已支付 ￥20.50 · 待处理"), std::string::npos) << text;
    EXPECT_FALSE(offers(*page->webView(),
        "javascript:clickOnIOSForOrderInfo('" + operatorstub::OrderService::pageId(form->orderId()) + "','" + number
            + "',20.50)"))
        << "a paid booking has no pay button";
    // The seeded web orders, each once, still to be paid.
    EXPECT_TRUE(offers(*page->webView(), "javascript:clickOnIOSForOrderInfo('17','S1',25.50)"));
    EXPECT_EQ(times(text, "S2-20261210"), 1u) << text;
    EXPECT_EQ(again->stop(), 0) << again->console();
}

// A booking left unpaid on the pay page has a pay button on 服务订单: it goes to the pay page, the wallet pays its
// number once, the operator hears of it on the page's road, and the page shows it paid with no button.
TEST_F(ServiceOrdersPageJourney, AnUnpaidBookingIsPaidFromTheServiceOrdersPage)
{
    launch();
    auto form = book("70");
    ASSERT_TRUE(form);
    ASSERT_TRUE(topOf<PayMethodViewController>(homeStack)) << "the booking waits on its pay page";
    auto number = form->orderNo();
    auto orderId = form->orderId();
    // The resident goes back to the home tab, and on to 我.
    homeStack->popToRootViewController(false);
    settle();

    auto page = openServiceOrders();
    ASSERT_TRUE(page);
    auto pay = "javascript:clickOnIOSForOrderInfo('" + operatorstub::OrderService::pageId(orderId) + "','" + number
        + "',25.50)";
    ASSERT_TRUE(offers(*page->webView(), pay)) << page->webView()->text();
    EXPECT_NE(page->webView()->text().find(number + "\t￥25.50\t待付款 去支付"), std::string::npos)
        << page->webView()->text();
    harness.snapshot("journey-service-orders-unpaid-booking");
    page->webView()->tapLink(pay);
    settle();
    auto payPage = topOf<PayMethodViewController>(meStack);
    ASSERT_TRUE(payPage);
    EXPECT_EQ(payPage->amountCents(), 2550);
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    ASSERT_TRUE(harness.runUntil([&] { return topOf<CommitResultViewController>(meStack) != nullptr; }, 10s));
    settle();
    EXPECT_TRUE(harness.findByText("支付成功"));
    EXPECT_EQ(ledgerLines(), std::vector<std::string> { "alipay " + number + " 25.50 payer=1001" });
    EXPECT_EQ(services.module<operatorstub::OrderService>().order(orderId)->fields.at("ifPay"), "1");
    EXPECT_TRUE(services.module<operatorstub::OrderService>().books().owedBack(number).empty())
        << "one payment, spent on its order";
    EXPECT_TRUE(PaymentKeeper::keptPayments().empty()) << "the operator acknowledged the payment";

    meStack->popToViewController(page.get(), false);
    settle();
    ASSERT_EQ(topOf<ServiceOrderWebViewController>(meStack), page);
    ASSERT_TRUE(pageLoaded(*page));
    EXPECT_FALSE(offers(*page->webView(), pay));
    EXPECT_NE(page->webView()->text().find(number + "\t￥25.50\t已支付 ￥25.50 · 待处理"), std::string::npos)
        << page->webView()->text();
}

// A quick double tap on an unpaid order's 去支付: the first tap opens the pay page, the second falls on it while it
// comes in and chooses nothing there, even where it lands on 支付宝支付: nothing is paid, and the page waits for the
// resident's choice.
TEST_F(ServiceOrdersPageJourney, ADoubleTapOnPayOpensThePayPageAndPaysNothing)
{
    launch();
    auto form = book("70");
    ASSERT_TRUE(form);
    ASSERT_TRUE(topOf<PayMethodViewController>(homeStack));
    homeStack->popToRootViewController(false);
    settle();
    auto page = openServiceOrders();
    ASSERT_TRUE(page);
    auto web = page->webView();
    auto links = testsupport::webLinkPoints(*web, "去支付");
    ASSERT_FALSE(links.empty()) << web->text();

    // Where the pay page shows 支付宝支付: the page opened once by a tap, and left.
    ASSERT_TRUE(harness.tapAt(web, links.front()));
    ASSERT_TRUE(harness.runUntil([&] { return topOf<PayMethodViewController>(meStack) != nullptr; }));
    settle();
    auto alipay = harness.findByText("支付宝支付");
    ASSERT_TRUE(alipay);
    auto row = alipay->convertRectToView(alipay->bounds(), nullptr);
    meStack->popToViewController(page.get(), false);
    settle();
    ASSERT_TRUE(pageLoaded(*page));

    // The 去支付 that lies where that row comes.
    links = testsupport::webLinkPoints(*web, "去支付");
    auto over = std::find_if(links.begin(), links.end(), [&](ui::Point at) {
        auto inWindow = web->convertPointToView(at, nullptr);
        return inWindow.y > row.minY() && inWindow.y < row.maxY();
    });
    if (over == links.end()) {
        // Scrolled so that the first one does.
        auto inWindow = web->convertPointToView(links.front(), nullptr);
        auto offset = web->scrollView()->contentOffset();
        web->scrollView()->setContentOffset({ offset.x, offset.y + inWindow.y - row.midY() }, false);
        settle();
        links = testsupport::webLinkPoints(*web, "去支付");
        over = links.begin();
    }
    ASSERT_TRUE(row.contains({ row.midX(), web->convertPointToView(*over, nullptr).y }));
    auto depth = meStack->viewControllers().size();
    ASSERT_TRUE(harness.doubleTapAt(web, *over, [&] {
        harness.runUntil([&] { return topOf<PayMethodViewController>(meStack) != nullptr; });
        settle();
    }));
    settle();
    ASSERT_TRUE(topOf<PayMethodViewController>(meStack)) << meStack->topViewController()->className();
    EXPECT_EQ(meStack->viewControllers().size(), depth + 1) << "one page pushed";
    EXPECT_TRUE(ledgerLines().empty()) << "the second tap paid";
    EXPECT_FALSE(harness.findByText("支付成功"));
    EXPECT_TRUE(PaymentKeeper::keptPayments().empty());
}
}
