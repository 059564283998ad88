#include "app/AppToast.h"
#include "app/BarCodeScanViewController.h"
#include "app/RequestFailure.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponDetailViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponOrderSubmitViewController.h"
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "groupbuy/coupons/MyCouponsViewController.h"
#include "home/tab/HomeViewController.h"
#include "orders/PersonalCenterMyOrderDetailViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Settings.h"
#include "platform/media/Camera.h"
#include "platform/media/QRCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "server/GroupBuyService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/HeldPath.h"

#include <algorithm>
#include <fstream>

namespace {

constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy";

// The demo resident buys tickets of the estate's group-buy in the deal's last days, and adds coupons by code,
// gift pack and QR code. The wallet's payments are written to a ledger that the order store reads.
class GroupBuyOrderJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        foundation::Clock::setNow(*foundation::DateFormat::parse("2027-01-18 21:00:00", "yyyy-MM-dd HH:mm:ss"));
        SignedInJourney::SetUp();
        services.module<operatorstub::GroupBuyService>().setNow([] { return foundation::Clock::now(); });
        services.module<operatorstub::OrderService>().setWalletLedger(ledger);
    }

    std::shared_ptr<ui::NavigationController> homeStack()
    {
        auto tabs = shell();
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }

    template<class Page>
    std::shared_ptr<Page> top(const std::shared_ptr<ui::NavigationController>& stack)
    {
        return std::dynamic_pointer_cast<Page>(stack->topViewController());
    }

    std::shared_ptr<GrouponDetailViewController> openDealFromBanner(
        const std::shared_ptr<ui::NavigationController>& stack)
    {
        auto home = top<HomeViewController>(stack);
        if (!home)
            return nullptr;
        for (size_t banner = 0; banner < home->slideInfoArray().size(); ++banner) {
            if (home->slideInfoArray()[banner].relatetype == "4") {
                home->adImgClick(static_cast<long>(banner));
                settle();
                break;
            }
        }
        return top<GrouponDetailViewController>(stack);
    }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
};

TEST_F(GroupBuyOrderJourney, BuyPayAndFindTheTickets)
{
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto detail = openDealFromBanner(stack);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->countDownLabel()->text(), "剩余2天1时0分0秒");
    harness.advanceClock(1);
    EXPECT_EQ(detail->countDownLabel()->text(), "剩余2天0时59分59秒");

    // The demo resident keeps this deal among the favourites: off, then on again.
    detail->favoriteBtnClickHandler();
    settle();
    EXPECT_EQ(toastText(), "取消收藏成功");
    detail->favoriteBtnClickHandler();
    settle();
    EXPECT_EQ(toastText(), "收藏成功");

    detail->clickBuy();
    settle();
    auto submit = top<GrouponOrderSubmitViewController>(stack);
    ASSERT_TRUE(submit);
    submit->countButton()->plusBtnClickHandler();
    submit->countButton()->plusBtnClickHandler();
    EXPECT_EQ(submit->allGoodsCount(), 3);
    EXPECT_EQ(submit->payLabel()->text(), "￥297.00");
    harness.snapshot("journey-groupbuy-submit");
    // A double tap sends one order.
    submit->commitBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    submit->commitBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
    auto pay = top<PayMethodViewController>(stack);
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amountCents(), 29700);

    // The wallet pays the order's number and the pay page reports it.
    std::ofstream(ledger) << "alipay " << pay->orderId().value_or("") << "\n";
    submit->paymentOkTodo();
    settle();
    auto success = top<GrouponPurchaseSuccessViewController>(stack);
    ASSERT_TRUE(success);
    EXPECT_TRUE(harness.findByText("团购券1"));
    EXPECT_TRUE(harness.findByText("团购券3"));
    EXPECT_EQ(success->grouponTicket()->ticketsList.size(), 3u);
    auto orderId = success->grouponTicket()->orderId.value_or("");

    success->goToMyGroupons();
    settle();
    auto tickets = top<MyCouponsViewController>(stack);
    ASSERT_TRUE(tickets);
    ASSERT_FALSE(tickets->couponsList().empty());
    EXPECT_EQ(tickets->couponsList().front()->orderId, orderId);
    EXPECT_EQ(tickets->couponsList().front()->ticketsList.size(), 3u);
    harness.snapshot("journey-groupbuy-tickets");
    tickets->didSelectRowAtIndexPath(*tickets->table(), { 0, 0 });
    settle();
    auto orderDetail = top<PersonalCenterMyOrderDetailViewController>(stack);
    ASSERT_TRUE(orderDetail);
    EXPECT_EQ(orderDetail->orderId(), orderId);
    EXPECT_EQ(orderDetail->orderType(), 2);
}

TEST_F(GroupBuyOrderJourney, CouponsByCodeGiftPackAndQrThenUsedAtCheckout)
{
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto coupons = std::make_shared<CouponViewController>();
    stack->pushViewController(coupons, false);
    settle();
    auto listed = coupons->couponDataArray().size();

    coupons->navBarRightItemClick();
    settle();
    ASSERT_TRUE(harness.pressAlertButton("输入验证码"));
    settle();
    ASSERT_TRUE(harness.findByText("验证"));
    ASSERT_TRUE(harness.tap(harness.findByClass("TextField")));
    ASSERT_TRUE(harness.type("GB2026WELFARE"));
    ASSERT_TRUE(harness.tapText("验证"));
    settle();
    EXPECT_TRUE(coupons->popUpShown());
    EXPECT_EQ(coupons->couponDataArray().size(), listed + 1) << "the list refreshes";
    coupons->clickGetNewCoupon();

    coupons->checkCoupon("PACK2026@7788");
    settle();
    EXPECT_EQ(toastText(), "礼包兑换成功");
    EXPECT_EQ(coupons->couponDataArray().size(), listed + 3);

    // The same gift pack shown to the camera as a QR code.
    foundation::Settings::shared().set("camera_available", "true");
    coupons->navBarRightItemClick();
    settle();
    ASSERT_TRUE(harness.pressAlertButton("扫描二维码"));
    settle();
    ASSERT_TRUE(top<BarCodeScanViewController>(stack));
    media::Camera::setScene(media::QRCode::make("PACK2026@7788", 400));
    // The scanner reads the scene on its own beat, which need not fall within a settle.
    EXPECT_TRUE(harness.runUntil([&] { return toastText() == "礼包已被兑换"; }, std::chrono::seconds(5)));
    settle();
    EXPECT_EQ(top<CouponViewController>(stack), coupons);
    EXPECT_EQ(toastText(), "礼包已被兑换");

    // At checkout the picker lists the new coupon; after the order it is a used one.
    auto order = std::make_shared<GrouponOrder>();
    order->goodsName = "家庭保洁三次团购";
    order->creator = "李雷";
    order->goodsIds = "T2001";
    order->ownerid = "1001";
    order->sellerId = "S02";
    order->totalMoney = "99.00";
    order->groupBuyEndTime = "2027-01-20 22:00:00";
    auto submit = std::make_shared<GrouponOrderSubmitViewController>();
    submit->setGpOrder(order);
    stack->pushViewController(submit, false);
    settle();
    submit->toCoupon();
    settle();
    auto picker = top<CouponSelectViewController>(stack);
    ASSERT_TRUE(picker);
    size_t found { picker->couponDataArray().size() };
    for (size_t i = 0; i < picker->couponDataArray().size(); ++i) {
        if (picker->couponDataArray()[i]->cpId() == "CP201")
            found = i;
    }
    ASSERT_LT(found, picker->couponDataArray().size()) << "the picker lists the redeemed coupon";
    picker->selectCouponAtIndex(found);
    picker->confirmBtnClickHandler();
    settle();
    ASSERT_EQ(top<GrouponOrderSubmitViewController>(stack), submit);
    EXPECT_EQ(submit->payCents(), 0) << "a welfare coupon of 500 covers the deal";
    submit->clickCommit();
    settle();
    ASSERT_TRUE(top<GrouponPurchaseSuccessViewController>(stack)) << "no pay page with nothing to pay";

    stack->popToViewController(coupons.get(), false);
    settle();
    coupons->selectTab("2");
    settle();
    bool used = false;
    for (auto& each : coupons->couponDataArray())
        used = used || each->cpId() == "CP201";
    EXPECT_TRUE(used) << "the coupon moved to the used tab";
}

// The operator refuses an order by answering none (a price or coupon that no longer holds): the resident is told,
// stays on the form and can send it again; a tap that did nothing would leave the resident waiting.
TEST_F(GroupBuyOrderJourney, AnOrderTheOperatorRefusesIsSaidAndTheFormStays)
{
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto detail = openDealFromBanner(stack);
    ASSERT_TRUE(detail);
    detail->clickBuy();
    settle();
    auto submit = top<GrouponOrderSubmitViewController>(stack);
    ASSERT_TRUE(submit);

    server.handle(kSubmitPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { .body = operatorstub::SeedXml::document("<root>\n</root>\n") };
    });
    ASSERT_TRUE(harness.tap(submit->commitBtn()));
    settle();
    ASSERT_EQ(server.requestsTo(kSubmitPath).size(), 1u);
    EXPECT_EQ(toastText(), "提交订单失败");
    EXPECT_EQ(top<GrouponOrderSubmitViewController>(stack), submit);
    harness.snapshot("journey-groupbuy-submit-refused");

    services.install(server);
    ASSERT_TRUE(harness.tap(submit->commitBtn()));
    settle();
    EXPECT_EQ(server.requestsTo(kSubmitPath).size(), 2u) << "the form goes again";
    EXPECT_TRUE(top<PayMethodViewController>(stack));
}

// Whether the deal is among the resident's favourites did not come: the star is not taken for "no", so a tap asks
// again instead of adding the deal on a guess; then the star shows what the operator keeps.
TEST_F(GroupBuyOrderJourney, AFavouriteMarkThatDidNotComeIsAskedAgainNotGuessed)
{
    constexpr const char* kMarkPath = "kvtapp/rest/goodsModuleInfo/getFavoritesByGoodsId";
    constexpr const char* kSavePath = "kvtapp/rest/goodsModuleInfo/saveOrDelFavorites";
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    server.handle(
        kMarkPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 500 }; });
    auto detail = openDealFromBanner(stack);
    ASSERT_TRUE(detail);
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_FALSE(detail->favoriteBtn()->isSelected());
    EXPECT_FALSE(detail->favoriteBtn()->isHidden()) << "a way to ask again";
    EXPECT_EQ(detail->favoriteBtn()->image(ui::Normal).name(), "refreshImg") << "neither an empty nor a full star";

    services.install(server);
    server.clearRequests();
    detail->favoriteBtnClickHandler();
    settle();
    EXPECT_TRUE(server.requestsTo(kSavePath).empty()) << "nothing added on a guess";
    EXPECT_EQ(server.requestsTo(kMarkPath).size(), 1u) << "the mark asked again";
    EXPECT_EQ(detail->favType(), "1") << "the demo resident keeps this deal among the favourites";
    EXPECT_TRUE(detail->favoriteBtn()->isSelected());
    EXPECT_EQ(detail->favoriteBtn()->image(ui::Normal).name(), "WareDetailStart") << "the star once its state came";

    detail->favoriteBtnClickHandler();
    settle();
    EXPECT_EQ(toastText(), "取消收藏成功");
}
}

// The operator makes the order and its answer is lost on the way: the page says so and keeps the submission under
// its key. A tap again sends the same submission under the same key, which the operator answers with the order it
// made: one order on the operator's side, and the page goes on to pay that order.
TEST_F(GroupBuyOrderJourney, ATapAgainAfterALostAnswerIsTheOrderMade)
{
    auto& groupBuys = services.module<operatorstub::GroupBuyService>();
    auto groupBuyOrders = [this] {
        auto all = services.module<operatorstub::OrderService>().orders();
        return std::count_if(all.begin(), all.end(), [](auto& each) { return each.groupBuy; });
    };
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto detail = openDealFromBanner(stack);
    ASSERT_TRUE(detail);
    detail->clickBuy();
    settle();
    auto submit = top<GrouponOrderSubmitViewController>(stack);
    ASSERT_TRUE(submit);
    auto before = groupBuyOrders();

    server.handle(kSubmitPath, [&groupBuys](const operatorstub::RecordedRequest& request) {
        auto reply = groupBuys.uploadGoodsOrderForGroupBuy(request);
        reply.status = 502;
        reply.body.clear();
        return reply;
    });
    submit->commitBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_FALSE(toastText().empty()) << "the failure is said";
    EXPECT_EQ(stack->topViewController(), submit);
    EXPECT_FALSE(submit->isSubmitting());
    ASSERT_EQ(groupBuyOrders(), before + 1) << "the operator made the order";
    auto first = server.requestsTo(kSubmitPath);
    ASSERT_EQ(first.size(), 1u);
    auto key = first.front().header("Idempotency-Key");
    ASSERT_TRUE(key && !key->empty()) << "the submission names its key";

    server.handle(kSubmitPath, [&groupBuys](const operatorstub::RecordedRequest& request) {
        return groupBuys.uploadGoodsOrderForGroupBuy(request);
    });
    server.clearRequests();
    submit->commitBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto again = server.requestsTo(kSubmitPath);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().params, first.front().params) << "the same submission";
    EXPECT_EQ(again.front().header("Idempotency-Key"), key) << "under the same key";
    EXPECT_EQ(groupBuyOrders(), before + 1) << "one order";
    auto pay = top<PayMethodViewController>(stack);
    ASSERT_TRUE(pay) << "the page goes on with the order made";
    ASSERT_TRUE(submit->ticket());
    EXPECT_EQ(pay->orderId(), submit->ticket()->orderNum);
    EXPECT_EQ(pay->amountCents(), 9900);
    EXPECT_FALSE(submit->keptSubmission().isKept()) << "answered, the submission is kept no more";
    harness.snapshot("journey-groupbuy-tap-again");
}

// The answer to a submission is lost, whether it fails on its way or comes after the app gave up on it: the form
// shows the submission kept, says that it is being confirmed, and its count and coupons take no change, there and on
// the form opened again for the deal. What goes again is what the form showed, under the same key, and once the
// operator has answered the form is the resident's again.
TEST_F(GroupBuyOrderJourney, AKeptSubmissionIsWhatTheFormShowsUntilItIsAnswered)
{
    enum class Loss { FailsOnItsWay, ComesAfterTheAppGaveUp };
    auto& groupBuys = services.module<operatorstub::GroupBuyService>();
    auto groupBuyOrders = [this] {
        auto all = services.module<operatorstub::OrderService>().orders();
        return std::count_if(all.begin(), all.end(), [](auto& each) { return each.groupBuy; });
    };
    launch();
    settle();
    auto stack = homeStack();
    ASSERT_TRUE(stack);
    auto detail = openDealFromBanner(stack);
    ASSERT_TRUE(detail);
    // What a form shows: the count in its stepper, the amounts, and whether it says it waits for the operator.
    auto shows = [this](GrouponOrderSubmitViewController& form) {
        auto note = harness.findByText(KeptSubmission::kConfirmingText, { .root = form.view().get() });
        return form.countButton()->countTextField()->text() + " " + form.totalLabel()->text() + " "
            + form.payLabel()->text() + (note ? " " + harness.textOf(*note) : "");
    };
    // Every way a resident may try to change the form: the stepper, typing a count, the coupon row.
    auto tryToChange = [&](const std::shared_ptr<GrouponOrderSubmitViewController>& form) {
        harness.tap(form->countButton()->plusBtn());
        harness.tap(form->countButton()->plusBtn());
        harness.tap(form->countButton()->minusBtn());
        form->countButton()->plusBtnClickHandler();
        if (harness.tap(form->countButton()->countTextField()) && form->countButton()->countTextField()->isEditing())
            harness.type("5");
        harness.tap(form->couponBtn());
        settle();
        EXPECT_EQ(stack->topViewController(), form) << "no coupon picker";
        form->selectCoupons({});
    };

    for (auto loss : { Loss::FailsOnItsWay, Loss::ComesAfterTheAppGaveUp }) {
        SCOPED_TRACE(loss == Loss::FailsOnItsWay ? "the answer fails on its way" : "the answer comes too late");
        services.install(server);
        stack->popToViewController(detail.get(), false);
        settle();
        detail->clickBuy();
        settle();
        auto submit = top<GrouponOrderSubmitViewController>(stack);
        ASSERT_TRUE(submit);
        ASSERT_TRUE(harness.tap(submit->countButton()->plusBtn()));
        EXPECT_EQ(shows(*submit), "2 ￥198.00 ￥198.00");
        auto before = groupBuyOrders();

        std::shared_ptr<testsupport::HeldPath> held;
        if (loss == Loss::FailsOnItsWay) {
            server.handle(kSubmitPath, [&groupBuys](const operatorstub::RecordedRequest& request) {
                auto reply = groupBuys.uploadGoodsOrderForGroupBuy(request);
                reply.status = 502;
                reply.body.clear();
                return reply;
            });
        } else {
            // The operator is held past the road's time-out and makes the order once let go.
            held = std::make_shared<testsupport::HeldPath>(kSubmitPath);
            server.setRequestObserver(
                [held](const operatorstub::RecordedRequest& request) { held->onRequest(request); });
            submit->setRequestTimeout(std::chrono::milliseconds(300));
        }
        server.clearRequests();
        ASSERT_TRUE(harness.tap(submit->commitBtn()));
        ASSERT_TRUE(harness.runUntil([&] { return !submit->isSubmitting(); }, std::chrono::seconds(10)));
        settle();
        if (held) {
            held->open();
            ASSERT_TRUE(harness.runUntil([&] { return groupBuyOrders() == before + 1; }, std::chrono::seconds(10)));
            server.setRequestObserver({});
        }
        ASSERT_EQ(groupBuyOrders(), before + 1) << "the operator made the order";
        EXPECT_EQ(stack->topViewController(), submit);
        ASSERT_TRUE(submit->keptSubmission().isKept());
        EXPECT_EQ(shows(*submit), "2 ￥198.00 ￥198.00 上次提交正在确认中");
        harness.snapshot("journey-groupbuy-kept");

        tryToChange(submit);
        EXPECT_EQ(shows(*submit), "2 ￥198.00 ￥198.00 上次提交正在确认中") << "the form takes no change";
        EXPECT_EQ(submit->allGoodsCount(), 2);

        // The form opened again for the deal shows the kept submission the same way, not a fresh form.
        stack->popToViewController(detail.get(), false);
        settle();
        detail->clickBuy();
        settle();
        auto again = top<GrouponOrderSubmitViewController>(stack);
        ASSERT_TRUE(again);
        ASSERT_NE(again, submit);
        EXPECT_EQ(shows(*again), "2 ￥198.00 ￥198.00 上次提交正在确认中");
        tryToChange(again);
        EXPECT_EQ(shows(*again), "2 ￥198.00 ￥198.00 上次提交正在确认中") << "the form takes no change";

        services.install(server);
        AppToast::shareInstance()->removeFromSuperview();
        auto first = server.requestsTo(kSubmitPath);
        ASSERT_EQ(first.size(), 1u);
        server.clearRequests();
        ASSERT_TRUE(harness.tap(again->commitBtn()));
        settle();
        auto sent = server.requestsTo(kSubmitPath);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().params, first.front().params) << "what the form showed";
        EXPECT_EQ(sent.front().param("goodsIds"), "T2001:99.00:2");
        EXPECT_EQ(sent.front().header("Idempotency-Key"), first.front().header("Idempotency-Key"));
        EXPECT_EQ(groupBuyOrders(), before + 1) << "one order";
        auto pay = top<PayMethodViewController>(stack);
        ASSERT_TRUE(pay);
        EXPECT_EQ(pay->amountCents(), 19800);

        // Answered, the form is the resident's again.
        EXPECT_FALSE(again->keptSubmission().isKept());
        EXPECT_EQ(shows(*again), "2 ￥198.00 ￥198.00");
        EXPECT_TRUE(again->countButton()->plusBtn()->isEnabled());
        EXPECT_TRUE(again->couponBtn()->isEnabled());
        again->countButton()->plusBtnClickHandler();
        EXPECT_EQ(shows(*again), "3 ￥297.00 ￥297.00");
    }
}
