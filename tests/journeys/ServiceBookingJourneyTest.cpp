/*
 * Books home services through the detail page and booking form on the home tab, with payment
 * through the simulated wallet. The tests cover a service with a coupon and photos that is paid
 * online, a default contact whose reply failed, a service paid afterwards, and bookings whose
 * answer is lost. When the answer is lost, the form keeps the submission and sends the same
 * parameters again under the same Idempotency-Key header. The booking module answers that retry
 * with the booking it already made. The tests count bookings on the module and requests on the
 * server to show one booking per submission, and book() is how each test reaches a form.
 */
#include "app/AppToast.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "mall/services/DetailServiceViewController.h"
#include "mall/services/ServiceOrderViewController.h"
#include "orders/PersonalCenterMyOrderViewController.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "server/OrderService.h"
#include "server/RepairService.h"
#include "server/ServiceBookingService.h"
#include "server/SuggestionService.h"
#include "tests/checkout/TestKeys.h"
#include "tests/journeys/WalletJourney.h"
#include "tests/support/HeldPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

namespace {

using namespace std::chrono_literals;
using operatorstub::ServiceBookingService;
using paytest::TestKeyPair;

// Path of the payment request that the wallet flow sends; a service paid afterwards never reaches
// it.
constexpr const char* kPayPath = "kvtapp/rest/goodsModuleInfo/payOrder";

// A 4 by 4 image (16 pixels) of a single shade; two shades give the form two distinct photos to
// upload.
ui::Image photo(uint32_t shade) { return ui::Image::fromPixels(4, 4, std::vector<uint32_t>(16, shade)); }

// The demo resident books home services from their detail pages in the home tab; Alipay pays through the
// simulated wallet, whose ledger the operator reads.
class ServiceBookingJourney : public journeytest::WalletJourney {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only ends that function, so this check stops the app
        // from launching.
        WalletJourney::SetUp();
        if (HasFatalFailure())
            return;
        launch();
        // The home tab's navigation controller; detail pages are pushed onto it.
        stack = openTab(0);
        ASSERT_TRUE(stack);
    }

    void TearDown() override
    {
        stack.reset();
        WalletJourney::TearDown();
    }

    // Null when the top of the home stack is not a T; it does not wait.
    template<class T>
    std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(stack->topViewController());
    }

    // The booking form, opened from the service's detail page.
    std::shared_ptr<ServiceOrderViewController> book(const std::string& serviceId)
    {
        // Pushes a fresh detail page for the service id and taps 立即预约 on it. The tap is an EXPECT,
        // so a miss still returns, and the result is null unless the booking form is on top;
        // callers assert on it.
        auto detail = std::make_shared<DetailServiceViewController>();
        detail->setServiceId(serviceId);
        stack->pushViewController(detail, false);
        settle();
        EXPECT_TRUE(harness.tapText("立即预约"));
        settle();
        return top<ServiceOrderViewController>();
    }

    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(ServiceBookingJourney, ABookedServiceWithACouponAndTwoPhotosIsPaidWithAlipay)
{
    auto form = book("70");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->contactNameLabel()->text(), "李雷");
    // The appoint choice and the picker switch show the date picker, and 确定 takes its current
    // value. Only the text's length (16) is checked here; the text is kept to compare with what
    // the booking sends.
    ASSERT_TRUE(harness.tap(form->dateAppoint()));
    ASSERT_TRUE(harness.tap(form->datePickSwitchBtn()));
    ASSERT_FALSE(form->datePickView()->isHidden());
    ASSERT_TRUE(harness.tapText("确定"));
    auto time = form->dateLabel()->text();
    EXPECT_EQ(time.size(), 16u) << time;

    ASSERT_TRUE(harness.tap(form->couponButton()));
    settle();
    auto picker = top<CouponSelectViewController>();
    ASSERT_TRUE(picker);
    // The coupon picker opens for the service's id, 70.
    EXPECT_EQ(picker->goodsId(), "70");
    auto& list = picker->couponDataArray();
    // Selects the CP105 entry by index wherever it sits in the list; if it is absent nothing is
    // selected, and the price checks below fail.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->cpId() == "CP105")
            picker->selectCouponAtIndex(i);
    }
    picker->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_EQ(top<ServiceOrderViewController>(), form);
    // Service 70 costs ￥25.50 and CP105 takes ￥5.00 off, leaving ￥20.50.
    EXPECT_EQ(form->couponLabel()->text(), "-￥5.00");
    EXPECT_EQ(form->totalPrice()->text(), "￥20.50");
    form->setPhotos({ photo(0xff3050a0u), photo(0xffa05030u) });
    harness.snapshot("service-booking-form");

    // Committing books the service, files the two photos under the booking's order id and opens
    // the pay page.
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto bookings = services.module<ServiceBookingService>().bookings();
    ASSERT_EQ(bookings.size(), 1u);
    // Copies the booking's parameters into a map to read them by name; operator[] yields an empty
    // string for a name that was not sent.
    std::map<std::string, std::string> sent(bookings[0].params.begin(), bookings[0].params.end());
    EXPECT_EQ(sent["gmId"], "70");
    EXPECT_EQ(sent["reserveTime"], time);
    EXPECT_EQ(sent["couponsId"], "CP105");
    EXPECT_EQ(sent["totalMoney"], "20.50");
    EXPECT_EQ(form->orderId(), bookings[0].orderId);
    EXPECT_EQ(services.module<operatorstub::SuggestionService>().filesOf(form->orderId()).size(), 2u);

    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay);
    // 2050 cents is the ￥20.50 left after the coupon. The pay page carries the form's orderNo,
    // while the payment request below names orderId, a different accessor.
    EXPECT_EQ(pay->amountCents(), 2050);
    EXPECT_EQ(pay->orderId(), form->orderNo());
    ASSERT_TRUE(harness.tapText("支付宝支付"));
    // Paying through the simulated wallet ends on the my-orders page; the wait allows up to ten
    // seconds.
    ASSERT_TRUE(harness.runUntil([&] { return top<PersonalCenterMyOrderViewController>() != nullptr; }, 10s));
    settle();
    EXPECT_EQ(top<PersonalCenterMyOrderViewController>()->orderType(), 1);
    auto paid = server.lastRequestTo(kPayPath);
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->param("orderId"), form->orderId());
    // The operator's order record for the booking has ifPay set to 1 once the wallet has paid.
    EXPECT_EQ(services.module<operatorstub::OrderService>().order(form->orderId())->fields.at("ifPay"), "1");
}

// The default contact's reply did not come (no document, a 500): the form says that the contact did not load and
// why, never "请选择联系人 / 请选择联系地址" as though the resident had none; nothing is booked without a contact,
// and a contact chosen from the address book takes the failure's place.
TEST_F(ServiceBookingJourney, AContactThatDidNotComeIsSaidNotAsNoneChosen)
{
    // Two failed replies for the default contact: a 200 whose body is plain text and not the
    // expected document, and a 500. Each round replaces the handler for that path.
    const operatorstub::Reply replies[] = { { 200, "text/plain;charset=UTF-8", "Service temporarily unavailable" },
        { 500, "text/plain", "Internal Server Error" } };
    for (auto& reply : replies) {
        SCOPED_TRACE(reply.body);
        server.handle(operatorstub::RepairService::kDefaultLocationPath,
            [reply](const operatorstub::RecordedRequest&) { return reply; });
        // Removing the shared toast first makes toastText() read only what this round shows.
        AppToast::shareInstance()->removeFromSuperview();
        auto form = book("70");
        ASSERT_TRUE(form);
        ASSERT_TRUE(server.lastRequestTo(operatorstub::RepairService::kDefaultLocationPath));
        EXPECT_EQ(toastText(), kServiceFailureText);
        // The search is limited to the form's own view: neither the no-name text nor the
        // no-address text may appear there.
        EXPECT_FALSE(harness.findByText(ServiceOrderViewController::kNoName, { .root = form->view().get() }));
        EXPECT_FALSE(harness.findByText(ServiceOrderViewController::kNoAddress, { .root = form->view().get() }));
        EXPECT_EQ(form->contactNameLabel()->text(), ServiceOrderViewController::kContactNotLoaded);
        EXPECT_EQ(form->contactAddrLabel()->text(), kServiceFailureText);
        harness.snapshot("service-booking-contact-not-loaded");

        // Submitting asks for a contact; nothing is booked.
        ASSERT_TRUE(harness.tap(form->dateAppoint()));
        ASSERT_TRUE(harness.tap(form->datePickSwitchBtn()));
        ASSERT_TRUE(harness.tapText("确定"));
        AppToast::shareInstance()->removeFromSuperview();
        form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(toastText(), "请选择联系人");
        EXPECT_TRUE(services.module<ServiceBookingService>().bookings().empty());

        // A contact chosen from the address book takes the failure's place; one without a name is asked for.
        form->takeContact(RoadData(Record { { "address", "阳光花园3幢1单元101" }, { "contactTel", "13800138000" } }));
        EXPECT_EQ(form->contactAddrLabel()->text(), "阳光花园3幢1单元101");
        EXPECT_EQ(form->contactNameLabel()->text(), ServiceOrderViewController::kNoName);
        form->takeContact(RoadData(Record {
            { "address", "阳光花园3幢1单元101" }, { "contactName", "李雷" }, { "contactTel", "13800138000" } }));
        EXPECT_EQ(form->contactNameLabel()->text(), "李雷");
        // Back to the root so the next round opens a fresh detail page and form.
        stack->popToRootViewController(false);
        settle();
    }
}

TEST_F(ServiceBookingJourney, AServicePaidAfterwardsEndsOnTheBookingReport)
{
    auto form = book("71");
    ASSERT_TRUE(form);
    // Service 71's form hides its price view, and its commit sends no payment request.
    EXPECT_TRUE(form->servicePriceView()->isHidden());
    ASSERT_TRUE(harness.tap(form->dateImm()));
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto result = top<CommitResultViewController>();
    ASSERT_TRUE(result);
    // The result page opens with eFromViewID 1 and the order-placed title and text.
    EXPECT_EQ(result->eFromViewID(), 1);
    EXPECT_EQ(result->resultTitle(), "下单成功");
    EXPECT_EQ(result->resultDesc(), "您已成功提交订单");
    EXPECT_TRUE(server.requestsTo(kPayPath).empty());
    auto bookings = services.module<ServiceBookingService>().bookings();
    ASSERT_EQ(bookings.size(), 1u);
    std::map<std::string, std::string> sent(bookings[0].params.begin(), bookings[0].params.end());
    // The immediate time choice (dateImm) is sent as 半小时内 and not as a date.
    EXPECT_EQ(sent["reserveTime"], "半小时内");
}

}

// The operator makes the booking and its answer is lost on the way: the form says so and keeps the booking under
// its key. A tap again sends the same booking under the same key, which the operator answers with the booking it
// made: one booking on the operator's side, and the form goes on to pay it.
TEST_F(ServiceBookingJourney, ATapAgainAfterALostAnswerIsTheBookingMade)
{
    auto& bookings = services.module<ServiceBookingService>();
    auto form = book("70");
    ASSERT_TRUE(form);
    ASSERT_TRUE(harness.tap(form->dateImm()));
    // With the immediate time and no coupon, service 70 totals ￥25.50.
    EXPECT_EQ(form->totalPrice()->text(), "￥25.50");

    // The operator really makes the booking, but its answer is replaced by a 502 with an empty
    // body, so the app sees a failure for a booking that exists.
    server.handle(ServiceBookingService::kSubmitPath, [&bookings](const operatorstub::RecordedRequest& request) {
        auto reply = bookings.uploadServiceOrders(request);
        reply.status = 502;
        reply.body.clear();
        return reply;
    });
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_FALSE(toastText().empty()) << "the failure is said";
    EXPECT_EQ(top<ServiceOrderViewController>(), form);
    // The form is no longer submitting, so a second tap can go through.
    EXPECT_FALSE(form->isSubmitting());
    ASSERT_EQ(bookings.bookings().size(), 1u) << "the operator made the booking";
    auto first = server.requestsTo(ServiceBookingService::kSubmitPath);
    ASSERT_EQ(first.size(), 1u);
    // The header the booking was sent with; the retry must carry the same value.
    auto key = first.front().header("Idempotency-Key");
    ASSERT_TRUE(key && !key->empty()) << "the booking names its key";

    // Restores the plain handler so the retry is answered.
    server.handle(ServiceBookingService::kSubmitPath,
        [&bookings](const operatorstub::RecordedRequest& request) { return bookings.uploadServiceOrders(request); });
    // Cleared so the retry is the only submit request counted below.
    server.clearRequests();
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto again = server.requestsTo(ServiceBookingService::kSubmitPath);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().params, first.front().params) << "the same booking";
    EXPECT_EQ(again.front().header("Idempotency-Key"), key) << "under the same key";
    // The module still holds a single booking, and it answers the retry with the booking it made
    // under that key.
    ASSERT_EQ(bookings.bookings().size(), 1u) << "one booking";
    EXPECT_EQ(form->orderId(), bookings.bookings()[0].orderId);
    auto pay = top<PayMethodViewController>();
    ASSERT_TRUE(pay) << "the form goes on to pay the booking made";
    EXPECT_EQ(pay->orderId(), bookings.bookings()[0].orderNo);
    // 2550 cents is ￥25.50, with no coupon taken off.
    EXPECT_EQ(pay->amountCents(), 2550);
    EXPECT_FALSE(form->keptSubmission().isKept()) << "answered, the booking is kept no more";
    harness.snapshot("service-booking-tap-again");
}

// The answer to a booking is lost, whether it fails on its way or comes after the app gave up on it: the form shows
// the booking kept (contact, time, coupon, remark), says that it is being confirmed, and takes no change, there and
// on the form opened again for the service, whatever that form would show by itself. What goes again is what the
// form showed, under the same key, and once the operator has answered the form is the resident's again.
TEST_F(ServiceBookingJourney, AKeptBookingIsWhatTheFormShowsUntilItIsAnswered)
{
    // The two ways the answer is lost, each with the coupon taken and the line the form is
    // expected to show.
    enum class Loss { FailsOnItsWay, ComesAfterTheAppGaveUp };
    struct Case {
        Loss loss;
        const char* coupon;
        const char* shown;
    };
    // The second case takes no coupon, so its line shows -￥0.00 and the full ￥25.50.
    const Case cases[] = {
        { Loss::FailsOnItsWay, "CP105",
            "韩梅梅 13900139000 阳光花园3幢1单元101 | 半小时内 | -￥5.00 ￥20.50 | 请带梯子" },
        { Loss::ComesAfterTheAppGaveUp, "",
            "韩梅梅 13900139000 阳光花园3幢1单元101 | 半小时内 | -￥0.00 ￥25.50 | 请带梯子" },
    };
    auto& bookings = services.module<ServiceBookingService>();
    // What a form shows of its booking, and whether it says it waits for the operator.
    auto shows = [this](ServiceOrderViewController& form) {
        auto note = harness.findByText(KeptSubmission::kConfirmingText, { .root = form.view().get() });
        return form.contactNameLabel()->text() + " " + form.contactTelLabel()->text() + " "
            + form.contactAddrLabel()->text() + " | " + form.dateLabel()->text() + " | " + form.couponLabel()->text()
            + " " + form.totalPrice()->text() + " | " + form.remarks()->text()
            + (note ? " | " + harness.textOf(*note) : "");
    };
    // Every way a resident may try to change the form.
    auto tryToChange = [&](const std::shared_ptr<ServiceOrderViewController>& form) {
        // Tries the UI first: the time choices, the date picker, the contact and coupon buttons,
        // and typing into the remarks. The results of the taps are ignored because a kept form may
        // refuse them.
        harness.tap(form->dateAppoint());
        if (!form->datePickSwitchBtn()->isHidden() && harness.tap(form->datePickSwitchBtn()))
            harness.tapText("确定");
        harness.tap(form->contactButton());
        harness.tap(form->couponButton());
        if (harness.tap(form->remarks()) && form->remarks()->isEditing())
            harness.type("和锤子");
        settle();
        // Neither the address book nor the coupon picker may open over the form.
        EXPECT_EQ(top<ServiceOrderViewController>(), form) << "no address book, no coupon picker";
        // Then calls the form's own entry points directly, for a new contact, no coupons and the
        // appoint time, which must be refused too.
        form->takeContact(RoadData(Record {
            { "address", "阳光花园1幢1单元202" }, { "contactName", "李雷" }, { "contactTel", "13800138000" } }));
        form->takeCoupons({});
        form->clickAppoint();
    };

    for (auto& c : cases) {
        SCOPED_TRACE(c.loss == Loss::FailsOnItsWay ? "the answer fails on its way" : "the answer comes too late");
        // Installs the services on the server again at the start of each case; the bookings module
        // keeps its bookings across this, as the later counts against before show.
        services.install(server);
        stack->popToRootViewController(false);
        settle();
        auto form = book("70");
        ASSERT_TRUE(form);
        form->takeContact(RoadData(Record {
            { "address", "阳光花园3幢1单元101" }, { "contactName", "韩梅梅" }, { "contactTel", "13900139000" } }));
        ASSERT_TRUE(harness.tap(form->dateImm()));
        // An empty coupon id skips the coupon picker.
        if (*c.coupon) {
            ASSERT_TRUE(harness.tap(form->couponButton()));
            settle();
            auto picker = top<CouponSelectViewController>();
            ASSERT_TRUE(picker);
            auto& list = picker->couponDataArray();
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i]->cpId() == c.coupon)
                    picker->selectCouponAtIndex(i);
            }
            picker->confirmBtn()->sendActions(ui::ControlEvent::TouchUpInside);
            settle();
            ASSERT_EQ(top<ServiceOrderViewController>(), form);
        }
        ASSERT_TRUE(harness.tap(form->remarks()));
        ASSERT_TRUE(harness.type("请带梯子"));
        // Resigning the remarks field ends editing before the form is read.
        form->remarks()->resignFirstResponder();
        EXPECT_EQ(shows(*form), c.shown);
        // Bookings the module already holds from earlier cases; each case must add exactly one.
        auto before = bookings.bookings().size();

        std::shared_ptr<testsupport::HeldPath> held;
        // The answer fails on its way: the operator makes the booking, and its reply is turned
        // into an empty 502.
        if (c.loss == Loss::FailsOnItsWay) {
            server.handle(
                ServiceBookingService::kSubmitPath, [&bookings](const operatorstub::RecordedRequest& request) {
                    auto reply = bookings.uploadServiceOrders(request);
                    reply.status = 502;
                    reply.body.clear();
                    return reply;
                });
        } else {
            // The operator is held past the road's time-out and makes the booking once let go.
            held = std::make_shared<testsupport::HeldPath>(ServiceBookingService::kSubmitPath);
            server.setRequestObserver(
                [held](const operatorstub::RecordedRequest& request) { held->onRequest(request); });
            // The form gives up after 300 ms, long before the held answer is let go.
            form->setRequestTimeout(std::chrono::milliseconds(300));
        }
        server.clearRequests();
        ASSERT_TRUE(harness.tap(form->commitButton()));
        // Waits until the form stops submitting, whether because of the 502 or its own time-out.
        ASSERT_TRUE(harness.runUntil([&] { return !form->isSubmitting(); }, 10s));
        settle();
        if (held) {
            // The held request is let go only after the app has given up. The wait lets the
            // operator make the booking, and then the observer is removed so that later requests
            // pass.
            held->open();
            ASSERT_TRUE(harness.runUntil([&] { return bookings.bookings().size() == before + 1; }, 10s));
            server.setRequestObserver({});
        }
        ASSERT_EQ(bookings.bookings().size(), before + 1) << "the operator made the booking";
        EXPECT_EQ(top<ServiceOrderViewController>(), form);
        ASSERT_TRUE(form->keptSubmission().isKept());
        // The kept form shows what was sent, followed by the confirming note.
        EXPECT_EQ(shows(*form), c.shown + std::string(" | 上次提交正在确认中"));
        harness.snapshot("service-booking-kept");

        tryToChange(form);
        EXPECT_EQ(shows(*form), c.shown + std::string(" | 上次提交正在确认中")) << "the form takes no change";

        // The form opened again for the service shows the kept booking the same way, not the default contact and
        // an unchosen time.
        stack->popToRootViewController(false);
        settle();
        auto again = book("70");
        ASSERT_TRUE(again);
        // A new form object for the same service must show the kept booking and not its own
        // defaults.
        ASSERT_NE(again, form);
        EXPECT_EQ(shows(*again), c.shown + std::string(" | 上次提交正在确认中"));
        tryToChange(again);
        EXPECT_EQ(shows(*again), c.shown + std::string(" | 上次提交正在确认中")) << "the form takes no change";

        // Installing the services again lets the retry be answered normally, and removing the
        // toast keeps earlier messages out of the checks.
        services.install(server);
        AppToast::shareInstance()->removeFromSuperview();
        // The first submission, recorded before the clear below, is what the retry must repeat.
        auto first = server.requestsTo(ServiceBookingService::kSubmitPath);
        ASSERT_EQ(first.size(), 1u);
        server.clearRequests();
        ASSERT_TRUE(harness.tap(again->commitButton()));
        settle();
        auto sent = server.requestsTo(ServiceBookingService::kSubmitPath);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().params, first.front().params) << "what the form showed";
        EXPECT_EQ(sent.front().param("receiver"), "韩梅梅");
        // couponsId matches the case's coupon, which is the empty string when none was taken.
        EXPECT_EQ(sent.front().param("couponsId"), c.coupon);
        EXPECT_EQ(sent.front().header("Idempotency-Key"), first.front().header("Idempotency-Key"));
        ASSERT_EQ(bookings.bookings().size(), before + 1) << "one booking";
        auto pay = top<PayMethodViewController>();
        ASSERT_TRUE(pay);
        // The pay page opens for the order number of the booking the operator made.
        EXPECT_EQ(pay->orderId(), bookings.bookings().back().orderNo);

        // Answered, the form is the resident's again.
        EXPECT_FALSE(again->keptSubmission().isKept());
        EXPECT_EQ(shows(*again), c.shown);
        // Once the answer is in, the time choice and the remarks are open again, and clickAppoint
        // now resets the time label to kPickTime.
        EXPECT_TRUE(again->dateAppoint()->isEnabled());
        EXPECT_TRUE(again->remarks()->isEditable());
        again->clickAppoint();
        EXPECT_EQ(again->dateLabel()->text(), ServiceOrderViewController::kPickTime);
    }
}
