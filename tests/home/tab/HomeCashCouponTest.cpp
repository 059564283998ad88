#include "tests/home/tab/HomeDoorFixture.h"

#include "access/DoorKeyClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

using namespace homedoor;
using operatorstub::MarketingService;

namespace {

// The coupon is due to the resident: the first appearance shows the picture.
class HomeCashCouponTest : public HomeDoorFixture {
protected:
    // Set in the constructor, which runs before SetUp, so the first appearance already gets a due
    // coupon.
    HomeCashCouponTest() { couponDue = true; }

    // Returns the first button inside the first overlay, or null when no overlay is up.
    std::shared_ptr<ui::Button> closeButton()
    {
        auto overlays = couponOverlays();
        if (overlays.empty())
            return nullptr;
        return harness.findAll<ui::Button>({ overlays.front().get() }).front();
    }

    // Another appearance of the page, as after a pushed page comes back.
    void appearAgain()
    {
        // A push followed by a pop, both without animation, makes the page disappear and appear
        // again. That triggers another check.
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        navigation->popViewController(false);
    }

    // Settles until no HTTP request is in flight, with a limit of 1, and reports whether that
    // happened.
    bool answered() { return settle([] { return net::HttpClient::inFlight() == 0; }, 1); }
};

}

TEST_F(HomeCashCouponTest, TheCouponIsCheckedHandedOutAndShownOverTheWholeWindow)
{
    ASSERT_EQ(couponOverlays().size(), 1u);
    EXPECT_TRUE(marketing().handedOut("1001"));
    EXPECT_TRUE(coupon().isShowing());
    harness.snapshot("home_cash_coupon");

    auto overlay = couponOverlays().front();
    EXPECT_EQ(overlay->superview().get(), window.get());
    // The overlay covers the whole 375 by 667 window, not just the page view.
    EXPECT_EQ(overlay->frame(), (ui::Rect { 0, 0, 375, 667 }));
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::rgb(0, 0, 0, 0.4));
    auto picture = overlay->subviews().front();
    double viewHeight = page->view()->bounds().size.height;
    // The 250 by 300 picture is centred. x is 187.5 - 125 = 62.5, and y is half the page view's
    // height minus 150.
    EXPECT_EQ(picture->frame(), (ui::Rect { 375 * 0.5 - 125, viewHeight * 0.5 - 150, 250, 300 }));
    auto close = closeButton();
    ASSERT_NE(close, nullptr);
    // The 30-point close button sits in the picture's top-right corner, since 220 + 30 = 250.
    EXPECT_EQ(close->frame(), (ui::Rect { 220, 0, 30, 30 }));
    EXPECT_EQ(close->image(ui::Normal).name(), "cashcoupona_cancel.jpg");

    // Both requests carried the resident, the page's project and the phone.
    server.clearRequests();
    marketing().scriptReply(MarketingService::kCheckPath, R"({"code":"0","subCode":"10"})");
    // The hand-out answers subCode "7", not "0", so no second picture appears. The count of 1
    // below is the first overlay, still up.
    marketing().scriptReply(MarketingService::kHandOutPath, R"({"code":"0","subCode":"7"})");
    appearAgain();
    ASSERT_TRUE(answered());
    for (auto* path : { MarketingService::kCheckPath, MarketingService::kHandOutPath }) {
        SCOPED_TRACE(path);
        auto request = server.lastRequestTo(path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->param("ownerId"), "1001");
        EXPECT_EQ(request->param("projectId"), "1");
        EXPECT_EQ(request->param("appType"), "40");
        EXPECT_EQ(request->param("version"), "1.0");
        // rst carries DoorKeyClient's device text.
        EXPECT_EQ(request->param("rst"), DoorKeyClient::deviceText());
    }
    EXPECT_EQ(couponOverlays().size(), 1u);

    ASSERT_TRUE(harness.tap(closeButton()));
    EXPECT_TRUE(couponOverlays().empty());
    EXPECT_FALSE(coupon().isShowing());
}

TEST_F(HomeCashCouponTest, AShakeWhileThePictureIsUpDoesNothing)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    ASSERT_TRUE(coupon().isShowing());
    EXPECT_FALSE(shake().isWillClick());
    keys().clearRecords();
    ASSERT_TRUE(harness.shake());
    // Waiting 3 leaves time for any door request to arrive. The shake is counted, but no request
    // or link results.
    wait(3);
    EXPECT_EQ(shakeEvents(), 1u);
    EXPECT_EQ(keys().doorRequests(), 0u);
    EXPECT_TRUE(north->record().links.empty());

    ASSERT_TRUE(harness.tap(closeButton()));
    EXPECT_TRUE(shake().isWillClick());
    ASSERT_TRUE(harness.shake());
    // Once the overlay is closed, the same shake opens the gate and shows the welcome toast.
    ASSERT_TRUE(settle([&] { return !north->record().opens.empty() && !keys().openLogs().empty(); }, 10));
    EXPECT_EQ(lastToast(), "欢迎回家");
}

TEST_F(HomeCashCouponTest, QuickAppearancesNeverStackPicturesNorOpenTheGateUnderOne)
{
    // A service that says yes to every hand-out; the first picture is still up.
    marketing().scriptReply(MarketingService::kCheckPath, R"({"code":"0","subCode":"10"})");
    // Every hand-out succeeds, so the two extra appearances bring the total to 3. Still only one
    // overlay exists.
    marketing().scriptReply(MarketingService::kHandOutPath, R"({"code":"0","subCode":"0"})");
    appearAgain();
    appearAgain();
    ASSERT_TRUE(answered());
    EXPECT_EQ(marketing().handOuts(), 3u);
    EXPECT_EQ(couponOverlays().size(), 1u);
    // An appearance under the picture leaves shakes without effect.
    keys().clearRecords();
    ASSERT_TRUE(harness.shake());
    wait(1);
    EXPECT_EQ(keys().doorRequests(), 0u);

    ASSERT_TRUE(harness.tap(closeButton()));
    EXPECT_TRUE(couponOverlays().empty());
    EXPECT_TRUE(shake().isWillClick());
}

TEST_F(HomeCashCouponTest, OnlyTheTwoSuccessAnswersGoOn)
{
    // Closes the first overlay so each case starts with none.
    ASSERT_TRUE(harness.tap(closeButton()));
    struct Case {
        const char* name;
        std::string check;
        std::optional<std::string> handOut; // none: the hand-out must not be sent
        bool shown;
    };
    const Case cases[] {
        { "numbers", R"({"code":0,"subCode":10})", R"({"code":0,"subCode":0})", true },
        { "texts", R"({"code":"0","subCode":"10"})", R"({"code":"0","subCode":"0"})", true },
        { "another subCode", R"({"code":"0","subCode":"11"})", std::nullopt, false },
        { "another code", R"({"code":"1","subCode":"10"})", std::nullopt, false },
        { "false", R"({"code":false,"subCode":"10"})", std::nullopt, false },
        { "null", R"({"code":null,"subCode":10})", std::nullopt, false },
        { "array", R"(["0","10"])", std::nullopt, false },
        { "not JSON", "<html>gateway</html>", std::nullopt, false },
        { "hand-out refused", R"({"code":"0","subCode":"10"})", R"({"code":"0","subCode":"20"})", false },
        { "hand-out false", R"({"code":"0","subCode":"10"})", R"({"code":"0","subCode":false})", false },
        { "hand-out text", R"({"code":"0","subCode":"10"})", "ok", false },
        { "hand-out object code", R"({"code":"0","subCode":"10"})", R"({"code":{"0":0},"subCode":"0"})", false },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        marketing().scriptReply(MarketingService::kCheckPath, c.check);
        // Where no hand-out is expected, a success reply is still scripted. Any hand-out sent
        // would then succeed and be caught by the count difference.
        marketing().scriptReply(MarketingService::kHandOutPath, c.handOut.value_or(R"({"code":"0","subCode":"0"})"));
        auto handOuts = marketing().handOuts();
        appearAgain();
        ASSERT_TRUE(answered());
        EXPECT_EQ(marketing().handOuts() - handOuts, c.handOut ? 1u : 0u);
        EXPECT_EQ(couponOverlays().size(), c.shown ? 1u : 0u);
        // Shakes are live exactly when no picture is up.
        EXPECT_EQ(shake().isWillClick(), !c.shown);
        if (c.shown) {
            // Closes the picture so the next case starts clear.
            ASSERT_TRUE(harness.tap(closeButton()));
        }
    }
}

TEST_F(HomeCashCouponTest, ServiceFailuresShowNothing)
{
    ASSERT_TRUE(harness.tap(closeButton()));
    // A failing gateway in front of a service that would say yes.
    server.handle(MarketingService::kCheckPath, [](const operatorstub::RecordedRequest&) {
        // A 500 status carrying a success body: the status alone must stop the hand-out.
        return operatorstub::Reply { 500, "application/json", R"({"code":"0","subCode":"10"})" };
    });
    auto handOuts = marketing().handOuts();
    appearAgain();
    ASSERT_TRUE(answered());
    EXPECT_EQ(marketing().handOuts(), handOuts);
    EXPECT_TRUE(couponOverlays().empty());
    // The failure also shows no network-error toast.
    EXPECT_NE(lastToast(), "无法连接到网络，请检查网络后重试");
}

TEST_F(HomeCashCouponTest, ASignedOutResidentIsCheckedWithAnEmptyOwner)
{
    ASSERT_TRUE(harness.tap(closeButton()));
    // Clearing both the login data and the user list leaves no resident. The check is still sent,
    // with an empty ownerId.
    LoginConfig::Instance().clearUserInfo();
    app->userArray().clear();
    server.clearRequests();
    appearAgain();
    ASSERT_TRUE(answered());
    auto request = server.lastRequestTo(MarketingService::kCheckPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->param("ownerId"), "");
    EXPECT_TRUE(couponOverlays().empty());
}
