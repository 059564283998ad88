#include "account/addresses/RoadData.h"
#include "app/Screens.h"
#include "checkout/payment/PayMethodViewController.h"
#include "home/bills/BillAmount.h"
#include "home/bills/PayBillViewController.h"
#include "home/bills/PrepayBillViewController.h"
#include "home/bills/PropertyBillViewController.h"
#include "home/bills/PropertyBillWebViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "server/ChargeRecordService.h"
#include "server/OperatorWebPagesService.h"
#include "server/WeChatPayService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/journeys/WalletJourney.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using operatorstub::ChargeRecordService;

using paytest::kWeChatPayApiKey;

// The demo resident with WeChat installed and the merchant's WeChat Pay settings, paying a property bill
// of the default house.
class PropertyBillJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        services.module<operatorstub::WeChatPayService>().addMerchant(AppConfig::weChatAppId(), "1900000109", kWeChatPayApiKey);
        auto& settings = foundation::Settings::shared();
        for (auto& [key, value] : std::vector<std::pair<std::string, std::string>> {
                 { "wechat_pay_mch_id", "1900000109" },
                 { "wechat_pay_api_key", kWeChatPayApiKey },
                 { "wechat_pay_api_base", server.baseURL() },
                 { "wechat_pay_body", "阳光物业" },
                 { "can_open_schemes", "weixin" },
                 { "wechat_installed", "true" },
             })
            settings.set(key, value);
        launch();
    }

    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        SignedInJourney::TearDown();
    }

    Record signedInUser() const override
    {
        auto user = SignedInJourney::signedInUser();
        user["ownerPhone"] = "13800138000";
        return user;
    }

    std::shared_ptr<ui::NavigationController> homeStack() const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(shell()->viewControllers().at(0));
    }

    ChargeRecordService& charges() { return services.module<ChargeRecordService>(); }

    // The bill page of the resident's default house, which is authenticated: it shows the bills at once.
    std::shared_ptr<PropertyBillViewController> openBillsOfTheDefaultHouse()
    {
        auto page = std::dynamic_pointer_cast<PropertyBillViewController>(
            Screens::make(Screens::shared().propertyBill, "PropertyBillViewController"));
        EXPECT_TRUE(page);
        if (!page)
            return nullptr;
        homeStack()->pushViewController(page, false);
        settle();
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty()) << "no other house is asked for";
        EXPECT_EQ(homeStack()->topViewController(), page);
        return page;
    }

    // The pay page of the default house's unpaid bills.
    std::shared_ptr<PayBillViewController> openPayBillPage()
    {
        auto page = openBillsOfTheDefaultHouse();
        if (!page)
            return nullptr;
        page->unpayBillBtnClickHandler();
        settle();
        EXPECT_TRUE(harness.tapText("缴费"));
        settle();
        return std::dynamic_pointer_cast<PayBillViewController>(homeStack()->topViewController());
    }

    // Types the amount into the emptied field and taps the button that sends it.
    void enter(const std::shared_ptr<ui::TextField>& field, const std::string& amount, const std::string& button)
    {
        settle();
        field->setText("");
        EXPECT_TRUE(harness.tap(field));
        EXPECT_TRUE(harness.type(amount));
        EXPECT_TRUE(harness.tapText(button));
        settle();
    }

    // Pays the amount towards the chosen house's bills (with WeChat Pay unless told otherwise); the payment
    // record's serial.
    std::string pay(PropertyBillViewController& page, const std::string& amount, kits::Outcome outcome,
        const std::string& way = "微信支付")
    {
        kits::SimulatedWallet::shared().setOutcome(outcome);
        page.unpayBillBtnClickHandler();
        settle();
        EXPECT_TRUE(harness.tapText("缴费"));
        settle();
        auto bill = std::dynamic_pointer_cast<PayBillViewController>(homeStack()->topViewController());
        EXPECT_TRUE(bill);
        if (!bill)
            return {};
        EXPECT_TRUE(harness.tap(bill->payValue()));
        EXPECT_TRUE(harness.type(amount));
        EXPECT_TRUE(harness.tapText("确认缴费"));
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController()));
        EXPECT_TRUE(harness.findByText("￥" + amount + "0"));
        auto serial = charges().payments().back().paySerNo;
        auto payPage = std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController());
        EXPECT_TRUE(harness.tapText(way));
        EXPECT_TRUE(harness.runUntil([] { return !toastText().empty(); }, 10s));
        settle();
        if (payPage) {
            EXPECT_EQ(homeStack()->topViewController(), payPage);
            EXPECT_FALSE(payPage->HUD().isShowing()) << "the payment is over";
        }
        return serial;
    }
};

TEST_F(PropertyBillJourney, PayingAnUnpaidMonthWithTheWallet)
{
    auto page = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(page);
    EXPECT_TRUE(harness.findByText("￥537.00"));
    EXPECT_TRUE(harness.findByText("已交"));
    harness.snapshot("journey-property-bill");

    auto before = charges().payments().size();
    auto serial = pay(*page, "12.5", kits::Outcome::Success);
    EXPECT_EQ(toastText(), "缴费成功");
    auto payments = charges().payments();
    ASSERT_EQ(payments.size(), before + 1);
    EXPECT_EQ(payments.back().payMentAmount, "12.50");
    EXPECT_EQ(payments.back().buildingId, "B7-3-1202");
    auto orders = services.module<operatorstub::WeChatPayService>().orders();
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(orders.back().outTradeNo, serial) << "the payment and the record carry one serial";
    EXPECT_EQ(orders.back().totalFee, "1250");

    // The record shows in the house's history, not yet confirmed.
    homeStack()->popToViewController(page.get(), false);
    settle();
    page->navBarRightItemClick();
    settle();
    EXPECT_TRUE(harness.findByText("￥12.50"));
    EXPECT_TRUE(harness.findByText("未确认"));
    harness.snapshot("journey-bill-history");
}

TEST_F(PropertyBillJourney, AWalletFailureLeavesTheBillUnpaid)
{
    auto page = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(page);
    pay(*page, "12.5", kits::Outcome::Cancel);
    EXPECT_EQ(toastText(), "缴费失败");
    homeStack()->popToViewController(page.get(), false);
    page->viewWillAppear(false);
    settle();
    page->unpayBillBtnClickHandler();
    settle();
    EXPECT_EQ(page->billListArray().size(), 2u) << "both unpaid months are still unpaid";
    EXPECT_EQ(page->unpayMoneyLabel()->text(), "￥537.00");
}

TEST_F(PropertyBillJourney, PayingWithAlipayEndsOnAUsablePayPage)
{
    journeytest::useStandInAlipay();
    auto page = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(page);
    auto wallet = kits::SimulatedWallet::shared().payments().size();
    pay(*page, "12.5", kits::Outcome::Success, "支付宝支付");
    EXPECT_EQ(toastText(), "缴费成功");
    EXPECT_EQ(kits::SimulatedWallet::shared().payments().size(), wallet + 1) << "the wallet paid";
    harness.snapshot("journey-bill-paid-with-alipay");
    // Nothing covers the page: a tap reaches it, and the bill it paid is not handed to the wallet again.
    ASSERT_TRUE(harness.tapText("支付宝支付（已支付）"));
    settle();
    EXPECT_EQ(toastText(), "该订单已支付");
    EXPECT_EQ(kits::SimulatedWallet::shared().payments().size(), wallet + 1);
}

// The wallet tells the operator of the bill's trade itself: the record the bill page registered before paying
// is confirmed, though the app tells the operator nothing after the payment.
TEST_F(PropertyBillJourney, TheWalletsNoticeOfTheTradeConfirmsTheBillPayment)
{
    journeytest::useStandInAlipay();
    auto ledger = home.path() / "wallet.ledger";
    foundation::Settings::shared().set("wallet_ledger", ledger.string());
    services.module<operatorstub::OrderService>().setWalletLedger(ledger);
    kits::SimulatedWallet::shared().setNotices(true);
    auto page = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(page);
    auto serial = pay(*page, "12.5", kits::Outcome::Success, "支付宝支付");
    EXPECT_EQ(toastText(), "缴费成功");
    EXPECT_TRUE(harness.runUntil([] { return kits::SimulatedWallet::shared().pendingNotices() == 0; }, 10s))
        << "the operator took the notice";
    auto payments = charges().payments();
    ASSERT_FALSE(payments.empty());
    EXPECT_EQ(payments.back().paySerNo, serial);
    EXPECT_EQ(payments.back().state, ChargeRecordService::kConfirmed);

    homeStack()->popToViewController(page.get(), false);
    settle();
    page->navBarRightItemClick();
    settle();
    EXPECT_TRUE(harness.findByText("￥12.50"));
    EXPECT_FALSE(harness.findByText("未确认")) << "no record is left unconfirmed";
    harness.snapshot("journey-bill-confirmed-by-the-wallets-notice");
    foundation::Settings::shared().set("wallet_ledger", "");
}

// An amount is refused for what is wrong with it: too small, or too large to be kept to the cent.
TEST_F(PropertyBillJourney, AnAmountIsRefusedForItsOwnReason)
{
    auto bill = openPayBillPage();
    ASSERT_TRUE(bill);
    auto before = charges().payments().size();
    struct Case {
        std::string amount, toast;
    };
    for (auto& c : { Case { "9999999999999.995", "缴费金额过大，最多为9999999999999.99元" },
             Case { "99999999999999", "缴费金额过大，最多为9999999999999.99元" },
             Case { "0.09", "最低缴费金额为0.1元" }, Case { "abc", "最低缴费金额为0.1元" } }) {
        SCOPED_TRACE(c.amount);
        enter(bill->payValue(), c.amount, "确认缴费");
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(homeStack()->topViewController(), bill) << "nothing is sent";
        EXPECT_EQ(charges().payments().size(), before);
    }
}

// The largest amount the pay page lets through is one the operator keeps: the pay page opens for it.
TEST_F(PropertyBillJourney, TheLargestAmountThePayPageTakesIsRegistered)
{
    auto bill = openPayBillPage();
    ASSERT_TRUE(bill);
    auto before = charges().payments().size();
    enter(bill->payValue(), "9999999999999.99", "确认缴费");
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController());
    ASSERT_TRUE(pay) << "the record was kept and the pay page opened";
    EXPECT_EQ(pay->amountCents(), 999999999999999);
    auto payments = charges().payments();
    ASSERT_EQ(payments.size(), before + 1);
    EXPECT_EQ(payments.back().payMentAmount, "9999999999999.99");
}

// A prepayment is registered as a payment record, so it takes the record's least amount; an amount too large to
// be kept to the cent is refused as the pay page refuses it, instead of reaching the pay page as nothing.
TEST_F(PropertyBillJourney, APrepaymentTooLargeIsRefusedWithItsReason)
{
    // The bill page offers it for the charge system's houses, when the resident has no default house.
    auto prepay = std::make_shared<PrepayBillViewController>();
    prepay->setBuildingId("B7-3-1202");
    homeStack()->pushViewController(prepay, false);
    settle();
    struct Case {
        std::string amount, toast;
        std::optional<int64_t> paidCents; // the pay page's amount, when it opens
    };
    for (auto& c : { Case { "99999999999999", BillAmount::tooLargeText, std::nullopt },
             Case { "9999999999999.995", BillAmount::tooLargeText, std::nullopt },
             Case { "9999999999999.99", "", 999999999999999 }, Case { "0", "最低缴费金额为0.1元", std::nullopt } }) {
        SCOPED_TRACE(c.amount);
        homeStack()->popToViewController(prepay.get(), false);
        AppToast::shareInstance()->removeFromSuperview();
        enter(prepay->prepayValue(), c.amount, "确认预交");
        EXPECT_EQ(toastText(), c.toast);
        auto pay = std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController());
        ASSERT_EQ(pay != nullptr, c.paidCents.has_value());
        if (pay)
            EXPECT_EQ(pay->amountCents(), *c.paidCents);
        else
            EXPECT_EQ(homeStack()->topViewController(), prepay);
    }
    harness.snapshot("journey-prepay");
}

// The usual resident has a default house: 预交 opens the prepay page for that house, and the prepayment is
// registered against it before the pay page takes the money under the record's serial.
TEST_F(PropertyBillJourney, APrepaymentOfTheDefaultHouseIsRegisteredAgainstItAndPaid)
{
    auto bills = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(bills && bills->roadData());
    auto house = bills->roadData()->buildingId();
    ASSERT_FALSE(house.empty());
    auto before = charges().payments().size();
    ASSERT_TRUE(harness.tapText("预交"));
    settle();
    auto prepay = std::dynamic_pointer_cast<PrepayBillViewController>(homeStack()->topViewController());
    ASSERT_TRUE(prepay) << "预交 opens the prepay page for the chosen house";
    EXPECT_EQ(prepay->buildingId(), house);
    enter(prepay->prepayValue(), "50", "确认预交");
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController());
    ASSERT_TRUE(pay) << "the record was kept and the pay page opened";
    EXPECT_EQ(pay->amountCents(), 5000);
    auto payments = charges().payments();
    ASSERT_EQ(payments.size(), before + 1);
    EXPECT_EQ(payments.back().buildingId, house);
    EXPECT_EQ(payments.back().payMentAmount, "50.00");
    EXPECT_EQ(pay->orderId(), payments.back().paySerNo) << "the money is paid under the record's serial";
    harness.snapshot("journey-prepay-default-house");
}

// The bill page comes back from a payment with its summary as the operator now has it, not only its lines: in
// turn, a prepayment raises the balance, a payment of more than a month's bill pays that month and keeps the rest
// in the balance, and a payment of what is left owes nothing.
TEST_F(PropertyBillJourney, TheSummaryShowsWhatWasPaidWhenThePageComesBack)
{
    struct Case {
        const char* name;
        bool prepay;
        std::string amount, prepaid, unpaid;
    };
    // The operator reads the wallet's ledger, so a payment's record is confirmed when the page tells it.
    journeytest::useStandInAlipay();
    auto ledger = home.path() / "wallet.ledger";
    foundation::Settings::shared().set("wallet_ledger", ledger.string());
    services.module<operatorstub::OrderService>().setWalletLedger(ledger);
    auto page = openBillsOfTheDefaultHouse();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->prepayMoneyLabel()->text(), "￥50.00");
    EXPECT_EQ(page->unpayMoneyLabel()->text(), "￥537.00");
    for (auto& c : { Case { "a prepayment", true, "20", "￥70.00", "￥537.00" },
             Case { "one month paid, the rest kept", false, "300.0", "￥101.50", "￥268.50" },
             Case { "the last month paid", false, "268.5", "￥101.50", "￥0.00" } }) {
        SCOPED_TRACE(c.name);
        kits::SimulatedWallet::shared().setOutcome(kits::Outcome::Success);
        AppToast::shareInstance()->removeFromSuperview();
        if (c.prepay) {
            ASSERT_TRUE(harness.tapText("预交"));
            settle();
            auto prepay = std::dynamic_pointer_cast<PrepayBillViewController>(homeStack()->topViewController());
            ASSERT_TRUE(prepay);
            enter(prepay->prepayValue(), c.amount, "确认预交");
            ASSERT_TRUE(std::dynamic_pointer_cast<PayMethodViewController>(homeStack()->topViewController()));
            EXPECT_TRUE(harness.tapText("支付宝支付"));
            EXPECT_TRUE(harness.runUntil([] { return !toastText().empty(); }, 10s));
            settle();
        } else {
            pay(*page, c.amount, kits::Outcome::Success, "支付宝支付");
        }
        EXPECT_EQ(toastText(), "缴费成功");
        homeStack()->popToViewController(page.get(), false);
        settle();
        EXPECT_EQ(page->prepayMoneyLabel()->text(), c.prepaid);
        EXPECT_EQ(page->unpayMoneyLabel()->text(), c.unpaid);
    }
    foundation::Settings::shared().set("wallet_ledger", "");
}

// The web payment page whose first load failed stays where it is when another page covers it: only the native
// page that replaces an intercepted address takes its place.
TEST_F(PropertyBillJourney, AFailedPaymentIndexStaysUnderAPageOpenedOverIt)
{
    server.handle(operatorstub::OperatorWebPagesService::kIndexPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { .status = 500, .contentType = "text/plain", .body = "Internal Server Error" };
    });
    auto payment = std::make_shared<PropertyBillWebViewController>();
    homeStack()->pushViewController(payment, false);
    settle();
    ASSERT_EQ(homeStack()->topViewController(), payment);
    ASSERT_FALSE(payment->isHasContent());

    auto over = Screens::make(Screens::shared().propertyBill, "PropertyBillViewController");
    ASSERT_TRUE(over);
    homeStack()->pushViewController(over, false);
    settle();
    auto& kept = homeStack()->viewControllers();
    EXPECT_NE(std::find(kept.begin(), kept.end(), payment), kept.end()) << "the covered payment page is kept";
    homeStack()->popViewController(false);
    settle();
    EXPECT_EQ(homeStack()->topViewController(), payment) << "back returns to the payment page";
}

}
