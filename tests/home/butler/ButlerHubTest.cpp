/*
 * Exercises the butler hub screen: its six-tile grid, the banner header filled from the project's
 * settings, the requests sent on each appearance, tile taps that push pages and write the entry
 * log, the visitor tile's gate, and popup timing. The fixture signs in resident 1001 in project 7
 * before any screen is built. showHub puts the hub at the root of a navigation stack, settles it,
 * then clears the recorded requests, so each test sees only the requests its own steps cause.
 * Tiles are tapped through the collection delegate, and the entry log is read back from the
 * server's recorded requests.
 */
#include "access/visitors/NewVieitorViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "app/WMAlertView.h"
#include "home/service/CustomerServiceCenterCollectionViewCell.h"
#include "home/butler/HouseKeepHeadCollectionReusableView.h"
#include "home/butler/HouseKeepViewController.h"
#include "home/FirstHeaderView.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "server/DoorKeyService.h"
#include "tests/home/HomePageFixture.h"

#include <algorithm>

namespace homepage {
namespace {

    // Project settings endpoint that the hub reads its banner pictures from; the appearance test
    // expects a GET with only projectId=7.
    constexpr const char* kSettingPath = "kvtapp/rest/projectSettingInfo/projectSettingList";

    // The butler hub as the root of its navigation stack, signed in as 1001 in project 7; the door-key
    // service knows 1001 with the door right.
    class ButlerHubTest : public HomePageFixture {
    protected:
        void SetUp() override
        {
            // The base fixture runs first so the services module exists before the resident and
            // project are registered on it.
            HomePageFixture::SetUp();
            keys().addResident("1001");
            operatorstub::HomeService::Project project;
            // Settings are listed b before a so the grid test can check that pictures keep this
            // order rather than being sorted.
            project.settings = { { { "picPath", "slides/b.jpg" } }, { { "picPath", "slides/a.jpg" } } };
            setProject("7", project);
        }

        operatorstub::DoorKeyService& keys() { return services->module<operatorstub::DoorKeyService>(); }

        void showHub()
        {
            hub = std::make_shared<HouseKeepViewController>();
            navigation = std::make_shared<ui::NavigationController>(hub);
            window->setRootViewController(navigation);
            window->layoutIfNeeded();
            // Settling before clearing lets the first appearance's requests finish, so none of
            // them leak into later checks.
            settle();
            server.clearRequests();
        }

        void tapTile(int row)
        {
            // Calls the delegate directly with section 0 and the given row, then settles so pushes
            // and requests complete.
            hub->didSelectItemAtIndexPath(*hub->collection(), ui::IndexPath { 0, row });
            settle();
        }

        // Joins each entry-log request's parameters with spaces, e.g. ownerId=1001 and projectId=7
        // give "ownerId=1001 projectId=7"; a request with no parameters becomes "(no parameters)"
        // so it differs from no request at all.
        std::vector<std::string> entryLogs() const
        {
            std::vector<std::string> logs;
            for (auto& request : server.requestsTo(kEntryLogPath)) {
                std::string text;
                for (auto& pair : params(request))
                    text += (text.empty() ? "" : " ") + pair;
                logs.push_back(text.empty() ? "(no parameters)" : text);
            }
            return logs;
        }

        std::shared_ptr<WMAlertView> shownPopup() const
        {
            // The alert view can outlive its display, so it counts as shown only while it still
            // has a superview.
            auto popup = hub->alertView();
            return popup && popup->superview() ? popup : nullptr;
        }

        std::shared_ptr<HouseKeepViewController> hub;
    };

    TEST_F(ButlerHubTest, SixTilesInGridOrderUnderTheProjectsPictures)
    {
        showHub();
        EXPECT_EQ(hub->title(), "管家");
        std::vector<std::string> titles;
        for (auto& row : hub->ServiceArray())
            titles.push_back(row.at(2));
        EXPECT_EQ(titles, (std::vector<std::string> { "工程报修", "物业缴费", "访客通行", "办事通", "物业通知", "问卷调查" }));
        EXPECT_EQ(harness.findAll<CustomerServiceCenterCollectionViewCell>().size(), 6u);
        auto cell = [this](int row) {
            return std::dynamic_pointer_cast<CustomerServiceCenterCollectionViewCell>(
                hub->collection()->cellForItemAtIndexPath(ui::IndexPath { 0, row }));
        };
        ASSERT_TRUE(cell(0) && cell(3) && cell(5));
        EXPECT_EQ(cell(5)->label()->text(), "问卷调查");
        EXPECT_EQ(cell(5)->icon()->image().name(), "MyQuestion");
        EXPECT_EQ(cell(2)->frame().y(), cell(0)->frame().y());
        // Cell 2 shares cell 0's line and cell 3 starts 0.5 below cell 0's bottom, which places
        // three tiles on each line with a half-point gap.
        EXPECT_EQ(cell(3)->frame().y(), cell(0)->frame().maxY() + 0.5) << "three to a line";

        // The project's pictures reach the banner header in path order and turn on their own.
        EXPECT_EQ(hub->PicArray(), (std::vector<std::string> { "slides/b.jpg", "slides/a.jpg" }));
        auto header = harness.findAll<HouseKeepHeadCollectionReusableView>();
        ASSERT_EQ(header.size(), 1u);
        EXPECT_EQ(header[0]->data(), hub->PicArray());
        // Two pictures mean two image downloads were started by the header.
        EXPECT_EQ(header[0]->imageDownUrlNumber(), 2u);
        EXPECT_TRUE(header[0]->cycleBannerView()->cycles());
        EXPECT_EQ(header[0]->defaultImgName(), "HouseKeepSildeDefaultImg");
        harness.snapshot("butler-hub");
    }

    TEST_F(ButlerHubTest, EachAppearanceAsksForPicturesAndTheDoorRight)
    {
        showHub();
        auto request = server.lastRequestTo(kSettingPath);
        EXPECT_FALSE(request) << "requests of the first appearance were cleared";
        // Pushing a page and popping back makes the hub appear again, which must send both
        // requests afresh.
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        settle();
        popBack();
        request = server.lastRequestTo(kSettingPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(params(*request), (std::vector<std::string> { "projectId=7" }));
        auto door = server.lastRequestTo(operatorstub::DoorKeyService::kOpenDoorPath);
        ASSERT_TRUE(door);
        EXPECT_EQ(door->param("ownerId"), "1001");
        EXPECT_EQ(hub->authStatus(), "1");

        // Without a network both fail, each with the toast, and the hub keeps what it had.
        server.stop();
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        settle();
        // Any toast still showing is removed before the hub reappears, so the toast checked
        // afterwards comes from the failed requests.
        AppToast::shareInstance()->removeFromSuperview();
        popBack();
        EXPECT_EQ(lastToast(), kNetworkToast);
        // The failed request leaves the two pictures from the earlier load in place.
        EXPECT_EQ(hub->PicArray().size(), 2u);
        EXPECT_EQ(hub->authStatus(), "1");
    }

    TEST_F(ButlerHubTest, TilesOpenTheirPagesAndWriteTheEntryLog)
    {
        showHub();
        struct Case {
            int row;
            std::string screen;
            std::string log;
        };
        // Row 2, the visitor tile, is left out because its gate writes no entry log; every other
        // tile logs fromId=40 with its own moduleId.
        const Case cases[] {
            { 0, "CategorySelectedViewController", "ownerId=1001 projectId=7 moduleId=10 fromId=40" },
            { 1, "PropertyBillWebViewController", "ownerId=1001 projectId=7 moduleId=40 fromId=40" },
            { 3, "UserfulTelNoListViewController", "ownerId=1001 projectId=7 moduleId=50 fromId=40" },
            { 4, "MessageViewController", "ownerId=1001 projectId=7 moduleId=20 fromId=40" },
            { 5, "QuestionnaireSurveyViewController", "ownerId=1001 projectId=7 moduleId=60 fromId=40" },
        };
        for (auto& c : cases) {
            // Requests are cleared before each tap and the stack popped to root after it, so each
            // case sees only its own log and starts from the hub.
            server.clearRequests();
            tapTile(c.row);
            EXPECT_EQ(topClass(), c.screen) << c.row;
            EXPECT_EQ(entryLogs(), (std::vector<std::string> { c.log })) << c.row;
            navigation->popToRootViewController(false);
            settle();
        }
        auto events = kits::Statistics::shared().events();
        // Only the payment tile reports this statistics event, and it was tapped once.
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                      [](auto& event) { return event.name == "PropertyPayment_housekeeper_icon"; }),
            1);
    }

    TEST_F(ButlerHubTest, SignedOutPaymentAndQuestionnairesGoToSignInAfterTheLog)
    {
        // Signing out and clearing the user list before showHub makes the hub load without a
        // resident, so its entry log carries no parameters.
        LoginConfig::Instance().userLogout();
        app->userArray().clear();
        showHub();
        for (int row : { 1, 5 }) {
            server.clearRequests();
            tapTile(row);
            EXPECT_EQ(topScreen(), hub) << row << ": nothing is pushed";
            EXPECT_EQ(entryLogs(), (std::vector<std::string> { "(no parameters)" }))
                << row << ": a hub loaded before sign-in logs without parameters";
        }
    }

    TEST_F(ButlerHubTest, TheVisitorGateDecidesByTheServicesAnswer)
    {
        struct Case {
            const char* name;
            // An empty reply lets the service answer from its own record, where 1001 holds the
            // door right; an empty authenStatus removes the stored value.
            std::optional<std::string> reply; // none: the resident's own answer
            std::optional<std::string> authenStatus;
            std::string screen;
            std::string popupTitle;
            std::string popupMessage;
            std::string toast;
        };
        auto code = operatorstub::DoorKeyService::codeReply;
        // Only the first case reaches the visitor screen; the rest end on the hub with a popup, a
        // toast or nothing, depending on the reply's code and the stored authenStatus.
        const Case cases[] {
            { "may invite", std::nullopt, "YES", "NewVieitorViewController", "", "", "" },
            { "no door right", R"({"code":"IOD00000","body":{"authStatus":"0"}})", "YES", "", "提示", "认证失败", "" },
            { "not authenticated", code("IODB0002"), "NO", "", "认证", "先认证才可以开门哦!", "" },
            { "cancelled", code("IODB0002"), "CANCLE", "", "认证", "先认证才可以开门哦!", "" },
            { "no house", code("IODB0002"), "", "", "认证", "先认证才可以开门哦!", "" },
            { "pending", code("IODB0002"), "MID", "", "认证中", "物业人员会尽快为您认证，请等待通知哦", "" },
            { "authenticated already", code("IODB0002"), "YES", "", "", "", "" },
            { "nothing stored", code("IODB0002"), std::nullopt, "", "", "", "" },
            { "no door service", code("IOD0020"), "YES", "", "", "", "已认证的社区暂无开门服务哦" },
            { "unknown code", code("IOD9999"), "YES", "", "", "", "门禁较远或升级，请靠前或刷卡" },
            { "not JSON: the service's failure", "<html>busy</html>", "YES", "", "", "", kServiceFailureText },
        };
        showHub();
        auto& defaults = foundation::UserDefaults::standard();
        for (auto& c : cases) {
            // Each case scripts the door-key reply and sets or removes the stored status before
            // the tap, since the gate reads both.
            keys().scriptReply(c.reply);
            if (c.authenStatus)
                defaults.setString("authenStatus", *c.authenStatus);
            else
                defaults.remove("authenStatus");
            AppToast::shareInstance()->removeFromSuperview();
            tapTile(2);
            // An empty screen means the hub must stay on top.
            EXPECT_EQ(topClass(), c.screen.empty() ? "HouseKeepViewController" : c.screen) << c.name;
            auto popup = shownPopup();
            EXPECT_EQ(popup ? popup->titleLabel()->text() : "", c.popupTitle) << c.name;
            EXPECT_EQ(popup ? popup->messageLabel()->text() : "", c.popupMessage) << c.name;
            EXPECT_EQ(lastToast(), c.toast) << c.name;
            EXPECT_EQ(entryLogs(), std::vector<std::string> {}) << c.name << ": the gate writes no entry log";
            // The popup is dismissed and the stack popped back so the next case starts with no
            // popup and the hub on top.
            if (popup)
                popup->removeFromSuperview();
            navigation->popToRootViewController(false);
            settle();
        }
    }

    // The service answers 0 at appearance and 1 by the time of the tap; reaching the visitor
    // screen shows the gate asks again on tap and stores the new answer.
    TEST_F(ButlerHubTest, TheGateUsesItsOwnAnswerEvenBeforeTheAppearancesAnswerCame)
    {
        keys().setAuthStatus("1001", "0");
        showHub();
        ASSERT_EQ(hub->authStatus(), "0");
        keys().setAuthStatus("1001", "1");
        tapTile(2);
        EXPECT_EQ(topClass(), "NewVieitorViewController") << "the resident was granted the right since";
        EXPECT_EQ(hub->authStatus(), "1");
    }

    TEST_F(ButlerHubTest, PopupsGoAfterThreeSecondsOrWhenTheHubDisappears)
    {
        showHub();
        foundation::UserDefaults::standard().setString("authenStatus", "MID");
        keys().scriptReply(operatorstub::DoorKeyService::codeReply("IODB0002"));
        tapTile(2);
        ASSERT_TRUE(shownPopup());
        // The popup covers the hub's whole rect.
        EXPECT_EQ(hub->alertView()->frame(), hub->rect());
        // The pending popup is still up at 2.9 seconds and gone by 3.1, so it closes itself at
        // about three seconds.
        harness.advanceClock(2.9);
        EXPECT_TRUE(shownPopup());
        harness.advanceClock(0.2);
        EXPECT_FALSE(shownPopup());

        foundation::UserDefaults::standard().setString("authenStatus", "NO");
        tapTile(2);
        ASSERT_TRUE(shownPopup());
        // Five seconds pass, yet the not-authenticated popup must still be shown because it does
        // not close on a timer.
        harness.advanceClock(5);
        ASSERT_TRUE(shownPopup()) << "the authentication popup stays";
        // The popup's other button opens the address manager with isAddressSel 2 and showType 1,
        // and leaving the hub this way removes the popup.
        ASSERT_TRUE(harness.tap(hub->alertView()->otherButton()));
        settle();
        auto book = std::dynamic_pointer_cast<RoadAddressManageViewController>(topScreen());
        ASSERT_TRUE(book);
        EXPECT_EQ(book->isAddressSel(), 2);
        EXPECT_EQ(book->showType(), 1);
        EXPECT_FALSE(hub->alertView()->superview()) << "leaving the hub takes the popup away";
    }

}
}
