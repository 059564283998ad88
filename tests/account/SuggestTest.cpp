#include "account/PersonalCenterSuggestViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/ImagePickerController.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "server/SuggestionService.h"
#include "tests/account/PickerTestSupport.h"
#include "tests/app/PhotoFixtures.h"

#include <atomic>
#include <regex>

namespace {

using namespace pickertest;
using operatorstub::RecordedRequest;
using operatorstub::Reply;

// The feed path carries the suggestion, the register path files an uploaded photo under an order
// id, and the upload path goes to the file server; the tests match recorded requests and handlers
// by these strings.
constexpr const char* kFeedPath = "kvtapp/rest/goodsfeedInfo/feedInfo";
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
constexpr const char* kUploadPath = "filemanager/FileUploadAndDownloadServlet";

// Sets the flag when the scope ends, so a handler spinning on it stops waiting even when an ASSERT
// returns from the test early.
struct ReleaseOnExit {
    std::atomic<bool>& flag;
    ~ReleaseOnExit() { flag = true; }
};

// True only for the 8-4-4-4-12 form in lowercase hex; regex_match needs the whole string to match,
// so capitals, braces or the empty string from value_or("") all give false.
bool isLowerUuid(const std::string& text)
{
    // Static, so the pattern is compiled once for all calls.
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(text, uuid);
}

// The suggestion page over a plain page, signed in as resident 1001 with project 7, against the stand-in
// operator with its file server and the suggestion module.
class SuggestTest : public PickerFixture {
protected:
    // The base SetUp starts the server before the module installs its handlers on it, and the user
    // and project are saved before the page is made and shown.
    void SetUp() override
    {
        PickerFixture::SetUp();
        suggestions.addResident("1001");
        suggestions.install(server);
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
        foundation::UserDefaults::standard().setString("projectId", "7");
        page = std::make_shared<PersonalCenterSuggestViewController>();
        show(page, false);
    }

    void writeSuggestion(const std::string& text)
    {
        // The tap clears the hint, as TypeSheetAndText shows, so the typed text replaces the hint
        // rather than following it; resigning afterwards ends editing.
        ASSERT_TRUE(harness.tap(page->remarks()));
        ASSERT_TRUE(harness.type(text));
        page->remarks()->resignFirstResponder();
    }

    void chooseType(const std::string& type)
    {
        // Opens the type sheet and presses the button with that exact title; if no such button
        // exists, the test fails here.
        ASSERT_TRUE(harness.tap(page->suggestBtn()));
        ASSERT_TRUE(harness.pressAlertButton(type));
    }

    // Through the slot that adds, the source sheet and the picker, as the resident does.
    void addPhoto(const ui::Image& photo)
    {
        // The slot that adds is the one after the last photo: with 0 photos it is img1, and with 2
        // it is img3.
        ASSERT_TRUE(harness.tap(slot(page->picCount() + 1)));
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        // The source sheet's album choice presents the picker on the page itself, so the picker is
        // read from presentedViewController.
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(page->presentedViewController());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->sourceType(), media::ImagePickerController::SourceType::SavedPhotosAlbum)
            << "without a camera the saved photos";
        EXPECT_TRUE(picker->allowsEditing());
        // pick hands over the photo as if the resident had chosen it; draining the loop runs the
        // page's callback, and the layout updates the slots.
        picker->pick(photo);
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    std::shared_ptr<ui::ImageView> slot(int tag) const
    {
        // Any tag other than 1 or 2 gives img3, so after three photos slot(picCount() + 1) is the
        // third slot.
        return tag == 1 ? page->img1() : tag == 2 ? page->img2() : page->img3();
    }

    // What each slot shows: "photo <width>", "plus" or "hidden".
    std::vector<std::string> slots() const
    {
        // In tag order, a hidden slot counts as hidden whatever its image. The plus icon is
        // recognised by its image name, and any other image shows its pixel width, so a photo made
        // 11 wide reads "photo 11".
        std::vector<std::string> shown;
        for (int tag = 1; tag <= 3; ++tag) {
            auto view = slot(tag);
            if (view->isHidden())
                shown.push_back("hidden");
            else if (view->image().name() == "PlusIconNor")
                shown.push_back("plus");
            else
                shown.push_back("photo " + std::to_string(view->image().pixelWidth()));
        }
        return shown;
    }

    void readyToSubmit()
    {
        // Fills in the text and the type, the two checks that follow sign-in and project, so a
        // submit gets past every check.
        writeSuggestion("电梯里的灯坏了");
        chooseType("物业改进建议");
    }

    // Runs until the submission has ended; false if the overlay went away before that.
    bool submitAndWatchTheOverlay()
    {
        // Cleared if, on any pass of the loop, the page is still submitting while its overlay is
        // hidden.
        bool alwaysShown = true;
        // The handler is called directly, without a tap.
        page->submitBtnClickHandler();
        harness.runUntil([&] {
            if (page->isSubmitting() && !page->HUD().isShowing())
                alwaysShown = false;
            return !page->isSubmitting();
        });
        // The second wait also lets requests that are still out when the page stops submitting
        // finish before the checks count them.
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
        return alwaysShown;
    }

    bool onStack() const
    {
        // Compares shared pointers, so only this page instance counts.
        for (auto& each : navigation->viewControllers()) {
            if (each == page)
                return true;
        }
        return false;
    }

    operatorstub::SuggestionService suggestions { home.path() };
    std::shared_ptr<PersonalCenterSuggestViewController> page;
};

// Each case restores the user and project on a fresh page and then breaks one condition, in the
// order the page checks them.
TEST_F(SuggestTest, ChecksStopAtTheFirstFailureAndSendNothing)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* toast;
        const char* alert;
    };
    // The hint-untouched case submits the hint itself, which counts as no text; tapping the field
    // clears the hint and leaves it empty.
    const Case cases[] = {
        { "signed out", [] { LoginConfig::Instance().clearUserInfo(); }, "", "提示|亲，您还没有登录" },
        { "no project, tested before the text", [] { foundation::UserDefaults::standard().remove("projectId"); },
            "请选择小区", nullptr },
        { "an empty project", [] { foundation::UserDefaults::standard().setString("projectId", ""); }, "请选择小区",
            nullptr },
        { "the hint untouched", [] {}, "请填写改进建议后，再提交", nullptr },
        { "the text emptied", [&] { ASSERT_TRUE(harness.tap(page->remarks())); }, "请填写改进建议后，再提交", nullptr },
        { "no type", [&] { writeSuggestion("门禁卡失灵"); }, "请选择反馈类型后，再提交", nullptr },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored every round because earlier cases clear them.
        LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
        foundation::UserDefaults::standard().setString("projectId", "7");
        page = std::make_shared<PersonalCenterSuggestViewController>();
        show(page, false);
        c.prepare();
        // Removed after prepare, so only the toast from this submit is read.
        AppToast::shareInstance()->removeFromSuperview();
        page->submitBtnClickHandler();
        foundation::RunLoop::main().drain();
        EXPECT_EQ(toastText(), c.toast);
        std::vector<std::string> alerts;
        for (auto& alert : ui::AlertView::visibleAlerts())
            alerts.push_back(alert->title() + "|" + alert->message());
        // A null alert means that no alert may show.
        EXPECT_EQ(alerts, c.alert ? std::vector<std::string> { c.alert } : std::vector<std::string> {});
        // Dismissed so that the next case starts with no alerts.
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_FALSE(page->isSubmitting());
    }
    // Across all six cases, not one request reached the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SuggestTest, TypeSheetAndText)
{
    // The field first holds the class's hint text, and the type label holds its placeholder until
    // a type is chosen.
    EXPECT_EQ(page->title(), "改进建议");
    EXPECT_EQ(page->remarks()->text(), PersonalCenterSuggestViewController::hintText());
    EXPECT_EQ(PersonalCenterSuggestViewController::hintText(),
        "为了方便和您联系，请您留下联系方式。如果您希望更即时的沟通，请拨打客服电话：4000000000。");
    EXPECT_EQ(page->suggestTypeLabel()->text(), "请选择反馈类型");
    EXPECT_EQ(slots(), (std::vector<std::string> { "plus", "hidden", "hidden" }));
    harness.snapshot("suggest-page");

    chooseType("商城改进建议");
    EXPECT_EQ(page->suggestTypeLabel()->text(), "商城改进建议");
    // Reopening the sheet and pressing cancel must leave the chosen type in place.
    ASSERT_TRUE(harness.tap(page->suggestBtn()));
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    EXPECT_EQ(page->suggestTypeLabel()->text(), "商城改进建议") << "cancel changes nothing";

    // Editing clears the hint; return ends editing without a line break.
    ASSERT_TRUE(harness.tap(page->remarks()));
    // Tapping the field clears the hint.
    EXPECT_EQ(page->remarks()->text(), "");
    ASSERT_TRUE(harness.type("小区东门"));
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_EQ(page->remarks()->text(), "小区东门");
    EXPECT_FALSE(page->remarks()->isFirstResponder());
}

TEST_F(SuggestTest, HeaderGrowsWithTheTextButNotBelowItsFloor)
{
    // 150 is the floor of the text height before any editing.
    EXPECT_EQ(page->remarkTextHeight(), 150);
    ASSERT_TRUE(harness.tap(page->remarks()));
    std::string longText;
    // Twelve lines, each ending in a line break, push the text height above the floor.
    for (int i = 0; i < 12; ++i)
        longText += "第" + std::to_string(i) + "行的意见\n";
    page->remarks()->setText(longText);
    page->autoUpdateHeadViewHeight();
    EXPECT_GT(page->remarkTextHeight(), 150);
    // The header view's height follows the text height, and it stays the table's header view after
    // resizing.
    EXPECT_EQ(page->head()->frame().height(), page->remarkTextHeight());
    EXPECT_EQ(page->table()->tableHeaderView(), page->head());

    // Shrinking to one character brings the height back to exactly 150, not below it.
    page->remarks()->setText("短");
    page->autoUpdateHeadViewHeight();
    EXPECT_EQ(page->remarkTextHeight(), 150);
}

TEST_F(SuggestTest, PhotosFillTheSlotsAndADeletionClosesTheGap)
{
    // The width tells the photos apart in slots(): 11, 12 and 13.
    addPhoto(phototest::plainPhoto(11, 10, 0xFFE04040));
    EXPECT_EQ(slots(), (std::vector<std::string> { "photo 11", "plus", "hidden" }));
    addPhoto(phototest::plainPhoto(12, 10, 0xFF40B040));
    addPhoto(phototest::plainPhoto(13, 10, 0xFF4060E0));
    EXPECT_EQ(slots(), (std::vector<std::string> { "photo 11", "photo 12", "photo 13" }));
    EXPECT_EQ(page->picCount(), 3);
    harness.snapshot("suggest-page-three-photos");

    // With three, every slot opens the viewer.
    for (int tag = 1; tag <= 3; ++tag) {
        // With three photos no slot adds, so each tap pushes the viewer holding all three images;
        // popping returns to the page for the next tag.
        ASSERT_TRUE(harness.tap(slot(tag)));
        auto viewer = std::dynamic_pointer_cast<ImageDetailViewController>(navigation->topViewController());
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->imgArray().size(), 3u);
        navigation->popViewController(false);
        window->layoutIfNeeded();
    }

    // Indices are zero-based: with three photos, index 3 is past the end.
    page->clickDel(3);
    EXPECT_EQ(page->picCount(), 3) << "an index past the photos is ignored";
    // Removes the second photo (width 12); 11 and 13 move left, and the freed third slot shows the
    // plus.
    page->clickDel(1);
    EXPECT_EQ(slots(), (std::vector<std::string> { "photo 11", "photo 13", "plus" }));
    EXPECT_EQ(page->picCount(), 2);
}

TEST_F(SuggestTest, WithoutPhotosOneSuggestionAndThePageClosesOnlyOnAcceptance)
{
    apptest::LogCapture log;
    readyToSubmit();
    // The answer waits until the page has been looked at.
    std::atomic<bool> release { false };
    // Lets the server go on even when the test stops early.
    ReleaseOnExit guard { release };
    // Holds the answer until release is set, so the page can be checked while its feed request is
    // still out.
    server.handle(kFeedPath, [&](const RecordedRequest& request) {
        while (!release)
            std::this_thread::sleep_for(5ms);
        return suggestions.feedInfo(server, request);
    });
    page->submitBtnClickHandler();
    // The test only goes on once the single request has arrived, so a second one could not have
    // been missed.
    ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(kFeedPath).size() == 1; }));
    // The predicate is never true, so this only runs the loop for 100 ms.
    harness.runUntil([] { return false; }, 100ms);
    EXPECT_TRUE(onStack()) << "the page stays until the answer";
    EXPECT_TRUE(page->HUD().isShowing());
    EXPECT_FALSE(page->submitBtn()->isEnabled());
    // A second tap while submitting; the checks below expect no second feed request.
    page->submitBtnClickHandler();
    release = true;
    // The two waits and the drain let the page handle the answer before the checks.
    harness.runUntil([&] { return !page->isSubmitting(); });
    harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
    foundation::RunLoop::main().drain();

    auto sent = server.requestsTo(kFeedPath);
    ASSERT_EQ(sent.size(), 1u) << "a second tap while submitting sends nothing";
    EXPECT_EQ(sent[0].method, "POST");
    // The parameter names must match exactly and in this order.
    EXPECT_EQ(paramNames(sent[0]),
        (std::vector<std::string> { "user_id", "projectId", "orderId", "content", "suggestType" }));
    EXPECT_EQ(sent[0].param("user_id"), "1001");
    EXPECT_EQ(sent[0].param("projectId"), "7");
    EXPECT_TRUE(isLowerUuid(sent[0].param("orderId").value_or("")));
    EXPECT_EQ(sent[0].param("content"), "电梯里的灯坏了");
    // The type chosen by readyToSubmit is sent as "0".
    EXPECT_EQ(sent[0].param("suggestType"), "0");
    // Without photos, nothing goes to the file server.
    EXPECT_TRUE(server.requestsTo(kUploadPath).empty());
    EXPECT_EQ(toastText(), "提交成功");
    EXPECT_FALSE(onStack());
    EXPECT_EQ(navigation->topViewController(), below);
    ASSERT_EQ(suggestions.suggestions().size(), 1u);
    EXPECT_EQ(suggestions.suggestions()[0].content, "电梯里的灯坏了");
    // LogCapture counts log lines holding the text, which must be none.
    EXPECT_EQ(log.count("电梯里的灯坏了"), 0u) << "what the resident wrote stays out of the log";
}

TEST_F(SuggestTest, AnythingButAcceptanceKeepsThePageAndItsForm)
{
    struct Case {
        const char* name;
        std::optional<Reply> reply; // none: the module answers
        const char* toast;
    };
    // The "not XML" and "a failed exchange" cases give the service failure text; a well-formed
    // reply with no list element gives the refusal text instead.
    const Case cases[] = {
        { "refused by the operator", std::nullopt, "提交失败" },
        // An empty reply is no answer at all: the exchange failed.
        { "an empty reply", Reply { .body = "" }, kServiceFailureText },
        // Nor is a reply that is no XML document: it carries no refusal in the operator's words.
        { "not XML", Reply { .contentType = "text/plain", .body = "internal trouble" }, kServiceFailureText },
        { "no list element", Reply { .body = "<?xml version=\"1.0\"?><string>1</string>" }, "提交失败" },
        { "a failed exchange", Reply { .status = 502, .body = "<error/>" }, kServiceFailureText },
    };
    // The operator does not know this resident, so it refuses.
    LoginConfig::Instance().saveUserInfo({ { "userId", "7777" } }, 2);
    // One photo is added once, before the cases, so each round also shows whether it is uploaded
    // again.
    readyToSubmit();
    addPhoto(phototest::plainPhoto(20, 10, 0xFFE04040));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalling each round gives the module back the feed path that the previous case's
        // scripted handler took over.
        suggestions.install(server);
        if (c.reply)
            server.handle(kFeedPath, [reply = *c.reply](const RecordedRequest&) { return reply; });
        AppToast::shareInstance()->removeFromSuperview();
        EXPECT_TRUE(submitAndWatchTheOverlay());
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_TRUE(onStack());
        EXPECT_EQ(navigation->topViewController(), page);
        EXPECT_EQ(page->remarks()->text(), "电梯里的灯坏了");
        EXPECT_EQ(page->picCount(), 1);
        EXPECT_FALSE(page->HUD().isShowing());
        EXPECT_TRUE(page->submitBtn()->isEnabled());
    }
    // Five submissions but one upload: once the photo has been uploaded and registered, later
    // tries do not send it again.
    EXPECT_EQ(server.requestsTo(kUploadPath).size(), 1u) << "the registered photo is not sent again";
    // One feed request per case.
    EXPECT_EQ(server.requestsTo(kFeedPath).size(), std::size(cases));
    EXPECT_TRUE(suggestions.suggestions().empty());
}

// A refused registration ends the submission with the form intact; the next try sends only the photos
// not yet registered, under the same record, and the suggestion carries them all.
TEST_F(SuggestTest, RetryAfterARefusedRegistrationSkipsRegisteredPhotos)
{
    readyToSubmit();
    addPhoto(phototest::plainPhoto(21, 10, 0xFFE04040));
    addPhoto(phototest::plainPhoto(22, 10, 0xFF40B040));
    std::atomic<int> registrations { 0 };
    // The first registration is answered by the module with a 700 ms delay, the second is refused,
    // and the third, on the retry, is accepted.
    server.handle(kRegisterPath, [&](const RecordedRequest& request) {
        if (++registrations == 2)
            return Reply { .body = "<?xml version=\"1.0\"?><string>0</string>" };
        auto reply = suggestions.uploadCrmFiles(server, request);
        // Slower than the upload's own overlay hide, which comes half a second after the upload.
        reply.delay = 700ms;
        return reply;
    });

    // First try: both photos are uploaded, the first is registered, and the refusal of the second
    // ends the submission before the feed.
    EXPECT_TRUE(submitAndWatchTheOverlay());
    EXPECT_EQ(toastText(), "图片上传失败");
    EXPECT_TRUE(onStack());
    EXPECT_EQ(page->picCount(), 2);
    EXPECT_TRUE(server.requestsTo(kFeedPath).empty());
    // The order id is kept on the page after the failure, and the retry must reuse it.
    ASSERT_TRUE(page->orderId());
    auto orderId = *page->orderId();
    EXPECT_EQ(suggestions.filesOf(orderId).size(), 1u);

    AppToast::shareInstance()->removeFromSuperview();
    EXPECT_TRUE(submitAndWatchTheOverlay());
    EXPECT_EQ(toastText(), "提交成功");
    EXPECT_FALSE(onStack());
    // The retry uploads only the refused photo: 2 + 1 = 3 uploads, and 3 registrations, all under
    // the same order id.
    EXPECT_EQ(server.requestsTo(kUploadPath).size(), 3u) << "two the first time, the refused one again";
    auto registered = server.requestsTo(kRegisterPath);
    ASSERT_EQ(registered.size(), 3u);
    for (auto& each : registered)
        EXPECT_EQ(each.param("orderId"), orderId);
    auto kept = suggestions.suggestion(orderId);
    ASSERT_TRUE(kept);
    // The suggestion kept by the module carries both files.
    EXPECT_EQ(kept->fileIds.size(), 2u);
}

TEST_F(SuggestTest, UploadFailureEndsTheSubmission)
{
    readyToSubmit();
    addPhoto(phototest::plainPhoto(21, 10, 0xFFE04040));
    // Every upload is answered 503, so the submission stops before any registration or feed.
    server.script(kUploadPath, { .status = 503, .body = "busy" });
    EXPECT_TRUE(submitAndWatchTheOverlay());
    EXPECT_EQ(toastText(), "文件服务器连接失败,请检查后重试");
    EXPECT_TRUE(server.requestsTo(kRegisterPath).empty());
    EXPECT_TRUE(server.requestsTo(kFeedPath).empty());
    EXPECT_TRUE(onStack());
    EXPECT_TRUE(page->submitBtn()->isEnabled());
}

// A registered photo cannot be taken back from its record: deleting it moves the photos left to a new one.
TEST_F(SuggestTest, DeletingARegisteredPhotoStartsANewRecord)
{
    readyToSubmit();
    addPhoto(phototest::plainPhoto(21, 10, 0xFFE04040));
    addPhoto(phototest::plainPhoto(22, 10, 0xFF40B040));
    // The first feed answer is scripted and the module's feed handler is not called, so both
    // photos get registered under `first` while the module keeps no suggestion.
    server.handle(kFeedPath, [](const RecordedRequest&) {
        return Reply { .body = "<?xml version=\"1.0\"?><root><list><result>0</result></list></root>" };
    });
    submitAndWatchTheOverlay();
    ASSERT_TRUE(page->orderId());
    auto first = *page->orderId();
    EXPECT_EQ(suggestions.filesOf(first).size(), 2u);

    // Removes the first registered photo; reinstalling gives the module back its feed path for the
    // second try.
    page->clickDel(0);
    suggestions.install(server);
    submitAndWatchTheOverlay();
    EXPECT_EQ(toastText(), "提交成功");
    auto sent = server.lastRequestTo(kFeedPath);
    ASSERT_TRUE(sent);
    // The second feed request carries a new order id, and the suggestion under it holds just the
    // one remaining photo.
    EXPECT_NE(sent->param("orderId"), first);
    auto kept = suggestions.suggestion(sent->param("orderId").value_or(""));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->fileIds.size(), 1u) << "only the photo still on the form";
}

TEST_F(SuggestTest, AnAnswerAfterThePageWasLeftClosesNothingElse)
{
    readyToSubmit();
    std::atomic<bool> release { false };
    // Lets the server go on even when the test stops early.
    ReleaseOnExit guard { release };
    // The answer is held so that the page can be taken off the stack while its request is out.
    server.handle(kFeedPath, [&](const RecordedRequest& request) {
        while (!release)
            std::this_thread::sleep_for(5ms);
        return suggestions.feedInfo(server, request);
    });
    page->submitBtnClickHandler();
    ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(kFeedPath).size() == 1; }));
    // The back arrow is on the navigation bar, outside the overlay.
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    // The stack becomes the plain page with a new screen on top, and the suggestion page is no
    // longer on it.
    auto above = navigation->topViewController();
    navigation->setViewControllers({ below, above }, false);
    ASSERT_FALSE(onStack());
    release = true;
    harness.runUntil([&] { return !page->isSubmitting(); });
    foundation::RunLoop::main().drain();
    EXPECT_EQ(toastText(), "提交成功");
    // The answer still shows the success toast, but the stack keeps both screens, with the new one
    // still on top.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), above) << "the page above is not popped in its place";
}

}
