/*
 * Drives the new-visitor invitation page on a visible navigation stack against the local visitor
 * service. The tests check what the form sends, how each reply becomes an alert, the pass square
 * and its full-screen page, and the share sheet. SetUp shows the page on top of the fixture's
 * signed-in state. The helpers confirm and pickTime tap through the UI and then call settle, so
 * requests, picture downloads and animations have finished before any check runs. Results are read
 * from the server's recorded requests, the service's stored passes, the visible alerts and toast,
 * and the social, statistics and photo-album kits.
 */
#include "access/visitors/NewVieitorViewController.h"
#include "access/visitors/TapQRcodeViewController.h"
#include "access/visitors/TimeViewController.h"
#include "access/visitors/VisitorAimViewController.h"
#include "platform/kits/SocialKit.h"
#include "platform/net/HttpClient.h"
#include "platform/kits/Statistics.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/media/QRCode.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tests/access/visitors/VisitorFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace visitors;
using operatorstub::VisitorService;

namespace {

class NewVisitorTest : public VisitorFixture {
protected:
    void SetUp() override
    {
        VisitorFixture::SetUp();
        // show puts the page at the bottom of a fresh stack, so later checks can compare
        // navigation->topViewController() with page to see that a pushed page has returned.
        page = show(std::make_shared<NewVieitorViewController>());
    }

    void confirm()
    {
        ASSERT_TRUE(harness.tap(page->confirmButton()));
        // settle runs after the tap so the pass request, its reply and the alert it raises are all
        // done before the caller reads state. A failed ASSERT here leaves only this helper, not
        // the calling test.
        settle();
    }

    // Picks a time on the date-time page as its picker would report it, and confirms.
    void pickTime(const std::shared_ptr<ui::Button>& button, const std::string& time)
    {
        ASSERT_TRUE(harness.tap(button));
        settle();
        // The tap must have pushed the date-time page. If any other page is on top, the cast gives
        // null and the helper stops.
        auto timePage = std::dynamic_pointer_cast<TimeViewController>(navigation->topViewController());
        ASSERT_TRUE(timePage);
        timePage->giveTimeString(time);
        ASSERT_TRUE(harness.tap(timePage->confirmButton()));
        settle();
        // Confirming must pop back to the invitation page, so the next pickTime or confirm taps a
        // button that is on screen.
        EXPECT_EQ(navigation->topViewController(), page);
    }

    // Counts every request recorded on the pass path, whatever its reply. Callers compare the
    // count before and after a press.
    size_t passRequests() const { return server.requestsTo(VisitorService::kPassPath).size(); }

    static std::string successReply(const std::string& key, const std::string& keyUrl)
    {
        // Builds a reply body in the same shape as the one the page turns into a pass, carrying
        // the given key and key address. It is meant for visitors->scriptPassReply.
        return nlohmann::json { { "code", "IOD00000" }, { "body", { { "key", key }, { "keyUrl", keyUrl } } } }.dump();
    }

    std::shared_ptr<NewVieitorViewController> page;
};

TEST_F(NewVisitorTest, OpensOnNowAndADayLaterAndSendsAnEmptyFormAsItIs)
{
    EXPECT_EQ(page->title(), "新访客");
    // The last days of December keep their own calendar year.
    EXPECT_EQ(page->startButton()->title(ui::Normal), "2015-12-30 10:00");
    // The end button's text carries a prefix before the date, and the form's endTime below carries
    // the same prefixed text.
    EXPECT_EQ(page->endButton()->title(ui::Normal), "至2015-12-31 10:00");
    EXPECT_EQ(page->IsdriveCar(), "否");
    EXPECT_EQ(page->numberField()->keyboardType(), ui::KeyboardType::NumberPad);
    EXPECT_FALSE(page->share());
    harness.snapshot("visitor-invitation");

    // Nothing has been typed, yet the press still sends the form, with empty values for name,
    // number and purpose.
    confirm();
    // The decoded form is a vector of pairs, so both the order and the values must match. ownerId
    // and projectId come from the fixture's signed-in user and its stored projectId.
    auto expected = std::vector<std::pair<std::string, std::string>> {
        { "ownerId", "1001" },
        { "projectId", "7" },
        { "visitorName", "" },
        { "total", "" },
        { "target", "" },
        { "driveCar", "否" },
        { "times", "1" },
        { "startTime", "2015-12-30 10:00" },
        { "endTime", "至2015-12-31 10:00" },
        { "version", "1.0" },
        { "rst", DoorKeyClient::deviceText(false) },
    };
    EXPECT_EQ(lastForm(VisitorService::kPassPath), expected);
    EXPECT_EQ(server.lastRequestTo(VisitorService::kPassPath)->method, "POST");
    // The service refuses a pass without a name.
    EXPECT_EQ(alertMessages(), std::vector<std::string> { "业主申请访客二维码失败!" });
    // After a refusal share stays false, so the next press asks for a pass again instead of
    // offering to share.
    EXPECT_FALSE(page->share());
}

TEST_F(NewVisitorTest, APassShowsItsSquareWhichScansToItsKeyAndOpensFullScreen)
{
    ASSERT_TRUE(harness.tap(page->nameField()));
    harness.type("王五");
    ASSERT_TRUE(harness.tap(page->numberField()));
    harness.type("2");
    // The first tap pushes the purpose page. The tap on a purpose hands it back and pops to this
    // page.
    ASSERT_TRUE(harness.tapText("来访目的"));
    settle();
    ASSERT_TRUE(harness.tapText("访友"));
    settle();
    ASSERT_TRUE(harness.tap(page->carSwitch()));
    EXPECT_EQ(page->IsdriveCar(), "是");
    confirm();

    auto form = lastForm(VisitorService::kPassPath);
    // The form has the same 11 pairs as an empty one. Indices 2 to 5 are visitorName, total,
    // target and driveCar, in that order.
    ASSERT_EQ(form.size(), 11u);
    EXPECT_EQ(form[2], (std::pair<std::string, std::string> { "visitorName", "王五" }));
    EXPECT_EQ(form[3], (std::pair<std::string, std::string> { "total", "2" }));
    EXPECT_EQ(form[4], (std::pair<std::string, std::string> { "target", "访友" }));
    EXPECT_EQ(form[5], (std::pair<std::string, std::string> { "driveCar", "是" }));
    ASSERT_EQ(visitors->passes().size(), 1u);
    auto pass = visitors->passes()[0];
    EXPECT_TRUE(page->share());
    EXPECT_EQ(page->keyStr(), pass.key);
    EXPECT_EQ(page->keyUrl(), pass.keyUrl);
    EXPECT_EQ(alertMessages(), std::vector<std::string> { "邀请访客成功!" });
    // The success alert must close at 1.5 s. It is still shown at 1.4 s, and once 0.2 s more has
    // passed and the loop has settled, it is gone.
    harness.advanceClock(1.4);
    EXPECT_EQ(alertMessages().size(), 1u);
    harness.advanceClock(0.2);
    settle();
    EXPECT_TRUE(alertMessages().empty()) << "the success alert closes itself after 1.5 s";

    auto square = page->keyurlView();
    ASSERT_TRUE(square);
    // The square is 150 wide and centred on the 375-point window: x = 187.5 − 75 = 112.5, at y
    // 380.
    EXPECT_EQ(square->frame(), (ui::Rect { 375.0 / 2 - 75, 380, 150, 150 }));
    // The square's picture must scan to the pass key itself, not to its key address.
    EXPECT_EQ(media::QRCode::scan(square->image()), pass.key);
    harness.snapshot("visitor-pass");

    ASSERT_TRUE(harness.tap(square));
    settle();
    auto full = std::dynamic_pointer_cast<TapQRcodeViewController>(navigation->topViewController());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->urlStr(), pass.keyUrl);
    EXPECT_EQ(media::QRCode::scan(full->imageView()->image()), pass.key);
    // The full-screen image is 355 wide, which leaves 20 points of the 375-point window across
    // both sides.
    EXPECT_EQ(full->imageView()->frame().size.width, 355);
}

TEST_F(NewVisitorTest, TheEndMayEqualTheStartButNotPrecedeIt)
{
    struct Case {
        const char* start;
        const char* end;
        bool sent;
    };
    // Each case picks the start and then the end. An end equal to the start, or one later, is
    // sent. An end one minute earlier, or one across a year boundary, is refused.
    const Case cases[] {
        { "2016-03-05 09:07", "2016-03-05 09:07", true },
        { "2016-03-05 09:07", "2016-03-05 09:06", false },
        { "2016-03-05 09:07", "2016-03-06 00:00", true },
        { "2016-01-01 00:00", "2015-12-31 23:59", false },
    };
    for (auto& c : cases) {
        // Removes any toast left by the previous case, so lastToast shows only this case's
        // message.
        AppToast::shareInstance()->removeFromSuperview();
        pickTime(page->startButton(), c.start);
        pickTime(page->endButton(), c.end);
        EXPECT_EQ(page->startTimeStr(), c.start);
        EXPECT_EQ(page->endTimeStr(), std::string("至") + c.end);
        EXPECT_EQ(page->endButton()->title(ui::Normal), std::string("至") + c.end);
        auto before = passRequests();
        confirm();
        // A refused case sends nothing, so the count grows by 0. A sent case adds exactly one
        // request.
        EXPECT_EQ(passRequests(), before + (c.sent ? 1 : 0)) << c.start << " / " << c.end;
        EXPECT_EQ(lastToast(), c.sent ? "" : "有效时间的结束时间不能早于开始时间") << c.start << " / " << c.end;
        // Sent cases leave the service's reply alert on screen. It is dismissed so it cannot cover
        // the button in the next case.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }
}

TEST_F(NewVisitorTest, RefusalsAndFailuresSayWhyAndKeepTheForm)
{
    struct Case {
        std::optional<std::string> reply; // none: the service answers with an error status
        const char* message;
    };
    // Each kind of scripted reply maps to one message: a refusal with each sub code, a refusal
    // with no sub code, another code, a reply with no code, a body that is not JSON, and a 503
    // status.
    const Case cases[] {
        { R"({"code":"IOD0010","subCode":"IOD0010.1"})", "业主申请访客二维码已达最大次数!" },
        { R"({"code":"IOD0010","subCode":"IOD0010.2"})", "业主申请访客二维码失败!" },
        { R"({"code":"IOD0010"})", "业主申请访客二维码失败!" },
        { R"({"code":"IODB0002","body":{}})", "业主邀请访客失败!" },
        { R"({"body":{"key":"K","keyUrl":"http://x/"}})", "业主邀请访客失败!" },
        { "<html>busy</html>", "业主邀请访客失败!" },
        // A 503: the service's failure; the page's own network text is for a network that failed.
        { std::nullopt, kServiceFailureText },
    };
    // The name is typed once, before the loop. Each case checks at its end that the field still
    // holds it.
    ASSERT_TRUE(harness.tap(page->nameField()));
    harness.type("王五");
    for (auto& c : cases) {
        if (c.reply) {
            visitors->scriptPassReply(*c.reply);
        } else {
            // Replaces the pass handler with one that answers 503 with no body. This is the last
            // case, so no later case relies on a scripted reply.
            server.handle(VisitorService::kPassPath, [](const operatorstub::RecordedRequest&) {
                operatorstub::Reply failure;
                failure.status = 503;
                return failure;
            });
        }
        confirm();
        EXPECT_EQ(alertMessages(), std::vector<std::string> { c.message }) << c.message;
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        // Alerts from a scripted reply have a title and no buttons. The 503 alert has no title and
        // one button.
        EXPECT_EQ(alerts[0]->title(), c.reply ? "提示" : "");
        EXPECT_EQ(alerts[0]->numberOfButtons(), c.reply ? 0 : 1);
        // Both kinds close themselves at 3 s. Each is still shown at 2.9 s and gone at 3.1 s.
        harness.advanceClock(2.9);
        EXPECT_EQ(alertMessages().size(), 1u) << c.message;
        harness.advanceClock(0.2);
        settle();
        EXPECT_TRUE(alertMessages().empty()) << c.message << " closes itself after 3 s";
        EXPECT_FALSE(page->share());
        EXPECT_FALSE(page->keyurlView());
        EXPECT_EQ(page->nameField()->text(), "王五");
    }
    // Every case sends exactly one request, so seven cases give seven requests.
    EXPECT_EQ(passRequests(), std::size(cases));
}

// One press, one pass: presses while the pass is on its way ask for nothing more; after a refusal the
// resident may press again. The presses are made while the first request is held, so that they all come before
// its reply (whose alert would cover the button), however the machine's load orders them.
TEST_F(NewVisitorTest, PressesWhileThePassIsOnItsWayAskForNoSecondPass)
{
    ASSERT_TRUE(harness.tap(page->nameField()));
    harness.type("王五");
    ASSERT_TRUE(harness.tap(page->numberField()));
    harness.type("1");
    visitors->scriptPassReply(R"({"code":"IOD0010","subCode":"IOD0010.2"})");
    // While transfers are held, no request completes, so both taps arrive before any reply or
    // alert.
    net::HttpClient::holdTransfers();
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    ASSERT_TRUE(harness.tap(page->confirmButton()));
    net::HttpClient::releaseTransfers();
    settle();
    // The second tap, made while the first request was still under way, sent nothing.
    EXPECT_EQ(passRequests(), 1u);
    harness.advanceClock(3.1);
    settle();
    ASSERT_TRUE(alertMessages().empty()) << "the refusal closes itself after 3 s";

    // Clearing the scripted reply lets the service issue a pass, as the checks after the release
    // show.
    visitors->scriptPassReply(std::nullopt);
    net::HttpClient::holdTransfers();
    for (int press { 0 }; press < 3; ++press)
        ASSERT_TRUE(harness.tap(page->confirmButton()));
    net::HttpClient::releaseTransfers();
    settle();
    EXPECT_EQ(passRequests(), 2u) << "the refused one and one more";
    EXPECT_EQ(visitors->passes().size(), 1u);
    EXPECT_TRUE(page->share());
    // Counts the image views directly under the page's view. A single one shows that no press
    // added a second square.
    auto squares = std::count_if(
        page->view()->subviews().begin(), page->view()->subviews().end(), [](const std::shared_ptr<ui::View>& view) {
            return std::dynamic_pointer_cast<ui::ImageView>(view) != nullptr;
        });
    EXPECT_EQ(squares, 1) << "one pass, one square";
}

TEST_F(NewVisitorTest, AfterAPassTheButtonOffersItInsteadOfAskingAgain)
{
    auto& events = kits::Statistics::shared();
    // Counts the recorded statistics events with the given name.
    auto eventCount = [&](const std::string& name) {
        return std::count_if(events.events().begin(), events.events().end(),
            [&](const kits::Statistics::Event& event) { return event.name == name; });
    };
    harness.tap(page->nameField());
    harness.type("王五");
    harness.tap(page->numberField());
    harness.type("1");
    confirm();
    ASSERT_TRUE(page->share());
    auto pass = visitors->passes().at(0);
    // Waits past the 1.5 s success alert so it is gone before the button is pressed again.
    harness.advanceClock(1.6);
    settle();

    struct Case {
        bool weChat;
        std::vector<std::string> buttons;
    };
    const Case cases[] {
        { false, { "保存到本地", "取消" } },
        { true, { "微信好友", "保存到本地", "取消" } },
    };
    for (auto& c : cases) {
        // Sets whether the weixin scheme opens. The sheet offers its first button only when it
        // does.
        ui::Application::shared().setCanOpenScheme("weixin", c.weChat);
        // Once share is true, pressing confirm opens an action sheet and sends no request.
        confirm();
        auto sheets = harness.findAll<ui::ActionSheet>();
        ASSERT_EQ(sheets.size(), 1u);
        std::vector<std::string> titles;
        for (int i { 0 }; i < sheets[0]->numberOfButtons(); ++i)
            titles.push_back(sheets[0]->buttonTitleAtIndex(i));
        EXPECT_EQ(titles, c.buttons);
        ASSERT_TRUE(harness.pressAlertButton("取消"));
        settle();
    }
    EXPECT_EQ(visitors->passes().size(), 1u) << "no second pass was asked for";
    // Three send events: the first press plus one for each sheet-opening press. The wechat event
    // is counted once, in the case where weixin opens.
    EXPECT_EQ(eventCount("visitor_send"), 3);
    EXPECT_EQ(eventCount("visitor_wechat"), 1);

    // Sharing twice posts the same settings twice.
    for (int i { 0 }; i < 2; ++i) {
        confirm();
        ASSERT_TRUE(harness.pressAlertButton("微信好友"));
        settle();
    }
    auto& shares = kits::SocialKit::shared().shares();
    ASSERT_EQ(shares.size(), 2u);
    // The expected post is built from the pass: keyUrl fills both link fields, and the texts are
    // fixed.
    kits::SharePost expected { kits::SocialPlatform::WeChatSession,
        { 1, pass.keyUrl, pass.keyUrl, "栖邻汇", "欢迎来到澜庭社区，使用二维码在门前扫描开门" } };
    EXPECT_EQ(shares[0], expected);
    EXPECT_EQ(shares[1], expected);

    confirm();
    ASSERT_TRUE(harness.pressAlertButton("保存到本地"));
    settle();
    // Saving writes the square's picture to the album. Read back, that picture must scan to the
    // key.
    auto photos = media::PhotoAlbum::savedPhotos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(media::QRCode::scan(ui::Image::fromFile(photos[0])), pass.key);
    EXPECT_EQ(lastToast(), "已保存到本地相册");
}

TEST_F(NewVisitorTest, APictureThatNeverCameSavesNothingAndOnlyWebAddressesAreFetched)
{
    // A pass address the image loader refuses (not http or https): nothing is fetched, the square stays white,
    // and the share still hands the link on as it came.
    const std::string fileAddress { "file:///etc/passwd" };
    visitors->scriptPassReply(successReply("K1", fileAddress));
    confirm();
    ASSERT_TRUE(page->keyurlView());
    // The loader refused the address, so the square stays in place but its image is empty.
    EXPECT_TRUE(page->keyurlView()->image().isEmpty());
    ui::Application::shared().setCanOpenScheme("weixin", true);
    // 2 s is past the 1.5 s success alert, so the alert no longer covers the button.
    harness.advanceClock(2);
    confirm();
    ASSERT_TRUE(harness.pressAlertButton("微信好友"));
    settle();
    ASSERT_EQ(kits::SocialKit::shared().shares().size(), 1u);
    EXPECT_EQ(kits::SocialKit::shared().shares()[0].content.url, fileAddress);

    confirm();
    ASSERT_TRUE(harness.pressAlertButton("保存到本地"));
    settle();
    // With no picture to save, nothing reaches the album and no toast is shown.
    EXPECT_TRUE(media::PhotoAlbum::savedPhotos().empty());
    EXPECT_EQ(lastToast(), "");
}

TEST_F(NewVisitorTest, NamesAndPassAddressesStayOutOfTheLog)
{
    apptest::LogCapture log;
    // Keeps the current level so it can be restored and later tests keep their own level.
    auto level = foundation::Log::level();
    foundation::Log::setLevel(foundation::Log::Level::Debug);
    harness.tap(page->nameField());
    harness.type("王五");
    harness.tap(page->numberField());
    harness.type("3");
    confirm();
    // The level is restored before the ASSERT below, so a failure there cannot leave Debug logging
    // on.
    foundation::Log::setLevel(level);
    ASSERT_TRUE(page->share());
    EXPECT_FALSE(log.contains("王五"));
    EXPECT_FALSE(log.contains(page->keyStr()));
    EXPECT_FALSE(log.contains(page->keyUrl()));
}

TEST_F(NewVisitorTest, ThePurposePageHandsItsChoiceBack)
{
    ASSERT_TRUE(harness.tapText("来访目的"));
    settle();
    auto aim = std::dynamic_pointer_cast<VisitorAimViewController>(navigation->topViewController());
    ASSERT_TRUE(aim);
    EXPECT_EQ(aim->title(), "来访目的");
    // Every entry of the aim page's arr must appear somewhere on screen as text.
    for (auto* purpose : VisitorAimViewController::arr)
        EXPECT_TRUE(harness.findByText(purpose)) << purpose;
    ASSERT_TRUE(harness.tapText("维修"));
    settle();
    EXPECT_EQ(navigation->topViewController(), page);
    // The chosen purpose returns through the pop and fills the invitation page's label.
    EXPECT_EQ(page->purposeLabel()->text(), "维修");
}

}
