/*
 * Drives the door tab end to end against the door-key service and simulated door controllers. It
 * checks what the resident sees (toasts, pictures, popups, sound, vibration), what the service
 * logs for each attempt and what each controller recorded. A test adds controllers with addGate or
 * non-key devices with addNoise, then starts an attempt by tapping the door, shaking or calling
 * singleTap, and waits on the outcome with settle. Tests that run several attempts wait 3.1
 * seconds between them, after which the page accepts a new tap again (isWillClick).
 */
#include "tests/access/DoorTabFixture.h"

#include "access/DoorState.h"
#include "access/OpenDoorSettingViewController.h"
#include "app/WMAlertView.h"
#include "platform/kits/Statistics.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Switch.h"
#include "tests/render/Pixels.h"

using namespace doortab;

namespace {

class DoorTabTest : public DoorTabFixture {
protected:
    // Taps the door picture through the window, as a person would.
    void tapDoor()
    {
        // The first direct subview that carries a gesture recognizer is taken as the door picture.
        // An ASSERT inside this void helper only leaves the helper, so the caller keeps running
        // after a failed tap.
        for (auto& layer : page->view()->subviews()) {
            if (!layer->gestureRecognizers().empty()) {
                ASSERT_TRUE(harness.tap(layer));
                return;
            }
        }
        FAIL() << "no tap layer";
    }

    bool opened(const std::shared_ptr<ble::SimulatedDoorController>& gate)
    {
        // True only once the controller has recorded an open and the page shows its success
        // picture, openDoorImg2.
        return settle([&] { return !gate->record().opens.empty() && page->openDoorImg2(); }, 10);
    }

    std::vector<std::string> logged(const char* field) const
    {
        std::vector<std::string> values;
        // Takes one value per open log, in log order; record.at throws if a log lacks the field.
        for (auto& log : keys->openLogs())
            values.push_back(log.record.at(field));
        return values;
    }
};

}

TEST_F(DoorTabTest, TapOpensTheDoorWithSoundAndVibrationByTheSwitches)
{
    struct Case {
        const char* sound;
        const char* shake;
        size_t sounds;
        size_t vibrations;
    };
    // nullptr removes the switch setting entirely; with both settings removed, the tap gives
    // neither sound nor vibration.
    const Case cases[] { { "YES", "YES", 1, 1 }, { "YES", "NO", 1, 0 }, { "NO", "YES", 0, 1 }, { nullptr, nullptr, 0, 0 } };
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    watchCodes();
    size_t round { 0 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sound ? c.sound : "unset");
        // Cleared each round so that the sound and vibration counts below belong to this tap only.
        media::Sound::reset();
        auto& defaults = foundation::UserDefaults::standard();
        c.sound ? defaults.setString("soundEffectSwitch", c.sound) : defaults.remove("soundEffectSwitch");
        c.shake ? defaults.setString("shakeSwitch", c.shake) : defaults.remove("shakeSwitch");
        // Read just before the tap, so the logged openTime can be compared with the clock text at
        // the attempt.
        auto tapTime = DoorOpenLog::openTimeText(foundation::Clock::now());
        tapDoor();
        // round counts the finished attempts, so the second attempt waits for a second recorded
        // open (opens.size() > 1).
        ASSERT_TRUE(settle([&] { return north->record().opens.size() > round && page->openDoorImg2(); }, 10));
        ++round;
        EXPECT_EQ(lastToast(), "欢迎回家");
        EXPECT_FALSE(page->isWaitingShown());
        // The picture-shape checks and the snapshot run on the first attempt only.
        if (round == 1) {
            // Drawn for a full screen, the picture is taller than its frame under the bars: it keeps its shape.
            EXPECT_NE(page->openDoorImg2()->image().size().height / page->openDoorImg2()->image().size().width,
                page->openDoorImg2()->frame().height() / page->openDoorImg2()->frame().width());
            EXPECT_EQ(page->openDoorImg2()->contentMode(), ui::ContentMode::ScaleAspectFit);
            harness.snapshot("door_tab_opened");
        }
        size_t alerts = 0;
        for (auto& played : media::Sound::played())
            alerts += played.alert && played.file == "4514.wav";
        EXPECT_EQ(alerts, c.sounds);
        EXPECT_EQ(media::Sound::vibrationCount(), c.vibrations);
        ASSERT_TRUE(logsReach(round));
        auto log = keys->openLogs().back().record;
        EXPECT_EQ(log.at("result"), "true");
        EXPECT_EQ(log.at("resultReason"), "开门成功");
        EXPECT_EQ(log.at("openTime"), tapTime);
        EXPECT_FALSE(log.at("key").empty());
        // After 3.1 seconds the success picture is gone and the page takes taps again; the next
        // round depends on this.
        wait(3.1);
        EXPECT_TRUE(page->isWillClick());
        EXPECT_EQ(page->openDoorImg2(), nullptr);
    }
    auto seen = codes();
    // The codes were gathered over all four attempts, so each one needs to appear only once in the
    // list.
    EXPECT_NE(std::find(seen.begin(), seen.end(), GattManager::kConnecting), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), GattManager::kConnected), seen.end());
    // Four attempts give four logs, one per attempt.
    EXPECT_EQ(keys->openLogs().size(), 4u);
    EXPECT_EQ(kits::Statistics::shared().events().size() >= 4, true);
}

TEST_F(DoorTabTest, AShakeOpensTheDoorToo)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // A shake alone starts an attempt, and the statistics record it under its own event name.
    ASSERT_TRUE(harness.shake());
    EXPECT_TRUE(opened(north));
    bool recorded = false;
    for (auto& event : kits::Statistics::shared().events())
        recorded |= event.name == "opendoor_opendoor_shake";
    EXPECT_TRUE(recorded);
}

TEST_F(DoorTabTest, NoKeyInRangeAmongTwoNoiseDevicesTellsTheResidentToComeCloser)
{
    // Neither device carries a door key, so the search finds nothing to open.
    addNoise("Mi Band 4");
    addNoise("Living Room TV");
    harness.snapshot("door_tab_idle");
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->openDoorImg4() != nullptr; }, 5));
    EXPECT_EQ(lastToast(), "门禁较远或升级，请靠前或刷卡");
    ASSERT_TRUE(logsReach(1));
    EXPECT_EQ(logged("resultReason"), std::vector<std::string> { "未搜索到设备" });
    // With no device found, the log has no open time.
    EXPECT_EQ(logged("openTime"), std::vector<std::string> { "" });
}

TEST_F(DoorTabTest, NothingInRangeTimesOutAt24SecondsAndStopsTheSearch)
{
    page->singleTap();
    // The 24-second window is measured from when the search shows, not from the tap.
    ASSERT_TRUE(settle([&] { return page->isSearching(); }, 1));
    auto started = foundation::Clock::now();
    ASSERT_TRUE(settle([&] { return lastToast() == "搜索设备超时,开门失败!"; }, 30));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(foundation::Clock::now() - started);
    // Allows 24 s minus 100 ms up to 24 s plus 200 ms.
    EXPECT_GE(elapsed, 23900ms);
    EXPECT_LE(elapsed, 24200ms);
    EXPECT_FALSE(page->isSearching());
    ASSERT_TRUE(logsReach(1));
    EXPECT_EQ(logged("result"), std::vector<std::string> { "false" });
    EXPECT_EQ(logged("resultReason"), std::vector<std::string> { "开门失败" });

    // A door that comes into range after the time-out is not opened behind the resident's back.
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // Ten seconds give the late controller time to be linked if the search had kept running.
    wait(10);
    EXPECT_TRUE(north->record().links.empty());
    EXPECT_EQ(keys->openLogs().size(), 1u);
}

TEST_F(DoorTabTest, AnExpiredKeysControllerGetsNothingWhileTheFiveDayKeyOpens)
{
    // The East key expired a day ago, the North key runs five days and the West key eleven; no
    // West controller is added.
    keys->setGrants("1001",
        { Grant { "阳光花园", "BRK-Gate-East", "F0020001", -kDay }, Grant { "阳光花园", "BRK-Gate-North", "F0010002", kDay * 5 },
            Grant { "阳光花园", "BRK-Gate-West", "F0030001", kDay * 11 } });
    // East gets a different third addGate argument from North (-40 against -60), yet its expired
    // key keeps it from being linked.
    auto east = addGate("BRK-Gate-East", { "F0020001" }, -40);
    auto north = addGate("BRK-Gate-North", { "F0010002" }, -60);
    page->singleTap();
    EXPECT_TRUE(opened(north));
    EXPECT_TRUE(east->record().links.empty());
    // Exactly one frame goes to North, so the page does not try East first or repeat the send.
    EXPECT_EQ(north->record().frames.size(), 1u);
}

TEST_F(DoorTabTest, ServiceRefusalsShowTheirPopupsAndLogs)
{
    struct Case {
        std::vector<std::string> houses;
        const char* popupTitle; // nullptr: no popup
        const char* reason; // nullptr: no log
    };
    // The house list decides the reply: none, "3" or "4" give the unauthenticated popup; "2" with
    // "3" gives the in-progress popup; "1" gives none.
    const Case cases[] {
        { {}, "认证", "未认证" },
        { { "3" }, "认证", "未认证" },
        { { "4" }, "认证", "未认证" },
        { { "2", "3" }, "认证中", "认证中" },
        { { "1" }, nullptr, nullptr },
    };
    // The same scripted reply is used for every case, so only the houses differ between rounds.
    keys->scriptReply(operatorstub::DoorKeyService::codeReply("IODB0002"));
    size_t logs { 0 };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reason ? c.reason : "YES");
        setHouses(c.houses);
        page->singleTap();
        // The third picture appears in every case, whether or not a popup comes with it.
        ASSERT_TRUE(settle([&] { return page->openDoorImg3() != nullptr; }, 2));
        auto popup = page->alertView();
        if (c.popupTitle) {
            ASSERT_TRUE(popup && popup->superview());
            EXPECT_EQ(popup->titleLabel()->text(), c.popupTitle);
            // A log is expected only with a popup, so logs counts exactly those cases.
            ASSERT_TRUE(logsReach(++logs));
            EXPECT_EQ(keys->openLogs().back().record.at("resultReason"), c.reason);
        } else {
            EXPECT_TRUE(!popup || !popup->superview());
        }
        wait(3.1);
        // Removed so that a popup left from this round cannot satisfy the next round's checks.
        if (popup && popup->superview())
            popup->removeFromSuperview();
        EXPECT_TRUE(page->isWillClick());
    }
    EXPECT_EQ(keys->openLogs().size(), logs);

    // This code gives the failure picture and a toast instead of a popup, and is logged as a
    // failed opening.
    keys->scriptReply(operatorstub::DoorKeyService::codeReply("IOD0020"));
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->openDoorImg4() != nullptr; }, 2));
    EXPECT_EQ(lastToast(), "已认证的社区暂无开门服务哦");
    ASSERT_TRUE(logsReach(++logs));
    EXPECT_EQ(keys->openLogs().back().record.at("resultReason"), "开门失败");

    // A reply that is no document is the service's failure: nothing about the door, and no failed opening logged.
    wait(3.1);
    keys->scriptReply(std::string("<html>not json</html>"));
    // The request count taken before the tap shows when this attempt's request has been answered.
    auto asked = keys->doorRequests();
    page->singleTap();
    ASSERT_TRUE(settle([&] { return keys->doorRequests() > asked && net::HttpClient::inFlight() == 0; }, 2));
    EXPECT_EQ(lastToast(), kServiceFailureText);
    // The log count is unchanged, so an unreadable reply adds no log.
    EXPECT_EQ(keys->openLogs().size(), logs);
}

TEST_F(DoorTabTest, CancellingAnAuthenticationPopupTakesItsPictureAwayAndReopensAtOnce)
{
    struct Case {
        std::vector<std::string> houses;
        const char* popupTitle;
    };
    keys->scriptReply(operatorstub::DoorKeyService::codeReply("IODB0002"));
    for (auto& c : { Case { {}, "认证" }, Case { { "2", "3" }, "认证中" } }) {
        SCOPED_TRACE(c.popupTitle);
        setHouses(c.houses);
        page->singleTap();
        ASSERT_TRUE(settle([&] { return page->openDoorImg3() != nullptr; }, 2));
        auto popup = page->alertView();
        ASSERT_TRUE(popup && popup->superview());
        EXPECT_EQ(popup->titleLabel()->text(), c.popupTitle);
        auto picture = page->openDoorImg3();
        EXPECT_FALSE(page->isWillClick());
        // Laid out first so that the cancel button has its frame when the harness taps it.
        window->layoutIfNeeded();
        ASSERT_TRUE(harness.tap(popup->cancelButton()));
        EXPECT_EQ(popup->superview(), nullptr);
        EXPECT_EQ(picture->superview(), nullptr);
        EXPECT_EQ(page->openDoorImg3(), nullptr);
        // Cancelling takes the page straight back to accepting taps, without the 3.1-second wait
        // that follows other outcomes.
        EXPECT_TRUE(page->isWillClick());
        wait(3.1);
    }
}

TEST_F(DoorTabTest, APopupStandsInTheMiddleOfTheScreen)
{
    // The popups of every door page share one frame: equal margins at either side on any screen.
    for (auto size : { ui::Size { 375, 554 }, ui::Size { 320, 455 }, ui::Size { 414, 623 } }) {
        // For example, width 375 gives a frame 300 wide at x 37.5, so both margins are 37.5.
        auto frame = DoorState::popupFrame(ui::Rect(0, 0, size.width, size.height));
        EXPECT_DOUBLE_EQ(frame.minX(), size.width - frame.maxX()) << size.width;
        EXPECT_DOUBLE_EQ(frame.width(), size.width * 0.8) << size.width;
    }
    keys->scriptReply(operatorstub::DoorKeyService::codeReply("IODB0002"));
    setHouses({});
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->alertView() && page->alertView()->superview(); }, 2));
    auto popup = page->alertView();
    window->layoutIfNeeded();
    harness.snapshot("door_tab_popup");
    // What the popup changes on the screen, found in the pixels.
    auto shown = render::snapshot(*window);
    popup->setHidden(true);
    auto without = render::snapshot(*window);
    popup->setHidden(false);
    // minX starts past the last column and maxX before the first, so maxX stays -1 if no pixel
    // changes.
    int minX = shown.pixelWidth(), maxX = -1;
    pixels::forEach(shown, std::nullopt, [&](int x, int y) {
        if (pixels::at(shown, x, y) != pixels::at(without, x, y)) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    });
    ASSERT_GE(maxX, 0) << "the popup shows";
    // maxX is the last changed pixel column, so + 1 gives the popup's right edge; dividing by the
    // snapshot scale turns pixels into points.
    double left = minX / shown.scale(), right = window->bounds().width() - (maxX + 1) / shown.scale();
    EXPECT_NEAR(left, right, 1) << "left margin " << left << ", right margin " << right;
    // A popup that filled the screen's width would also have equal margins, so the margins must
    // also be larger than 10 points.
    EXPECT_GT(left, 10) << "a panel, not a band across the screen";
    ASSERT_TRUE(harness.tap(popup->cancelButton()));
}

TEST_F(DoorTabTest, TheAttemptsOwnReplyDecidesTheDoorRight)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // The door-key service reports authentication status "0" for this user, so the page refuses
    // before any controller is tried.
    keys->setAuthStatus("1001", "0");
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->alertView() != nullptr; }, 2));
    EXPECT_EQ(page->alertView()->titleLabel()->text(), "提示");
    EXPECT_EQ(page->alertView()->messageLabel()->text(), "认证失败");
    // The page takes taps again at once, and in the next 10 s it makes no link to the controller
    // in range.
    EXPECT_TRUE(page->isWillClick());
    wait(10);
    EXPECT_TRUE(north->record().links.empty());
}

TEST_F(DoorTabTest, ANetworkFailureKeepsTheLastGoodKeysAndReopensTheGate)
{
    auto keysBefore = page->doorState().dataArray;
    ASSERT_EQ(keysBefore.size(), 3u);
    // Points the door service at an address where the request fails, so the refresh on tap gets no
    // reply.
    foundation::Settings::shared().set("door_service_base", "http://127.0.0.1:1/");
    page->singleTap();
    ASSERT_TRUE(settle([&] { return lastToast() == "无法连接到网络，请检查网络后重试"; }, 2));
    EXPECT_TRUE(page->isWillClick());
    // The keys loaded in SetUp stay as they were, and no attempt is logged.
    EXPECT_EQ(page->doorState().dataArray, keysBefore);
    EXPECT_TRUE(keys->openLogs().empty());
}

TEST_F(DoorTabTest, ASilentControllerEndsInTheTimeOutAfter24Seconds)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // The controller never sends its ready value, so the exchange stalls until the page's watchdog
    // ends it.
    north->inject(ble::DoorFault::NoReady, -1);
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->isWaitingShown(); }, 2));
    EXPECT_TRUE(page->isWatchdogArmed());
    EXPECT_EQ(page->loadimageView()->contentMode(), ui::ContentMode::ScaleAspectFit)
        << "the animation's frames keep their shape in their box";
    harness.snapshot("door_tab_waiting");
    // What the waiting box changes on the screen: a box a little larger than the animation, in the middle of
    // what the page shows.
    auto waiting = render::snapshot(*window);
    page->loadimageView()->setHidden(true);
    auto without = render::snapshot(*window);
    page->loadimageView()->setHidden(false);
    // Same pixel comparison as the popup test, done in both directions to get the waiting box's
    // bounding rectangle.
    int minX = waiting.pixelWidth(), minY = waiting.pixelHeight(), maxX = -1, maxY = -1;
    pixels::forEach(waiting, std::nullopt, [&](int x, int y) {
        if (pixels::at(waiting, x, y) != pixels::at(without, x, y)) {
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    });
    ASSERT_GE(maxX, 0) << "the box shows";
    double scale = waiting.scale();
    ui::Rect box(minX / scale, minY / scale, (maxX - minX + 1) / scale, (maxY - minY + 1) / scale);
    // The page view's bounds in window coordinates, so the box is compared with the area between
    // the bars and not with the whole window.
    auto shown = page->view()->convertRectToView(page->view()->bounds(), nullptr);
    EXPECT_NEAR(box.midX(), shown.midX(), 1) << "centred across the screen";
    EXPECT_NEAR(box.midY(), shown.midY(), 1) << "and between the bars";
    EXPECT_LT(box.width(), shown.width() / 2) << "not a band across the page";
    EXPECT_GE(box.width(), 120);
    EXPECT_GE(box.height(), 60);
    ASSERT_TRUE(settle([&] { return lastToast() == "搜索设备超时,开门失败!"; }, 30));
    EXPECT_FALSE(page->isWaitingShown());
    EXPECT_FALSE(page->isSearching());
    wait(3.1);
    EXPECT_TRUE(page->isWillClick());
    EXPECT_TRUE(north->record().opens.empty());
}

TEST_F(DoorTabTest, LockAndLinkFailuresTellTheirOutcome)
{
    // A controller that does not know the key answers 01.
    auto north = addGate("BRK-Gate-North", { "F9999999" });
    page->singleTap();
    ASSERT_TRUE(settle([&] { return !north->record().results.empty(); }, 5));
    ASSERT_TRUE(logsReach(1));
    // A refusal from the lock is logged as a fault, not as a plain false.
    EXPECT_EQ(keys->openLogs().back().record.at("result"), "fault");
    EXPECT_EQ(keys->openLogs().back().record.at("resultReason"), "未打开蓝牙");
    EXPECT_FALSE(page->isWaitingShown());
    // The door stayed shut, and the page says so with the failure picture and a toast.
    EXPECT_EQ(lastToast(), "门禁未接受您的钥匙，开门失败");
    ASSERT_TRUE(page->openDoorImg4());
    EXPECT_TRUE(page->openDoorImg4()->superview());
    EXPECT_TRUE(north->record().opens.empty());
    wait(3.1);
    // The failure picture goes after the same 3.1 seconds as the success picture.
    EXPECT_FALSE(page->openDoorImg4());
    EXPECT_TRUE(page->isWillClick());
}

TEST_F(DoorTabTest, ARefusedLinkShowsTheFailurePopup)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // The controller refuses the page's link attempts, so the page ends on the failure popup
    // without sending a key.
    north->refuseConnections(100);
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->alertView() != nullptr; }, 10));
    EXPECT_EQ(page->alertView()->titleLabel()->text(), "开门失败");
    harness.snapshot("door_tab_failed");
    ASSERT_TRUE(logsReach(1));
    EXPECT_EQ(keys->openLogs().front().record.at("resultReason"), "开门失败");
    EXPECT_TRUE(north->record().opens.empty());
}

TEST_F(DoorTabTest, ADropMidExchangeIsFollowedByACleanExchangeAndNoFalseOpening)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // The link drops after part of a result has arrived; the page has to discard that partial
    // result and run the exchange again.
    north->inject(ble::DoorFault::DropAfterPartialResult);
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->openDoorImg2() != nullptr; }, 20));
    ASSERT_TRUE(logsReach(1));
    EXPECT_EQ(logged("result"), std::vector<std::string> { "true" });
    // The controller records two opens over the two exchanges, yet the service gets a single log,
    // and it reports success.
    EXPECT_EQ(north->record().opens.size(), 2u);
}

TEST_F(DoorTabTest, LeavingThePageStopsTheSearch)
{
    auto north = addGate("BRK-Gate-North", { "F0010001", "F0010002" });
    // The controller's advertising is delayed by 5 s, so the page is still searching when the
    // settings page is pushed over it.
    north->setAdvertisingDelay(5s);
    page->singleTap();
    ASSERT_TRUE(settle([&] { return page->isSearching(); }, 1));
    navigation->pushViewController(std::make_shared<OpenDoorSettingViewController>(), false);
    wait(30);
    EXPECT_TRUE(north->record().links.empty());
    EXPECT_TRUE(keys->openLogs().empty());
    EXPECT_FALSE(page->isSearching());
}

TEST_F(DoorTabTest, SettingsPageShowsAndStoresTheSwitches)
{
    // Set before the settings page is pushed, so its switch reads YES; the unset sound setting
    // shows as off.
    foundation::UserDefaults::standard().setString("shakeSwitch", "YES");
    navigation->pushViewController(std::make_shared<OpenDoorSettingViewController>(), false);
    auto settings = std::dynamic_pointer_cast<OpenDoorSettingViewController>(navigation->topViewController());
    ASSERT_TRUE(settings);
    window->layoutIfNeeded();
    EXPECT_FALSE(settings->soundEffectSwitch()->isOn());
    EXPECT_TRUE(settings->shakeSwitch()->isOn());
    media::Sound::reset();
    ASSERT_TRUE(harness.tap(settings->soundEffectSwitch()));
    EXPECT_EQ(foundation::UserDefaults::standard().string("soundEffectSwitch"), "YES");
    ASSERT_EQ(media::Sound::played().size(), 1u);
    EXPECT_EQ(media::Sound::played()[0].file, "4514.wav");
    // This tap turns the shake switch off, which stores NO and does not vibrate; turning it back
    // on vibrates once.
    ASSERT_TRUE(harness.tap(settings->shakeSwitch()));
    EXPECT_EQ(foundation::UserDefaults::standard().string("shakeSwitch"), "NO");
    EXPECT_EQ(media::Sound::vibrationCount(), 0u);
    ASSERT_TRUE(harness.tap(settings->shakeSwitch()));
    EXPECT_EQ(media::Sound::vibrationCount(), 1u);
    harness.snapshot("door_settings");
}
