/*
 * Checks the home page's visitor tile. A tap asks for the resident's houses and the door-key
 * service's answer, then opens the visitor invitation, shows a popup or shows a toast.
 * answerHouses serves a house list with given authen values, and keys() sets the service's right
 * and scripted reply. reappear pushes and pops a screen so the page's key prefetch runs again with
 * the right just set. tapTile waits until no request is in flight, and shownPopup counts the
 * page's alert only while it sits in a view.
 */
#include "tests/home/tab/HomeDoorFixture.h"

#include "access/visitors/NewVieitorViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "app/LoginConfig.h"
#include "app/WMAlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <optional>

using namespace homedoor;

namespace {

constexpr const char* kHousesPath { "kvtapp/rest/crmServiceInfo/getBuildLocation" };

// The home page's "访客通行" tile: the authentication summary, then the door-key service's word before the
// visitor invitation opens.
class HomeVisitorGateTest : public HomeDoorFixture {
protected:
    // The houses the summary reads, by their "authen" values.
    void answerHouses(const std::vector<std::string>& authen)
    {
        // Every house shares building B1 and differs only in its authen value; { "2" } gives one
        // house with authen 2.
        std::string items;
        for (auto& value : authen)
            items += "<buildingLocation><buildingId>B1</buildingId><authen>" + value + "</authen></buildingLocation>";
        server.handle(kHousesPath, [items](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = "<list>" + items + "</list>";
            return reply;
        });
    }

    // The page appears again, so that its key prefetch runs with the service's door right of now.
    void reappear()
    {
        // Pushing and popping without animation makes the page appear again, which starts its
        // prefetch. settle then waits, with the limit 2, until no HTTP request is in flight.
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        navigation->popViewController(false);
        settle([] { return net::HttpClient::inFlight() == 0; }, 2);
    }

    void tapTile()
    {
        page->communityServiceItemClickHandler(0);
        settle([&] { return net::HttpClient::inFlight() == 0; }, 2);
        window->layoutIfNeeded();
    }

    std::shared_ptr<WMAlertView> shownPopup() const
    {
        auto popup = page->alertView();
        // An alert that was created but later removed from its superview counts as no popup.
        return popup && popup->superview() ? popup : nullptr;
    }
};

TEST_F(HomeVisitorGateTest, TheServiceAndTheLastPrefetchDecideWhetherTheInvitationOpens)
{
    using operatorstub::DoorKeyService;
    struct Case {
        const char* label;
        std::string prefetchRight;
        std::vector<std::string> houses;
        std::optional<std::string> reply; // none: the service's own answer
        bool opens;
        const char* popupTitle;
        const char* popupMessage;
        const char* toast;
    };
    // A prefetch right of 0 alone blocks the invitation with a 提示 popup, even though the service
    // now answers with the right 1. With right 1 and a scripted code, the houses decide the popup:
    // none, 3 or 4 ask to authenticate, 2 says pending, and 1 shows nothing. IOD0020, IOD9999 and
    // a non-JSON body each end in a toast.
    const Case cases[] {
        { "right 1", "1", { "1" }, std::nullopt, true, nullptr, nullptr, "" },
        { "right 0", "0", { "1" }, std::nullopt, false, "提示", "认证失败", "" },
        { "no house", "1", {}, DoorKeyService::codeReply("IODB0002"), false, "认证", "先认证才可以开门哦!", "" },
        { "rejected", "1", { "3" }, DoorKeyService::codeReply("IODB0002"), false, "认证", "先认证才可以开门哦!", "" },
        { "cancelled", "1", { "4" }, DoorKeyService::codeReply("IODB0002"), false, "认证", "先认证才可以开门哦!", "" },
        { "pending", "1", { "2" }, DoorKeyService::codeReply("IODB0002"), false, "认证中",
            "物业人员会尽快为您认证，请等待通知哦", "" },
        { "authenticated", "1", { "1" }, DoorKeyService::codeReply("IODB0002"), false, nullptr, nullptr, "" },
        { "no door service", "1", { "1" }, DoorKeyService::codeReply("IOD0020"), false, nullptr, nullptr,
            "已认证的社区暂无开门服务哦" },
        { "other code", "1", { "1" }, DoorKeyService::codeReply("IOD9999"), false, nullptr, nullptr,
            "门禁较远或升级，请靠前或刷卡" },
        { "not JSON: the service's failure", "1", { "1" }, std::string("<html/>"), false, nullptr, nullptr,
            kServiceFailureText },
    };
    for (auto& c : cases) {
        // nullopt clears any scripted reply, so the prefetch gets the service's own answer with
        // this case's right.
        keys().scriptReply(std::nullopt);
        keys().setAuthStatus("1001", c.prefetchRight);
        reappear();
        // The stored door state may open only when the prefetch right was "1"; otherwise the case
        // would not start from the state it names.
        ASSERT_EQ(shake().doorState().mayOpen(), c.prefetchRight == "1") << c.label;
        // The gate's own reply carries the right "1" whatever the prefetch said.
        keys().setAuthStatus("1001", std::string("1"));
        keys().scriptReply(c.reply);
        answerHouses(c.houses);
        AppToast::shareInstance()->removeFromSuperview();
        tapTile();

        auto invitation = std::dynamic_pointer_cast<NewVieitorViewController>(navigation->topViewController());
        EXPECT_EQ(invitation != nullptr, c.opens) << c.label;
        auto popup = shownPopup();
        EXPECT_EQ(popup != nullptr, c.popupTitle != nullptr) << c.label;
        if (popup && c.popupTitle) {
            EXPECT_EQ(popup->titleLabel()->text(), c.popupTitle) << c.label;
            EXPECT_EQ(popup->messageLabel()->text(), c.popupMessage) << c.label;
        }
        EXPECT_EQ(lastToast(), c.toast) << c.label;
        if (popup)
            popup->removeFromSuperview();
        // Returning to the root puts the home page back on top for the next case's reappear and
        // tap.
        navigation->popToRootViewController(false);
    }
}

TEST_F(HomeVisitorGateTest, PopupsThatNeedNoAnswerGoAfterThreeSecondsAndTheOtherOpensTheAddressBook)
{
    // Authen 2 gives the pending popup, which is still shown at 2.9 and gone by 3.1. An empty
    // house list gives the authenticate popup, which is still shown after 4.
    answerHouses({ "2" });
    keys().scriptReply(operatorstub::DoorKeyService::codeReply("IODB0002"));
    tapTile();
    ASSERT_TRUE(shownPopup());
    wait(2.9);
    EXPECT_TRUE(shownPopup());
    wait(0.2);
    EXPECT_FALSE(shownPopup());

    answerHouses({});
    tapTile();
    auto popup = shownPopup();
    ASSERT_TRUE(popup);
    wait(4);
    ASSERT_TRUE(shownPopup()) << "the authenticate popup waits for the resident";
    ASSERT_TRUE(harness.tap(popup->otherButton()));
    foundation::RunLoop::main().drain();
    auto book = std::dynamic_pointer_cast<RoadAddressManageViewController>(navigation->topViewController());
    ASSERT_TRUE(book);
    // The address book opens with isAddressSel 2 and showType 1.
    EXPECT_EQ(book->isAddressSel(), 2);
    EXPECT_EQ(book->showType(), 1);
    EXPECT_FALSE(popup->superview()) << "leaving the page took the popup away";
}

TEST_F(HomeVisitorGateTest, ASignedOutResidentSeesNothingAndAFailedRequestSaysSo)
{
    // Signed out, a tap sends no request and shows nothing.
    LoginConfig::Instance().clearUserInfo();
    tapTile();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(lastToast(), "");
    EXPECT_FALSE(shownPopup());
    EXPECT_EQ(navigation->topViewController(), page);

    LoginConfig::Instance().saveUserInfo(Record { { "userId", "1001" }, { "userAccount", "13800131001" } }, 2);
    answerHouses({ "1" });
    // A 502 from the door-key path is reported with the service-failure text, and the page stays
    // on top.
    server.handle(operatorstub::DoorKeyService::kOpenDoorPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.status = 502;
        return reply;
    });
    tapTile();
    EXPECT_EQ(lastToast(), kServiceFailureText) << "the service answered with an error, the network did not fail";
    EXPECT_EQ(navigation->topViewController(), page);
}

}
