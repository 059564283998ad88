#include "access/DoorKeyClient.h"
#include "access/visitors/MyVisitorTableViewCell.h"
#include "access/visitors/MyVisitorViewController.h"
#include "access/visitors/NewVieitorViewController.h"
#include "access/visitors/TimeViewController.h"
#include "access/visitors/VisitorDetailViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/MainViewController.h"
#include "app/Screens.h"
#include "boot/RegisterScreens.h"
#include "centre/PersonalCenterViewController.h"
#include "home/tab/HomeViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/SocialKit.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/QRCode.h"
#include "platform/net/Http.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "server/VisitorService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/StandInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using operatorstub::VisitorService;

// Parses with the "yyyy-MM-dd HH:mm" pattern. If the text does not parse, it gives a
// default-constructed TimePoint instead of failing, so a mistyped literal shows up as a wrong
// clock.
foundation::Clock::TimePoint localTime(const std::string& text)
{
    return foundation::DateFormat::parse(text, "yyyy-MM-dd HH:mm").value_or(foundation::Clock::TimePoint {});
}

// The demo resident signs in, taps "访客通行" on the home tab and invites a visitor, against the stand-in
// operator with its demo data and every service module; WeChat is on the phone once the resident is in.
class VisitorJourney : public journeytest::StandInJourney {
protected:
    // Sets the app clock to 09:30 on 28 February, half an hour before the start time that fill
    // picks. The visitor service gets a lambda, so it reads Clock::now at each call rather than
    // keeping a copy of 09:30.
    void prepareServices() override
    {
        foundation::Clock::setNow(localTime("2016-02-28 09:30"));
        visitors().setNow([] { return foundation::Clock::now(); });
    }

    VisitorService& visitors() { return services.module<VisitorService>(); }

    // Also lets the pages' animations end.
    void settle()
    {
        // The base settle runs first. Then animations are finished, the main run loop is drained
        // and the window is laid out, so the harness finds views in their final frames. The app
        // check covers a settle called before launch.
        StandInJourney::settle();
        ui::View::finishAllAnimations();
        foundation::RunLoop::main().drain();
        if (app)
            app->window()->layoutIfNeeded();
    }

    // Fatal asserts here only leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test.
    void signIn()
    {
        // Visitor passes open doors: only a resident with an authenticated house gets them.
        auto tabs = signInWithSmsCode("13800138000");
        ASSERT_TRUE(tabs);
        // The selected tab must be a navigation controller; otherwise homeStack stays null and the
        // next assert stops.
        homeStack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        ASSERT_TRUE(homeStack);
        settle();
        ASSERT_TRUE(std::dynamic_pointer_cast<HomeViewController>(homeStack->topViewController()));
        // WeChat is on the phone from now on (before, the app would have offered the WeChat sign-in).
        ui::Application::shared().setCanOpenScheme("weixin", true);
    }

    // Uses EXPECT because it returns a value. It gives null when the home tab's gate did not push
    // the invitation page, and callers ASSERT on that.
    std::shared_ptr<NewVieitorViewController> openInvitation()
    {
        EXPECT_TRUE(harness.tapText("访客通行"));
        settle();
        auto page = std::dynamic_pointer_cast<NewVieitorViewController>(homeStack->topViewController());
        EXPECT_TRUE(page) << "the gate let the resident in";
        return page;
    }

    // The button pushes a TimeViewController. giveTimeString sets the time directly, and the
    // confirm tap returns to the invitation page.
    void pickTime(const std::shared_ptr<ui::Button>& button, const std::string& time)
    {
        ASSERT_TRUE(harness.tap(button));
        settle();
        auto timePage = std::dynamic_pointer_cast<TimeViewController>(homeStack->topViewController());
        ASSERT_TRUE(timePage);
        timePage->giveTimeString(time);
        ASSERT_TRUE(harness.tap(timePage->confirmButton()));
        settle();
    }

    // Each field is tapped before typing, so the text goes to the focused field. "来访目的" opens the
    // purpose choice and "访友" picks it. One tap on the car switch makes the request carry driveCar
    // "是". The times run from 28 February 10:00 to 2 March 10:00.
    void fill(const std::shared_ptr<NewVieitorViewController>& page, const std::string& name)
    {
        ASSERT_TRUE(harness.tap(page->nameField()));
        harness.type(name);
        ASSERT_TRUE(harness.tap(page->numberField()));
        harness.type("2");
        ASSERT_TRUE(harness.tapText("来访目的"));
        settle();
        ASSERT_TRUE(harness.tapText("访友"));
        settle();
        ASSERT_TRUE(harness.tap(page->carSwitch()));
        pickTime(page->startButton(), "2016-02-28 10:00");
        pickTime(page->endButton(), "2016-03-02 10:00");
    }

    // Messages of the alerts on screen right now, in the order visibleAlerts gives them.
    static std::vector<std::string> alertMessages()
    {
        std::vector<std::string> messages;
        for (auto& alert : ui::AlertView::visibleAlerts())
            messages.push_back(alert->message());
        return messages;
    }

    // Text of the shared toast only while it is attached to a superview and has a label; otherwise
    // an empty string.
    static std::string toast()
    {
        auto shown = AppToast::shareInstance();
        return shown->superview() && shown->textLabel() ? shown->textLabel()->text() : std::string();
    }

    // The home tab's stack, set by signIn. Pages are pushed, popped and inspected through it.
    std::shared_ptr<ui::NavigationController> homeStack;
};

TEST_F(VisitorJourney, TheResidentInvitesAVisitorSharesAndSavesThePassAndFindsItInTheList)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto page = openInvitation();
    ASSERT_TRUE(page);
    // Read after sign-in, so the expected ownerId is the id that sign-in stored for this resident.
    auto owner = foundation::UserDefaults::standard().string("User_UserId_Key").value_or("");
    fill(page, "王五");
    harness.snapshot("journey-visitor-invitation");
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();

    // The body of the last pass request, decoded into ordered pairs. Comparing vectors checks the
    // field order as well as the values.
    auto form = net::formDecode(server.lastRequestTo(VisitorService::kPassPath)->body);
    // The start time is sent as picked, but the end time carries the "至" prefix. rst is whatever
    // DoorKeyClient::deviceText(false) yields.
    auto expected = std::vector<std::pair<std::string, std::string>> { { "ownerId", owner }, { "projectId", "7" },
        { "visitorName", "王五" }, { "total", "2" }, { "target", "访友" }, { "driveCar", "是" }, { "times", "1" },
        { "startTime", "2016-02-28 10:00" }, { "endTime", "至2016-03-02 10:00" }, { "version", "1.0" },
        { "rst", DoorKeyClient::deviceText(false) } };
    EXPECT_EQ(form, expected);
    EXPECT_EQ(alertMessages(), std::vector<std::string> { "邀请访客成功!" });
    // Exactly one pass was made. It is copied so later checks compare against its key and keyUrl.
    ASSERT_EQ(visitors().passes().size(), 1u);
    auto pass = visitors().passes()[0];

    // The square on the page, as drawn in the window, scans to the pass's key.
    harness.advanceClock(1.6);
    // The clock was moved 1.6 s first, so that time has passed before the page is snapshotted.
    settle();
    auto square = page->keyurlView();
    ASSERT_TRUE(square);
    // The window is saved to a file and that file is scanned, so the check covers the drawn pixels
    // and not only the page's model.
    auto shot = harness.snapshot("journey-visitor-pass");
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromFile(shot)), pass.key);

    // Again: the pass goes to a WeChat chat, then to the album.
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();
    // The same confirm button now opens a choice that offers both WeChat and the album.
    ASSERT_TRUE(harness.findByText("微信好友"));
    ASSERT_TRUE(harness.findByText("保存到本地"));
    ASSERT_TRUE(harness.pressAlertButton("微信好友"));
    settle();
    // A reference, so later reads see every share the kit records. Exactly one share means the
    // WeChat choice sent the pass once.
    auto& shares = kits::SocialKit::shared().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].content.url, pass.keyUrl);
    EXPECT_EQ(shares[0].content.resourceUrl, pass.keyUrl);
    EXPECT_EQ(shares[0].content.title, "栖邻汇");
    EXPECT_EQ(shares[0].content.text, "欢迎来到澜庭社区，使用二维码在门前扫描开门");
    // A second tap reopens the choice, this time for the album.
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();
    ASSERT_TRUE(harness.pressAlertButton("保存到本地"));
    settle();
    auto photos = media::PhotoAlbum::savedPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromFile(photos[0])), pass.key);
    EXPECT_EQ(toast(), "已保存到本地相册");
    // Sharing and saving reuse the pass; neither one asks for another.
    EXPECT_EQ(visitors().passes().size(), 1u);

    // The list, opened as a new entry would, shows the pass; its detail spans 28 February to 2 March.
    homeStack->popToRootViewController(false);
    // Pushed from a popped-to-root stack the same way a new entry opens it, so the list fetches
    // its rows afresh.
    homeStack->pushViewController(Screens::make(Screens::shared().myVisitor, "MyVisitorViewController"), false);
    settle();
    auto cells = harness.findAll<MyVisitorTableViewCell>();
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->VisitorName()->text(), "王五");
    // The list shows the picked times with seconds added: "2016-02-28 10:00" appears as
    // "2016-02-28 10:00:00".
    EXPECT_EQ(cells[0]->startTimeLabel()->text(), "2016-02-28 10:00:00");
    EXPECT_EQ(cells[0]->endTimeLabel()->text(), "2016-03-02 10:00:00");
    EXPECT_EQ(cells[0]->YorNlabel()->text(), "有效");
    ASSERT_TRUE(harness.tap(cells[0]));
    settle();
    auto detail = std::dynamic_pointer_cast<VisitorDetailViewController>(homeStack->topViewController());
    ASSERT_TRUE(detail);
    // The detail shows the end with the same "至" prefix that was sent, and "是" for driving a car.
    EXPECT_TRUE(harness.findByText("至2016-03-02 10:00:00"));
    EXPECT_TRUE(harness.findByText("是"));
    EXPECT_EQ(media::QRCode::scan(detail->qrView()->image()), pass.key);
}

TEST_F(VisitorJourney, RefusedPassesAndAnEndBeforeTheStartLeaveThePageAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // A limit of 0 makes the operator refuse the first pass with the maximum-count message.
    visitors().setPassLimit(0);
    auto page = openInvitation();
    ASSERT_TRUE(page);
    fill(page, "王五");
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();
    EXPECT_EQ(alertMessages(), std::vector<std::string> { "业主申请访客二维码已达最大次数!" });
    harness.advanceClock(3.1);
    settle();

    visitors().setPassLimit(10);
    // Limit restored, but the next pass reply is scripted as a failure code, which the page
    // reports as a failed application.
    visitors().scriptPassReply(R"({"code":"IOD0010","subCode":"IOD0010.9"})");
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();
    EXPECT_EQ(alertMessages(), std::vector<std::string> { "业主申请访客二维码失败!" });
    harness.advanceClock(3.1);
    settle();
    // After both refusals the page has not switched to sharing, and the typed name is still there.
    EXPECT_FALSE(page->share());
    EXPECT_EQ(page->nameField()->text(), "王五");

    // The request count is taken before the bad end time. 09:59 is earlier than the 10:00 start,
    // so the page must stop on the toast and send nothing new.
    auto sent = server.requestsTo(VisitorService::kPassPath).size();
    pickTime(page->endButton(), "2016-02-28 09:59");
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    settle();
    EXPECT_EQ(toast(), "有效时间的结束时间不能早于开始时间");
    EXPECT_EQ(server.requestsTo(VisitorService::kPassPath).size(), sent);
}

TEST_F(VisitorJourney, ThePassDetailsSendButtonOffersThePassAsTheInvitationDoes)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    auto invitation = openInvitation();
    ASSERT_TRUE(invitation);
    fill(invitation, "赵六");
    ASSERT_TRUE(harness.tap(invitation->confirmButton()));
    settle();
    // A successful invitation first, so the list and its detail have a pass to show.
    ASSERT_EQ(visitors().passes().size(), 1u);
    auto pass = visitors().passes()[0];
    harness.advanceClock(1.6);
    settle();

    homeStack->popToRootViewController(false);
    homeStack->pushViewController(Screens::make(Screens::shared().myVisitor, "MyVisitorViewController"), false);
    settle();
    auto cells = harness.findAll<MyVisitorTableViewCell>();
    ASSERT_EQ(cells.size(), 1u);
    ASSERT_TRUE(harness.tap(cells[0]));
    settle();
    auto detail = std::dynamic_pointer_cast<VisitorDetailViewController>(homeStack->topViewController());
    ASSERT_TRUE(detail);

    // To a WeChat chat, through the same helper and with the same words as the invitation.
    ASSERT_TRUE(harness.tap(detail->sendButton()));
    settle();
    ASSERT_TRUE(harness.findByText("微信好友"));
    ASSERT_TRUE(harness.findByText("保存到本地"));
    harness.snapshot("journey-visitor-detail-send");
    ASSERT_TRUE(harness.pressAlertButton("微信好友"));
    settle();
    auto& shares = kits::SocialKit::shared().shares();
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].content.url, pass.keyUrl);
    EXPECT_EQ(shares[0].content.resourceUrl, pass.keyUrl);
    // Compared with the invitation page's constants, so both pages share one title and one text.
    EXPECT_EQ(shares[0].content.title, NewVieitorViewController::kShareTitle);
    EXPECT_EQ(shares[0].content.text, NewVieitorViewController::kShareText);

    // To the album: the pass's picture, which scans to its key.
    ASSERT_TRUE(harness.tap(detail->sendButton()));
    settle();
    ASSERT_TRUE(harness.pressAlertButton("保存到本地"));
    settle();
    auto photos = media::PhotoAlbum::savedPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromFile(photos[0])), pass.key);
    EXPECT_EQ(toast(), "已保存到本地相册");

    // Without WeChat on the phone only the album is offered.
    ui::Application::shared().setCanOpenScheme("weixin", false);
    // With the weixin scheme now unopenable, the choice drops WeChat and keeps the album.
    ASSERT_TRUE(harness.tap(detail->sendButton()));
    settle();
    EXPECT_FALSE(harness.findByText("微信好友"));
    EXPECT_TRUE(harness.findByText("保存到本地"));
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    settle();
    // Cancelling adds no share and leaves the detail page on top.
    EXPECT_EQ(shares.size(), 1u);
    EXPECT_EQ(homeStack->topViewController(), detail);
}

// The visitor list asks a service that may take up to a minute: while it asks, the list says so, never a bare list
// that looks like a resident without visitors; a failure then stands in the rows' place with 重新加载, and asked
// again the rows come.
TEST_F(VisitorJourney, TheVisitorListSaysItIsAskingUntilTheListOrItsFailureComes)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    // Flags written by the server's thread and read by the test's thread, hence atomics.
    struct Gate {
        std::atomic<bool> asked { false };
        std::atomic<bool> answer { false };
    };
    // Shared with the server's thread, which may outlive a failed test's body.
    auto gate = std::make_shared<Gate>();
    // The operator holds the request until the test lets it answer, with a server error.
    server.handle(VisitorService::kListPath, [gate](const operatorstub::RecordedRequest&) {
        // Marks that the request reached the handler, which the test waits for before looking at
        // the page.
        gate->asked = true;
        // At most 2000 waits of 5 ms, about 10 s, so the handler ends even when the test never
        // releases it.
        for (int waited = 0; !gate->answer && waited < 2000; ++waited)
            std::this_thread::sleep_for(5ms);
        // A server error, not a network failure, so the page must show the service's failure text.
        return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
    });
    // No settle here. The reply is being held, and the page must be inspected while its request is
    // still open.
    homeStack->pushViewController(Screens::make(Screens::shared().myVisitor, "MyVisitorViewController"), false);
    auto page = std::dynamic_pointer_cast<MyVisitorViewController>(homeStack->topViewController());
    ASSERT_TRUE(page);
    // Waits only until the handler is entered, not for the reply.
    ASSERT_TRUE(harness.runUntil([&] { return gate->asked.load(); })) << "the list was asked for";
    // A drain and a layout instead of settle, so the page shows its loading state without waiting
    // for the held reply.
    foundation::RunLoop::main().drain();
    app->window()->layoutIfNeeded();
    // Searching from the page's own view keeps matches in other views out.
    EXPECT_TRUE(harness.findByText("正在加载...", { .root = page->view().get() })) << "the list says it is asking";
    EXPECT_TRUE(harness.findAll<MyVisitorTableViewCell>().empty());
    harness.snapshot("journey-visitor-list-asking");

    // Releases the handler. settle then lets the 500 reply reach the page.
    gate->answer = true;
    settle();
    EXPECT_FALSE(harness.findByText("正在加载...", { .root = page->view().get() }));
    // The failure text takes the rows' place, and the same text is also shown as a toast.
    EXPECT_TRUE(harness.findByText(kServiceFailureText, { .root = page->view().get() }))
        << "the service answered wrongly: its failure, not the network's";
    EXPECT_EQ(toast(), kServiceFailureText);
    auto retry = std::dynamic_pointer_cast<ui::Button>(harness.findByText("重新加载", { .root = page->view().get() }));
    ASSERT_TRUE(retry);

    // Installs the operator's modules on the server again, so the list path answers from the demo
    // data instead of the held 500 handler.
    services.install(server);
    ASSERT_TRUE(harness.tap(retry));
    settle();
    EXPECT_FALSE(harness.findByText(kServiceFailureText, { .root = page->view().get() }));
    EXPECT_FALSE(harness.findByText("正在加载...", { .root = page->view().get() }));
    // The retry gives an empty list, and no stale loading or failure text remains.
    EXPECT_TRUE(harness.findAll<MyVisitorTableViewCell>().empty()) << "the demo resident has invited nobody yet";
    EXPECT_TRUE(harness.findByText("+新访客", { .root = page->view().get() }));
}
}
