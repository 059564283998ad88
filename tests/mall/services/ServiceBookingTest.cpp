/*
 * Tests drive the service booking form end to end against the fixture's server, checking the
 * screens it shows, the requests it sends and the screen left on top. SetUp installs page
 * factories in the shared Screens registry. The form's coupon picker, result page and order list
 * then come back as probes that record what they were opened with, and the coupon factory keeps
 * the last picker in couponPicker for pickCoupons to answer. The order module reads the wallet
 * ledger file from the test's home to decide whether a payment went through. Each test calls open
 * or openFilled only after SetUp has filled in the service, then taps or calls the form's
 * handlers, and runs settle before checking requests or the top screen.
 */
#include "app/AppToast.h"
#include "mall/services/ServiceDetail.h"
#include "mall/services/ServiceOrderViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/CouponService.h"
#include "server/OrderService.h"
#include "server/ServiceBookingService.h"
#include "server/SuggestionService.h"
#include "tests/mall/services/HomeServicesFixture.h"

#include <atomic>
#include <fstream>

namespace {

using namespace homeservices;
using operatorstub::OrderService;
using operatorstub::ServiceBookingService;

// Server paths that tests count or answer: the booking itself, the payment registration, and the
// photo registration that follows an accepted booking.
constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadServiceOrders";
constexpr const char* kPayPath = "kvtapp/rest/goodsModuleInfo/payOrder";
constexpr const char* kFilesPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";

// The coupon picker as the checkout registers it, keeping what it was opened with.
class CouponProbe : public BaseViewController {
public:
    // Reports the picker's class name, as the registry factory does for the page it replaces.
    std::string className() const override { return "CouponSelectViewController"; }
    std::string goodsId;
    std::vector<std::string> selected;
    int64_t amountCents { 0 };
    // Set from the factory's callback; pickCoupons calls it to hand the chosen coupons back to the
    // form.
    std::function<void(const std::vector<Screens::PickedCoupon>&)> picked;
};

// The resident's order list as the orders register it.
class OrdersProbe : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterMyOrderViewController"; }
    // Stays -1 unless the factory sets the list type the form asked for; the tests expect 1 after
    // a booking completes.
    int orderType { -1 };
};

// Builds a coupon of type "1", which discounts the price; the buy-and-get case in the coupon test
// uses type "4" and takes nothing off.
Screens::PickedCoupon cash(const std::string& id, int64_t valueCents, int64_t discountCents)
{
    return { id, "1", valueCents, discountCents };
}

// Wraps a body in the XML string element that the operator's plain answers come in, so a handler
// can send any answer text.
operatorstub::Reply text(const std::string& body)
{
    operatorstub::Reply reply;
    reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><string>" + body + "</string>";
    return reply;
}

// A 2×2 image of a single colour; giving each photo its own shade lets a test tell the photos
// apart after a deletion.
ui::Image photo(uint32_t shade) { return ui::Image::fromPixels(2, 2, { shade, shade, shade, shade }); }

// The booking form of the demo's pay-first cleaning service (id 70, 25.50), with the pickers and pages of
// the layers above standing in, and the wallet's ledger in the test's home.
class ServiceBooking : public HomeServicesFixture {
protected:
    // Registers the factories before any form is opened, because the form looks them up when it
    // navigates.
    void SetUp() override
    {
        HomeServicesFixture::SetUp();
        auto& screens = Screens::shared();
        // Replaces the picker with a CouponProbe and keeps it in couponPicker; a later open
        // overwrites it, so selected shows what the most recent opening passed in.
        screens.couponSelect
            = [this](const std::string& goodsId, const std::vector<std::string>& selected, int64_t amountCents,
                  std::function<void(const std::vector<Screens::PickedCoupon>&)> picked) {
                  auto page = std::make_shared<CouponProbe>();
                  page->goodsId = goodsId;
                  page->selected = selected;
                  page->amountCents = amountCents;
                  page->picked = std::move(picked);
                  couponPicker = page;
                  return page;
              };
        screens.commitResult = [](int origin, const std::string& title, const std::string& desc) {
            auto page = std::make_shared<ResultProbe>();
            page->origin = origin;
            page->title = title;
            page->desc = desc;
            return page;
        };
        screens.myOrders = [](int orderType) {
            auto page = std::make_shared<OrdersProbe>();
            page->orderType = orderType;
            return page;
        };
        // Points the order module at a ledger file that starts empty, so a payment is refused
        // until a test appends the order number to it.
        services->module<OrderService>().setWalletLedger(ledger);
        // Price "25.50" is 2550 cents, the amount the picker expects. The pay-first kind makes the
        // form show the price and coupon rows.
        service.serviceId = "70";
        service.serviceName = "家庭保洁";
        service.servicePrice = "25.50";
        service.payService = "先付费";
    }

    // Restores the system clock in case a test fixed the time and stopped before undoing it.
    void TearDown() override
    {
        foundation::Clock::useSystemClock();
        HomeServicesFixture::TearDown();
    }

    // Creates a fresh form on each call and shows it. A loop that opens again after changing
    // service therefore gets a form built from the new detail.
    std::shared_ptr<ServiceOrderViewController> open()
    {
        form = std::make_shared<ServiceOrderViewController>();
        form->setServiceDetail(service);
        return show(form);
    }

    // The form filled to pass every check: booked for now, a contact picked.
    std::shared_ptr<ServiceOrderViewController> openFilled()
    {
        open();
        form->clickImm();
        // Supplies the contact fields a booking must carry; the submit test expects them to come
        // back as receiver, linkNumber and receiveAddress.
        form->takeContact(RoadData(
            Record { { "contactName", "韩梅梅" }, { "contactTel", "13900139000" }, { "address", "阳光花园5幢101" } }));
        return form;
    }

    // The resident holds these coupons of the property, each taking off its yuan: the operator prices a
    // booking with the coupons it names from its own records.
    void holdCoupons(const std::vector<std::pair<std::string, std::string>>& coupons)
    {
        // Each record is a state-"1" coupon of ticket type "5" whose preferentialPrice is the yuan
        // off. Without these records the operator cannot price a booking that names the coupon.
        std::vector<operatorstub::CouponService::Fields> records;
        for (auto& [id, yuan] : coupons)
            records.push_back(
                { { "cpId", id }, { "ticketstype", "5" }, { "preferentialPrice", yuan }, { "state", "1" } });
        services->module<operatorstub::CouponService>().setCoupons(records);
    }

    // Opens the picker through the form's button and answers it at once. ASSERT_TRUE only leaves
    // this helper, so callers go on even when no picker opened.
    void pickCoupons(const std::vector<Screens::PickedCoupon>& coupons)
    {
        form->selectCouponBtnClickHandler();
        settle();
        ASSERT_TRUE(couponPicker);
        couponPicker->picked(coupons);
        // Pops straight back to the form without animation so that the next check sees the form on
        // top.
        navigation->popToViewController(form.get(), false);
    }

    // Returns the text only while the shared toast is attached to a view. A removed toast reads as
    // empty, which is how the tests tell "no message" apart from an old one.
    std::string toast() const
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() && toast->textLabel() ? toast->textLabel()->text() : std::string();
    }
    // Detaches the shared toast so that a later check only sees a message raised after this point.
    void clearToast() { AppToast::shareInstance()->removeFromSuperview(); }

    std::vector<std::string> filesOf(const std::string& orderId)
    {
        // Asks the suggestion module which photos were registered against the given order id.
        return services->module<operatorstub::SuggestionService>().filesOf(orderId);
    }

    ServiceDetail service;
    std::shared_ptr<ServiceOrderViewController> form;
    std::shared_ptr<CouponProbe> couponPicker;
    // Lives in the test's home folder, so each test starts without a record of payment.
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

TEST_F(ServiceBooking, ShowsThePriceRowsOnlyForServicesPaidWhenBooked)
{
    struct Case {
        const char* payService;
        bool rows;
        double footHeight;
    };
    // Pay-first shows the price and coupon rows and gets a 471-point footer. Pay-later hides both
    // rows, and the footer shrinks to 336.
    const Case cases[] = { { "先付费", true, 471 }, { "后付费", false, 336 } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.payService);
        service.payService = c.payService;
        open();
        EXPECT_EQ(form->title(), "立即预约");
        EXPECT_EQ(form->servicePriceView()->isHidden(), !c.rows);
        EXPECT_EQ(form->couponView()->isHidden(), !c.rows);
        EXPECT_EQ(form->tableFoot()->frame().height(), c.footHeight);
        EXPECT_EQ(form->servicePriceLabel()->text(), "25.50");
        EXPECT_EQ(form->totalPrice()->text(), "￥25.50");
        EXPECT_EQ(form->couponLabel()->text(), "-￥0.00");
        EXPECT_TRUE(form->dateAppoint()->isSelected());
        EXPECT_EQ(form->dateLabel()->text(), "请选择");
        // Only checks that the name label is not showing the prompt, so it passes whatever default
        // contact the fixture provides.
        EXPECT_NE(form->contactNameLabel()->text(), "请选择联系人") << "the default contact is shown";
        EXPECT_TRUE(form->datePickView()->isHidden());
    }
}

TEST_F(ServiceBooking, TheWholeSubmitButtonTakesTaps)
{
    const char* kinds[] = { "先付费", "后付费" };
    for (auto* payService : kinds) {
        SCOPED_TRACE(payService);
        service.payService = payService;
        openFilled();
        auto button = form->commitButton();
        EXPECT_LE(button->frame().maxY(), form->tableFoot()->bounds().maxY()) << "the footer holds the button";
        // Moves the button's frame into window coordinates, because the window hit-tests points in
        // its own space.
        auto frame = button->convertRectToView(button->bounds(), nullptr);
        // Samples one point inside the top edge, the centre and one point inside the bottom edge,
        // so a footer that cuts the button short fails the test.
        for (double y : { frame.y() + 1, frame.midY(), frame.maxY() - 1 }) {
            SCOPED_TRACE(y);
            auto hit = window->hitTest(ui::Point { frame.midX(), y });
            // A hit on a subview of the button still counts, since the tap reaches the button
            // through it.
            EXPECT_TRUE(hit && (hit == button || hit->isDescendantOf(button.get())));
        }
        server.clearRequests();
        ASSERT_TRUE(harness.tap(button));
        settle();
        EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
    }
}

TEST_F(ServiceBooking, TheDescriptionTakesTapsAndATapElsewhereEndsTheTyping)
{
    openFilled();
    auto remarks = form->remarks();
    ASSERT_TRUE(harness.tap(remarks));
    ASSERT_TRUE(remarks->isFirstResponder());
    // The prompt text in the description view is cleared once it becomes first responder.
    EXPECT_EQ(remarks->text(), "") << "the prompt gives way";
    ASSERT_TRUE(harness.type("门锁坏了"));
    EXPECT_EQ(remarks->text(), "门锁坏了");

    // Tapping another control ends the editing; the second tap checks that the view can take focus
    // again and keeps what was typed.
    ASSERT_TRUE(harness.tap(form->dateLabel()));
    EXPECT_FALSE(remarks->isFirstResponder());
    ASSERT_TRUE(harness.tap(remarks));
    EXPECT_TRUE(remarks->isFirstResponder()) << "a second tap edits again";
    EXPECT_EQ(remarks->text(), "门锁坏了");
}

TEST_F(ServiceBooking, TheBookedTimeRunsFromHalfAnHourAheadToTheSixthDayAfter)
{
    struct Case {
        const char* now;
        const char* earliest;
        const char* latest;
    };
    // Each pair gives the fixed now, the earliest time the picker allows and the latest. At 22:00
    // the earliest is 22:30 the same day and the latest is the midnight seven days on. At 23:45
    // the half-hour step passes midnight, so both bounds move one day later.
    const Case cases[] = {
        { "2026-12-13 22:00:00", "2026-12-13 22:30:00", "2026-12-20 00:00:00" },
        { "2026-12-13 23:45:00", "2026-12-14 00:15:00", "2026-12-21 00:00:00" },
    };
    open();
    form->clickAppoint();
    EXPECT_EQ(form->dateLabel()->text(), "请选择时间");
    EXPECT_FALSE(form->datePickSwitchBtn()->isHidden());
    const char* pattern = "yyyy-MM-dd HH:mm:ss";
    for (auto& c : cases) {
        SCOPED_TRACE(c.now);
        // The clock is fixed only while clickSwitch sets the picker's bounds, then put back, which
        // shows the bounds are computed when the picker opens.
        foundation::Clock::setNow(*foundation::DateFormat::parse(c.now, pattern));
        form->clickSwitch();
        foundation::Clock::useSystemClock();
        EXPECT_FALSE(form->datePickView()->isHidden());
        EXPECT_EQ(foundation::DateFormat::format(*form->datePick()->minimumDate(), pattern), c.earliest);
        EXPECT_EQ(foundation::DateFormat::format(*form->datePick()->maximumDate(), pattern), c.latest);
        form->clickDatePickOk();
        // Confirming without scrolling keeps the earliest time, and the label shows it to the
        // minute: the first 16 characters drop the seconds.
        EXPECT_EQ(form->dateLabel()->text(), std::string(c.earliest).substr(0, 16));
        EXPECT_TRUE(form->datePickView()->isHidden());
    }
    form->clickImm();
    EXPECT_EQ(form->dateLabel()->text(), "半小时内");
    EXPECT_TRUE(form->datePickSwitchBtn()->isHidden());
    // Booking for now sets appointment type 1 on the detail that is sent.
    EXPECT_EQ(form->serviceDetail().appointmentType, 1);
}

TEST_F(ServiceBooking, CouponsNeverTakeMoreThanThePrice)
{
    struct Case {
        const char* name;
        std::vector<Screens::PickedCoupon> coupons;
        const char* discount;
        const char* total;
        const char* ids;
    };
    // Discounts add up and stop at the price. 5.00 + 8.00 takes 13.00 off 25.50, leaving 12.50.
    // Two 20.00 coupons are capped at 25.50, leaving 0.00. The chosen ids are joined by commas.
    const Case cases[] = {
        { "one cash coupon", { cash("a", 1000, 1000) }, "-￥10.00", "￥15.50", "a" },
        { "one buy-and-get coupon", { { "g", "4", 500, 500 } }, "-￥0.00", "￥25.50", "g" },
        { "several, summed", { cash("a", 500, 500), cash("b", 800, 800) }, "-￥13.00", "￥12.50", "a,b" },
        { "several above the price", { cash("a", 2000, 2000), cash("b", 2000, 2000) }, "-￥25.50", "￥0.00", "a,b" },
        { "none", {}, "-￥0.00", "￥25.50", "" },
    };
    open();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each pick because the form raises the same toast after every pick,
        // including an empty one.
        clearToast();
        pickCoupons(c.coupons);
        EXPECT_EQ(couponPicker->goodsId, "70");
        EXPECT_EQ(couponPicker->amountCents, 2550);
        EXPECT_EQ(form->couponLabel()->text(), c.discount);
        EXPECT_EQ(form->totalPrice()->text(), c.total);
        EXPECT_EQ(form->couponIds(), c.ids);
        EXPECT_EQ(toast(), "多余金额不退换");
    }
    // Two coupons are chosen and the picker is reopened, so that the selected list of the latest
    // picker shows the ids the form passes back in.
    pickCoupons({ cash("a", 100, 100), cash("b", 100, 100) });
    form->selectCouponBtnClickHandler();
    EXPECT_EQ(couponPicker->selected, (std::vector<std::string> { "a", "b" })) << "the chosen ones start ticked";
}

TEST_F(ServiceBooking, ChecksTheFormBeforeSendingAnything)
{
    struct Case {
        const char* name;
        std::function<void(ServiceOrderViewController&)> change;
        const char* toast;
    };
    // Each change breaks one check on a filled form. The toast must name that check, and no
    // booking may be sent. A missing name, address or phone all give the same contact toast.
    const Case cases[] = {
        { "a remark of 201 characters", [](auto& f) { f.remarks()->setText(std::string(201, 'a')); },
            "详情描述不能超过200字" },
        { "no time chosen",
            [](auto& f) {
                f.clickAppoint();
                // Booked for a time, but the label reset to its first prompt: the form must treat
                // this as no time chosen.
                f.dateLabel()->setText("请选择");
            },
            "请选择预约时间" },
        { "booked without a time", [](auto& f) { f.clickAppoint(); }, "请选择预约时间" },
        { "the name prompt", [](auto& f) { f.contactNameLabel()->setText("请选择联系人"); }, "请选择联系人" },
        { "the address prompt", [](auto& f) { f.contactAddrLabel()->setText("请选择联系地址"); }, "请选择联系人" },
        { "no phone", [](auto& f) { f.contactTelLabel()->setText(""); }, "请选择联系人" },
        { "no service id",
            [](auto& f) {
                auto detail = f.serviceDetail();
                detail.serviceId = "";
                f.setServiceDetail(detail);
            },
            "服务信息不正，请联系商家或物业" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        openFilled();
        c.change(*form);
        clearToast();
        server.clearRequests();
        form->clickCommit();
        settle();
        EXPECT_EQ(toast(), c.toast);
        EXPECT_TRUE(server.requestsTo(kSubmitPath).empty());
    }
    // 200 characters is the longest description that still goes out.
    openFilled();
    form->remarks()->setText(std::string(200, 'a'));
    form->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "200 characters pass";
}

TEST_F(ServiceBooking, BooksSendsThePhotosToTheOrderThenPays)
{
    openFilled();
    // Two photos are added so that, once the booking is accepted, two file registrations should
    // follow against its order id.
    form->setPhotos({ photo(0xff0000ffu), photo(0xff00ff00u) });
    // The operator must hold c1 so it can price the booking with it; the form's 10.00 off then
    // matches the operator's total.
    holdCoupons({ { "c1", "10" } });
    pickCoupons({ cash("c1", 1000, 1000) });
    form->clickCommit();
    settle();

    auto sent = server.lastRequestTo(kSubmitPath);
    ASSERT_TRUE(sent);
    std::vector<std::string> keys;
    for (auto& [key, value] : sent->params)
        keys.push_back(key);
    // The order of the keys is part of what is checked, not only their values.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "gmId", "price", "totalMoney", "projectId", "projectName", "reserveTime", "userId",
            "receiver", "linkNumber", "receiveAddress", "couponsId", "remark" }));
    EXPECT_EQ(sent->param("gmId"), "70");
    EXPECT_EQ(sent->param("price"), "25.50");
    // 25.50 minus the 10.00 coupon.
    EXPECT_EQ(sent->param("totalMoney"), "15.50");
    EXPECT_EQ(sent->param("reserveTime"), "半小时内");
    EXPECT_EQ(sent->param("couponsId"), "c1");
    // The description was never typed into, so its prompt is sent as an empty remark.
    EXPECT_EQ(sent->param("remark"), "") << "the prompt is no remark";
    EXPECT_EQ(sent->param("receiver"), "韩梅梅");
    EXPECT_EQ(sent->param("linkNumber"), "13900139000");
    EXPECT_EQ(sent->param("receiveAddress"), "阳光花园5幢101");

    ASSERT_FALSE(form->orderId().empty());
    EXPECT_EQ(filesOf(form->orderId()).size(), 2u);
    auto pay = std::dynamic_pointer_cast<PayProbe>(top());
    ASSERT_TRUE(pay);
    // The pay page takes the order number, which differs from the order id that the photos were
    // registered against.
    EXPECT_EQ(pay->orderId, form->orderNo());
    EXPECT_DOUBLE_EQ(pay->amount, 15.5);
    EXPECT_FALSE(pay->daojiaNo);

    // The wallet has not paid: the operator refuses and the resident stays.
    clearToast();
    // The ledger has no entry for this order yet, so the operator refuses to confirm the payment
    // and the pay page stays on top.
    pay->delegate.lock()->paymentOkTodo();
    settle();
    EXPECT_EQ(toast(), "提交订单失败");
    EXPECT_EQ(top(), pay);
    // Appending an entry with the order number lets the next confirmation succeed. The form then
    // opens the order list with type 1, and the order is marked paid.
    std::ofstream(ledger, std::ios::app) << "alipay " << form->orderNo() << "\n";
    pay->delegate.lock()->paymentOkTodo();
    settle();
    auto orders = std::dynamic_pointer_cast<OrdersProbe>(top());
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->orderType, 1);
    EXPECT_EQ(services->module<OrderService>().order(form->orderId())->fields.at("ifPay"), "1");
}

TEST_F(ServiceBooking, ANothingToPayBookingIsRegisteredAtOnceAndAPayLaterOneReportsTheBooking)
{
    openFilled();
    // Two 20-yuan coupons take the 25.50 down to nothing, so the form registers the payment itself
    // instead of showing a pay page.
    holdCoupons({ { "a", "20" }, { "b", "20" } });
    pickCoupons({ cash("a", 2000, 2000), cash("b", 2000, 2000) });
    form->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kPayPath).size(), 1u) << "no pay page";
    ASSERT_TRUE(std::dynamic_pointer_cast<OrdersProbe>(top()));

    server.clearRequests();
    // A pay-later service priced 0 should land on the result page with origin 1 and send no
    // payment at all.
    service.serviceId = "71";
    service.servicePrice = "0";
    service.payService = "后付费";
    openFilled();
    form->clickCommit();
    settle();
    auto result = std::dynamic_pointer_cast<ResultProbe>(top());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->origin, 1);
    EXPECT_EQ(result->title, "下单成功");
    EXPECT_EQ(result->desc, "您已成功提交订单");
    EXPECT_TRUE(server.requestsTo(kPayPath).empty());
}

TEST_F(ServiceBooking, AnAnswerNamingNoOrderStartsNoPhotoOrPayment)
{
    // None of these answers is taken as naming an order, including an empty string, strings with
    // an empty side of '#' and strings with more than one '#'.
    const char* answers[] = { "error", "B7", "#20261213", "B7#", "", "B7#1#2" };
    for (auto* answer : answers) {
        SCOPED_TRACE(answer);
        // The handler stays installed for the rest of the test, and each pass opens a new form, so
        // each pass sees only its own answer.
        server.handle(kSubmitPath, [answer](const operatorstub::RecordedRequest&) { return text(answer); });
        openFilled();
        form->setPhotos({ photo(0xff0000ffu) });
        server.clearRequests();
        clearToast();
        form->clickCommit();
        settle();
        EXPECT_EQ(toast(), "订单提交失败");
        EXPECT_TRUE(server.requestsTo(kFilesPath).empty());
        EXPECT_TRUE(server.requestsTo(kPayPath).empty());
        EXPECT_EQ(top(), form);
        // The form must leave its submitting state after a refusal, or a later tap would be
        // ignored.
        EXPECT_FALSE(form->isSubmitting());
    }
}

TEST_F(ServiceBooking, ANewTapAfterAPhotoFailureResumesThatOrder)
{
    // The second registration is refused once.
    std::atomic<int> calls { 0 };
    // Counts every photo registration. The second one gets "0" and the others are passed to the
    // suggestion module, so the photo chain stops after the first photo.
    server.handle(kFilesPath, [this, &calls](const operatorstub::RecordedRequest& request) {
        if (++calls == 2)
            return text("0");
        return services->module<operatorstub::SuggestionService>().uploadCrmFiles(server, request);
    });
    openFilled();
    form->setPhotos({ photo(0xff0000ffu), photo(0xff00ff00u), photo(0xffff0000u) });
    AppToast::shareInstance()->removeFromSuperview();
    // The second tap comes before settle, while the booking is still on its way, and must not send
    // another booking.
    form->clickCommit();
    form->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "the second tap came while the order was on its way";
    auto orderId = form->orderId();
    EXPECT_EQ(filesOf(orderId).size(), 1u);
    // The two photos after the refused one remain queued for the next tap.
    EXPECT_EQ(form->unsentPhotos().size(), 2u);
    EXPECT_EQ(top(), form) << "no payment after a stopped photo chain";
    EXPECT_EQ(toast(), "图片上传失败") << "the refused registration is said";

    // The next tap registers the queued photos against the same order without sending a new
    // booking: calls 3 and 4 succeed, giving 3 files, and then payment follows.
    form->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "no second order";
    EXPECT_EQ(form->orderId(), orderId);
    EXPECT_EQ(filesOf(orderId).size(), 3u);
    auto pay = std::dynamic_pointer_cast<PayProbe>(top());
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->orderId, form->orderNo());
}

TEST_F(ServiceBooking, DeletingAPhotoMovesTheLaterOnesUp)
{
    open();
    // Each shade is distinct, so the first pixel of a photo tells which photo it is.
    form->setPhotos({ photo(0xff000001u), photo(0xff000002u), photo(0xff000003u) });
    EXPECT_FALSE(form->img(3)->isHidden());
    // Deleting index 1 drops the second photo, so the third photo moves into index 1.
    form->clickDel(1);
    ASSERT_EQ(form->photos().size(), 2u);
    EXPECT_EQ(form->photos()[1].pixels().front(), 0xff000003u);
    EXPECT_FALSE(form->img(3)->isHidden()) << "the plus slot";
    // An index past the last photo leaves the list as it was.
    form->clickDel(5);
    EXPECT_EQ(form->photos().size(), 2u);
}

// The answer to a booking is lost: the form goes on showing the booking, says that it is being confirmed, and takes
// no change; the operator's refusal of the booking sent again gives the form back as it last showed, to be changed
// and sent anew.
TEST_F(ServiceBooking, AKeptBookingTakesNoChangeAndARefusalGivesTheFormBack)
{
    openFilled();
    // A 502 loses the answer, so the form cannot tell whether the booking was made; it keeps the
    // submission instead of treating it as refused.
    server.handle(
        kSubmitPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 502 }; });
    clearToast();
    form->clickCommit();
    settle();
    ASSERT_TRUE(form->keptSubmission().isKept());
    EXPECT_FALSE(form->isSubmitting());
    // Puts the contact, time, total and description into one string, and adds the kept note only
    // while it is visible, so a single comparison covers the whole form.
    auto shows = [this] {
        return form->contactNameLabel()->text() + " " + form->contactAddrLabel()->text() + " | "
            + form->dateLabel()->text() + " | " + form->totalPrice()->text() + " | " + form->remarks()->text()
            + (form->keptNote()->isHidden() ? "" : " | " + form->keptNote()->text());
    };
    const std::string kept = "韩梅梅 阳光花园5幢101 | 半小时内 | ￥25.50 | 详情描述 | 上次提交正在确认中";
    EXPECT_EQ(shows(), kept);

    // Each of these actions would normally change the form. While a submission is kept, none of
    // them may change what is shown, the coupon ids or whether the description can be edited.
    form->clickAppoint();
    form->clickSwitch();
    form->clickDatePickOk();
    form->takeContact(RoadData(
        Record { { "contactName", "李雷" }, { "contactTel", "13800131001" }, { "address", "阳光花园1幢101" } }));
    form->takeCoupons({ cash("C1", 1000, 1000) });
    EXPECT_FALSE(form->textViewShouldBeginEditing(*form->remarks()));
    EXPECT_TRUE(form->datePickView()->isHidden());
    EXPECT_EQ(shows(), kept) << "the form takes no change";
    EXPECT_EQ(form->couponIds(), "");

    // The kept booking is sent again and this time refused outright. The form leaves the kept
    // state and shows the values it kept, which can then be changed.
    server.handle(kSubmitPath, [](const operatorstub::RecordedRequest&) { return text("error"); });
    server.clearRequests();
    form->clickCommit();
    settle();
    ASSERT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
    EXPECT_EQ(toast(), "订单提交失败");
    EXPECT_FALSE(form->keptSubmission().isKept());
    EXPECT_EQ(shows(), "韩梅梅 阳光花园5幢101 | 半小时内 | ￥25.50 | 详情描述");
    form->clickAppoint();
    // With the form given back, booking for a time resets the label to the picker prompt, and a
    // 10.00 coupon brings 25.50 down to 15.50 again.
    EXPECT_EQ(form->dateLabel()->text(), ServiceOrderViewController::kPickTime);
    form->takeCoupons({ cash("C1", 1000, 1000) });
    EXPECT_EQ(form->totalPrice()->text(), "￥15.50");
    EXPECT_TRUE(form->textViewShouldBeginEditing(*form->remarks()));
}

}
