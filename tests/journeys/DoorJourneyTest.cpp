#include "access/DoorFeedback.h"
#include "access/OpenDoorSettingViewController.h"
#include "access/OpenDoorViewController.h"
#include "app/RequestFailure.h"
#include "home/butler/HouseKeepViewController.h"
#include "platform/ble/DemoDoorControllers.h"
#include "platform/ble/SimulatedAir.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Switch.h"
#include "server/DoorKeyService.h"
#include "tests/journeys/SignedInJourney.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDoorTab = 2;

// The demo resident on the door tab, with the demo's door controllers of the setting: every outcome that leaves the
// door shut is told on the page.
class DoorJourney : public journeytest::SignedInJourney {
protected:
    void TearDown() override
    {
        SignedInJourney::TearDown();
        ble::SimulatedAir::shared().reset();
        foundation::Settings::shared().set("demo_door_controllers", "");
    }

    void installControllers(const std::string& setting)
    {
        ble::SimulatedAir::shared().reset();
        foundation::Settings::shared().set("demo_door_controllers", setting);
        ASSERT_EQ(ble::DemoDoorControllers::installFromSettings(), 1u);
    }

    std::shared_ptr<OpenDoorViewController> openDoorTab()
    {
        auto stack = openTab(kDoorTab);
        return stack ? std::dynamic_pointer_cast<OpenDoorViewController>(stack->topViewController()) : nullptr;
    }

    // Runs the app, moving its clock in steps of a tenth of a second, until the condition holds or the seconds are
    // spent.
    bool runFor(double seconds, const std::function<bool()>& condition)
    {
        for (double spent = 0; spent <= seconds; spent += 0.1) {
            settle();
            if (condition())
                return true;
            harness.advanceClock(0.1);
        }
        return condition();
    }

    operatorstub::DoorKeyService& doorKeys() { return services.module<operatorstub::DoorKeyService>(); }
};

// A controller that does not take the resident's keys answers that the door stays shut: the page shows the failure
// picture and says why, and lets the resident try again once the picture goes.
TEST_F(DoorJourney, ADoorTheLockRefusesIsToldWithTheFailurePicture)
{
    installControllers("BRK-Gate-North:ZZZZ0001");
    launch();
    settle();
    auto page = openDoorTab();
    ASSERT_TRUE(page);
    AppToast::shareInstance()->removeFromSuperview();
    page->singleTap();
    ASSERT_TRUE(runFor(10, [&] { return !toastText().empty(); })) << "the attempt ends in words";
    EXPECT_EQ(toastText(), "门禁未接受您的钥匙，开门失败");
    ASSERT_TRUE(page->openDoorImg4()) << "the failure picture";
    EXPECT_TRUE(page->openDoorImg4()->superview());
    EXPECT_FALSE(page->isWaitingShown());
    harness.snapshot("journey-door-refused");
    ASSERT_TRUE(runFor(4, [&] { return !page->openDoorImg4(); })) << "the picture goes after its time";
    EXPECT_TRUE(page->isWillClick());
}

// The keys asked for when the tab comes on screen: a reply that holds no answer (empty, blank, not JSON) is a failed
// request, told as the service's failure (the network did not fail); the keys of the last answer stay.
TEST_F(DoorJourney, AnEmptyKeyReplyOnComingToTheTabIsToldAsAFailure)
{
    launch();
    settle();
    auto page = openDoorTab();
    ASSERT_TRUE(page);
    auto keys = page->doorState().dataArray;
    ASSERT_FALSE(keys.empty()) << "the demo resident holds keys";
    for (auto* reply : { "", "  \n", "<html><body>维护中</body></html>" }) {
        SCOPED_TRACE(reply);
        doorKeys().scriptReply(std::string(reply));
        openTab(0);
        AppToast::shareInstance()->removeFromSuperview();
        auto again = openDoorTab();
        ASSERT_EQ(again, page);
        settle();
        EXPECT_EQ(toastText(), kServiceFailureText);
        EXPECT_EQ(page->doorState().dataArray, keys);
    }
    doorKeys().scriptReply(std::nullopt);
}

// A tap to open asks the service for the door right: a reply that is no answer of the service says that the service
// did not answer, never a fact about the door ("门禁较远或升级…"), and logs no failed opening; the network's text is
// said only when the network failed.
TEST_F(DoorJourney, AKeyReplyThatIsNoAnswerIsTheServicesFailureNotTheDoors)
{
    launch();
    settle();
    auto page = openDoorTab();
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->doorState().dataArray.empty()) << "the demo resident holds keys";
    for (auto* reply : { "", "<html><body>维护中</body></html>", "{\"message\":\"busy\"}" }) {
        SCOPED_TRACE(reply);
        doorKeys().scriptReply(std::string(reply));
        doorKeys().clearRecords();
        AppToast::shareInstance()->removeFromSuperview();
        ASSERT_TRUE(page->isWillClick());
        page->singleTap();
        settle();
        ASSERT_EQ(doorKeys().doorRequests(), 1u) << "the tap asked the service";
        EXPECT_EQ(toastText(), kServiceFailureText);
        EXPECT_TRUE(doorKeys().openLogs().empty()) << "nothing happened at the door to log";
        harness.snapshot("journey-door-no-answer");
        // The page lets the resident try again.
        openTab(0);
        ASSERT_EQ(openDoorTab(), page);
        settle();
    }
    doorKeys().scriptReply(std::nullopt);

    server.stop();
    AppToast::shareInstance()->removeFromSuperview();
    page->singleTap();
    settle();
    EXPECT_EQ(toastText(), kNoNetworkText) << "no reply at all: the network's text";
}
// The door right asked when a tab comes on screen: on the door tab its failure is told (a toast of its failure
// text, counted as told); on the butler tab it only refreshes a right that is shown nowhere and that the visitor
// gate asks anew, so its failure is kept quiet with the reason, never toasted over the tab nor lost uncounted.
TEST_F(DoorJourney, ADoorRightThatDidNotComeOnATabIsToldOnTheDoorTabAndQuietOnTheButlerTab)
{
    launch();
    settle();
    auto door = openDoorTab();
    ASSERT_TRUE(door);
    auto butlerStack = openTab(1);
    ASSERT_TRUE(butlerStack);
    auto butler = std::dynamic_pointer_cast<HouseKeepViewController>(butlerStack->topViewController());
    ASSERT_TRUE(butler);
    openTab(0);
    doorKeys().scriptReply(std::string(""));

    struct Case {
        const char* name;
        int tab;
        long told;
        long quiet;
        const char* toast;
    };
    const Case cases[] = {
        { "the door tab", kDoorTab, 1, 0, kServiceFailureText },
        { "the butler tab", 1, 0, 1, "" },
    };
    for (const auto& tab : cases) {
        SCOPED_TRACE(tab.name);
        doorKeys().clearRecords();
        AppToast::shareInstance()->removeFromSuperview();
        auto told = RequestFailure::toldCount();
        auto quiet = RequestFailure::quietCount();
        openTab(tab.tab);
        settle();
        ASSERT_EQ(doorKeys().doorRequests(), 1u) << "the tab asked for the door right";
        EXPECT_EQ(RequestFailure::toldCount() - told, tab.told);
        EXPECT_EQ(RequestFailure::quietCount() - quiet, tab.quiet);
        EXPECT_EQ(toastText(), tab.toast);
        openTab(0);
    }
    doorKeys().scriptReply(std::nullopt);
}

// A switch turned on the door's settings page is on the phone's storage half a second later, though the page asks for
// no save and the app does not end: an app killed after that starts with the switch on.
TEST_F(DoorJourney, ASwitchTurnedOnTheSettingsPageIsKeptHalfASecondLaterWithoutTheAppEnding)
{
    launch();
    settle();
    auto stack = openTab(kDoorTab);
    ASSERT_TRUE(stack);
    ASSERT_TRUE(harness.tapText("设置"));
    settle();
    auto settings = std::dynamic_pointer_cast<OpenDoorSettingViewController>(stack->topViewController());
    ASSERT_TRUE(settings);
    auto file = foundation::UserDefaults::standard().file();
    auto kept = [&] { return foundation::UserDefaults(file).string(DoorFeedback::kSoundKey); };
    ASSERT_NE(kept(), "YES");

    foundation::Clock::setNow(foundation::Clock::now());
    ASSERT_TRUE(harness.tap(settings->soundEffectSwitch()));
    EXPECT_TRUE(settings->soundEffectSwitch()->isOn());
    foundation::RunLoop::main().drain();
    EXPECT_NE(kept(), "YES") << "changes close together share the write that comes due";
    harness.advanceClock(0.5);
    EXPECT_EQ(kept(), "YES");
}

}
