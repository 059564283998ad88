/*
 * Drives a resident's repair flow through the app's screens against the operator's services. The
 * resident picks a category on the home tab, fills the repair form with album and camera photos
 * and submits it, then follows the post through my posts, its detail, the photo preview and its
 * handling steps. Other tests cover the estate phone book and reach a post again from the 我 tab.
 * Every step taps through the UI harness and then calls settle(), so assertions read the screens
 * only after the step's replies are in. The fixture keeps the home tab's navigation controller,
 * and each check reads the screen it expects from its top.
 */
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/PXImagePickerViewController.h"
#include "boot/RegisterScreens.h"
#include "checkout/CommitResultViewController.h"
#include "home/butler/UserfulTelNoCellTableViewCell.h"
#include "home/butler/UserfulTelNoListViewController.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/repairs/MyPostRepairCellTableViewCell.h"
#include "home/repairs/MyPostRepairFollowViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "home/repairs/PostDetailViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Camera.h"
#include "platform/media/ImagePickerController.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/RepairService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Path of the file endpoint that each photo is uploaded to; the submit test expects one request
// here per photo.
constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
// Path where each uploaded file is registered against the post's order id, once per photo.
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
using Repairs = operatorstub::RepairService;

// The demo resident, signed in with project 7, posts a repair from the home page's tile against the stand-in
// operator with every module, and follows it to the handling steps; then looks up the estate's phone book.
class RepairJourney : public journeytest::SignedInJourney {
protected:
    // A fatal assertion in the base SetUp only ends that function, so this check stops the app
    // from launching after a failed sign-in.
    void SetUp() override
    {
        SignedInJourney::SetUp();
        if (HasFatalFailure())
            return;
        // Launches the app and takes the navigation controller of the tab selected at start, which
        // these tests treat as the home tab; every later top<>() reads from it.
        launch();
        auto tabs = shell();
        ASSERT_TRUE(tabs);
        homeTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController());
        ASSERT_TRUE(homeTab);
        settle();
    }

    void TearDown() override
    {
        // Settles first so replies still under way land before teardown. Then turns the camera off
        // again, because the submit test switches it on through the shared settings and it would
        // otherwise carry into later tests.
        settle();
        foundation::Settings::shared().set("camera_available", "false");
        // Releases the home stack before the base fixture tears the app down.
        homeTab.reset();
        SignedInJourney::TearDown();
    }

    // Takes the base journey's signed-in record and overrides only its filePath field, which every
    // test here then starts with.
    Record signedInUser() const override
    {
        auto user = SignedInJourney::signedInUser();
        user["filePath"] = "";
        return user;
    }

    // Photo uploads may take longer than a page's replies.
    void settle() { StandInJourney::settle(std::chrono::seconds(10)); }

    // Null when the home stack's top screen is of another type; it does not wait, so callers
    // settle before reading it.
    template<class Page> std::shared_ptr<Page> top()
    {
        return std::dynamic_pointer_cast<Page>(homeTab->topViewController());
    }

    // Taps the field to focus it and types into it. An ASSERT here only leaves this helper, so the
    // caller goes on after a failed tap, though the test is still marked failed.
    void typeInto(const std::shared_ptr<ui::View>& field, const std::string& text)
    {
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    // Fills the next free photo slot: img(picCount() + 1) is the slot after the photos already
    // picked, so with none picked it taps slot 1. The alert button named by source opens the image
    // picker, which is then expected as the editor's presented screen.
    void pickFrom(PostRepairEditViewController& editor, const std::string& source, const ui::Image& photo)
    {
        ASSERT_TRUE(harness.tap(editor.img(editor.picCount() + 1)));
        ASSERT_TRUE(harness.pressAlertButton(source));
        settle();
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(editor.presentedViewController());
        ASSERT_TRUE(picker);
        // Only 拍照 goes through the camera: the scene it will capture is set, then its shutter is
        // tapped inside the picker's view. Any other source is treated as the album and gets the
        // photo handed straight to the picker.
        if (source == "拍照") {
            media::Camera::setScene(photo);
            ASSERT_TRUE(harness.tapText("拍照", { .root = picker->view().get() }));
        } else {
            picker->pick(photo);
        }
        settle();
    }

    // 工程报修 → 水电维修 → the form typed in and sent: the post's order id once the result page shows, else empty.
    std::string postFromTheHomePage(const std::string& remarks)
    {
        // Stays empty if any step fails. The ASSERTs sit in a lambda that is called at once, so a
        // failure returns from the lambda alone and the caller sees the empty id.
        std::string orderId;
        [&] {
            ASSERT_TRUE(harness.tapText("工程报修"));
            settle();
            ASSERT_TRUE(harness.tapText("水电维修"));
            settle();
            auto editor = top<PostRepairEditViewController>();
            ASSERT_TRUE(editor);
            typeInto(editor->remarks(), remarks);
            typeInto(editor->nameTextField(), "李雷");
            typeInto(editor->telTextfield(), "13800138000");
            typeInto(editor->adressTextField(), "3栋1单元1202");
            // Ends editing on the whole form so no field is still focused when submit is tapped.
            editor->view()->endEditing(true);
            settle();
            ASSERT_TRUE(harness.tap(editor->submitBtn()));
            settle();
            ASSERT_TRUE(top<CommitResultViewController>());
            // The order id is read from the last request to the post path, as the app sent it, not
            // from any screen.
            orderId = server.lastRequestTo(Repairs::kPostPath)->param("orderId").value_or("");
        }();
        return orderId;
    }

    // Navigation controller of the tab selected after launch; set in SetUp and released in
    // TearDown.
    std::shared_ptr<ui::NavigationController> homeTab;
};

TEST_F(RepairJourney, APostWithThreePhotosReachesTheHandlingSteps)
{
    // Turns the camera on so the 拍照 choice can capture; TearDown turns it off again.
    foundation::Settings::shared().set("camera_available", "true");
    ASSERT_TRUE(harness.tapText("工程报修"));
    settle();
    auto picker = top<CategorySelectedViewController>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(harness.tapText("水电维修"));
    settle();
    auto editor = top<PostRepairEditViewController>();
    ASSERT_TRUE(editor);
    // Picking 水电维修 opens the form for service id 101.
    EXPECT_EQ(editor->serviceId(), "101");

    typeInto(editor->remarks(), "厨房水管漏水");
    typeInto(editor->nameTextField(), "李雷");
    typeInto(editor->telTextfield(), "13800138000");
    typeInto(editor->adressTextField(), "3栋1单元1202");
    // Three photos with distinct widths (120, 90 and 100) in pick order; the photo preview near
    // the end relies on both this order and these widths.
    pickFrom(*editor, "从相册中选取", phototest::quarteredPhoto(120, 90));
    pickFrom(*editor, "从相册中选取", phototest::quarteredPhoto(90, 120));
    pickFrom(*editor, "拍照", phototest::plainPhoto(100, 100, 0xFF3060A0));
    ASSERT_EQ(editor->picCount(), 3);
    harness.snapshot("journey-repair-editor");
    // Forgets the requests sent while the form loaded, so the counts below see only what submit
    // sent.
    server.clearRequests();

    ASSERT_TRUE(harness.tap(editor->submitBtn()));
    settle();
    auto uploads = server.requestsTo(kServletPath);
    ASSERT_EQ(uploads.size(), 3u);
    std::set<std::string> ids;
    for (auto& upload : uploads) {
        auto id = upload.header("fileid").value_or("");
        // The regex checks only for 36 characters of lowercase hex digits and hyphens, not where
        // the hyphens sit. Each upload carries its own file id, and the set below checks that the
        // three ids differ.
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f-]{36}"))) << id;
        EXPECT_EQ(upload.body.substr(0, 2), std::string("\xFF\xD8"));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 3u);
    auto registrations = server.requestsTo(kRegisterPath);
    // Each of the three files is registered once, and the loop below checks that every
    // registration names the post's order id.
    ASSERT_EQ(registrations.size(), 3u);
    auto post = server.lastRequestTo(Repairs::kPostPath);
    ASSERT_TRUE(post);
    auto orderId = post->param("orderId").value_or("");
    // Unlike the file ids, the order id is matched against uppercase hex digits and hyphens.
    EXPECT_TRUE(std::regex_match(orderId, std::regex("[0-9A-F-]{36}"))) << orderId;
    for (auto& registration : registrations)
        EXPECT_EQ(registration.param("orderId"), orderId);
    EXPECT_EQ(post->param("remarks"), "厨房水管漏水");
    EXPECT_EQ(post->param("linkTel"), "13800138000");

    auto result = top<CommitResultViewController>();
    // On failure, prints the class of whatever screen is on top instead.
    ASSERT_TRUE(result) << homeTab->topViewController()->className();
    EXPECT_TRUE(harness.findByText("提交成功"));
    EXPECT_TRUE(harness.findByText("您已报事成功，我们将会尽快予以处理。"));
    harness.snapshot("journey-repair-result");

    // Back on the editor: it was emptied, so tapping submit again posts nothing.
    homeTab->popViewController(false);
    settle();
    // Popping the result page uncovers the same editor object, not a new one.
    ASSERT_EQ(top<PostRepairEditViewController>(), editor);
    EXPECT_EQ(editor->remarks()->text(), PostRepairEditViewController::Placeholder);
    EXPECT_EQ(editor->picCount(), 0);
    EXPECT_EQ(editor->nameTextField()->text(), "李雷") << "the contact stays";
    ASSERT_TRUE(harness.tap(editor->submitBtn()));
    settle();
    // Still one post since the clearRequests above: the emptied form is refused before anything is
    // sent, and the toast asks for the description.
    EXPECT_EQ(server.requestsTo(Repairs::kPostPath).size(), 1u) << "one submission, one post";
    EXPECT_EQ(toastText(), "请填写报事详情描述");
    // Puts the result page back on top so the journey goes on from it to my posts.
    homeTab->pushViewController(result, false);
    settle();

    result->toMyCase();
    settle();
    auto posts = top<MyPostRepairViewController>();
    ASSERT_TRUE(posts);
    EXPECT_EQ(posts->leftOp(), 1);
    ASSERT_FALSE(posts->myPostRepairArrayData().empty());
    EXPECT_EQ(posts->myPostRepairArrayData().front()->orderId, orderId) << "newest first";
    harness.snapshot("journey-repair-my-posts");

    auto row = std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
        posts->myPostWorkTable()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(row);
    // Tapping the service name label of the first row opens that post's detail.
    ASSERT_TRUE(harness.tap(row->serviceNameLabel()));
    settle();
    auto detail = top<PostDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->labelServiceName()->text(), "水电维修");
    // The image button opens the preview of the post's three photo urls.
    ASSERT_TRUE(harness.tap(detail->imgButton()));
    settle();
    auto preview = top<PXImagePickerViewController>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->imgUrlArray().size(), 3u);
    // Each shows the placeholder until its picture has come back from the file server.
    auto widths = [&] {
        std::vector<int> shown;
        for (auto& image : preview->imgArray())
            shown.push_back(image.pixelWidth());
        return shown;
    };
    // Waits until the preview holds the photos as fetched back, with widths 120, 90 and 100 from
    // the three picks in order. The EXPECT after it reports the widths if the wait ran out.
    harness.runUntil([&] { return widths() == std::vector<int> { 120, 90, 100 }; });
    EXPECT_EQ(widths(), (std::vector<int> { 120, 90, 100 }));
    harness.snapshot("journey-repair-photos");

    // Two pops, first the preview and then the detail, return to my posts.
    homeTab->popViewController(false);
    homeTab->popViewController(false);
    settle();
    // Adds a handling step to the post directly on the operator's repair module; the follow page
    // must then list two steps, with this one second.
    services.module<Repairs>().addStep(orderId, { "物业已受理，师傅将于今日上门", "2026-12-13 10:00:00" });
    // The first row is read again from the table now that the screens above it are gone.
    row = std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
        posts->myPostWorkTable()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    // The deal button opens the follow page, which must load the steps afresh because the new step
    // was added after my posts was shown.
    ASSERT_TRUE(harness.tap(row->dealButton()));
    settle();
    auto follow = top<MyPostRepairFollowViewController>();
    ASSERT_TRUE(follow);
    ASSERT_EQ(follow->myDataArray().size(), 2u);
    EXPECT_EQ(follow->myDataArray()[1]->trackDesc, "物业已受理，师傅将于今日上门");
    harness.snapshot("journey-repair-follow-up");

    // Back on my posts, the back arrow returns to the home page.
    homeTab->popViewController(false);
    settle();
    // The back arrow on my posts leaves a single screen on the home stack, so it passes the
    // result, editor and category screens below it at once.
    posts->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_EQ(homeTab->viewControllers().size(), 1u);
}

TEST_F(RepairJourney, ThePhoneBookListsTheEstatesNumbersAndDials)
{
    // 办事通 on the home page opens the phone book of the signed-in project.
    ASSERT_TRUE(harness.tapText("办事通"));
    settle();
    auto book = top<UserfulTelNoListViewController>();
    ASSERT_TRUE(book);
    // The operator lists four numbers for project 7, and at least one entry shows the 暂无地址 text.
    EXPECT_EQ(book->telDataArray().size(), 4u);
    EXPECT_TRUE(harness.findByText("暂无地址"));
    harness.snapshot("journey-phone-book");
    auto cell = std::dynamic_pointer_cast<UserfulTelNoCellTableViewCell>(
        book->table()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    // Dialing asks first; only 呼叫 in the alert places the call, and the application records
    // exactly one call, to the first row's number.
    ASSERT_TRUE(harness.tap(cell->dialButton()));
    ASSERT_TRUE(harness.pressAlertButton("呼叫"));
    EXPECT_EQ(ui::Application::shared().placedCalls(), (std::vector<std::string> { "0571-88886600" }));

    // An estate without numbers.
    homeTab->popViewController(false);
    // The project is changed in the user defaults before a new list is pushed; for project 8 the
    // list must say in an alert that there are no numbers.
    foundation::UserDefaults::standard().setString("projectId", "8");
    homeTab->pushViewController(std::make_shared<UserfulTelNoListViewController>(), false);
    settle();
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back()->message(), "亲，该社区暂时没有办事电话哦~");
}


// A post sent and left: the result page is gone, and 我 → 我的报事 still finds it, where the resident follows it
// and goes back to 我.
TEST_F(RepairJourney, APostLeftBehindIsFoundAgainFromThePersonalCentre)
{
    // Posts through the home tile; an empty id means a step failed there.
    auto orderId = postFromTheHomePage("楼道灯闪烁");
    ASSERT_FALSE(orderId.empty());
    // Leaves the result page behind by returning the home stack to its root.
    homeTab->popToRootViewController(false);
    settle();

    auto tabs = shell();
    ASSERT_TRUE(tabs);
    // The last tab is 我, with its own navigation controller; selecting it by index makes its root
    // page the one that is tapped.
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().back());
    ASSERT_TRUE(me);
    tabs->setSelectedIndex(tabs->viewControllers().size() - 1);
    settle();
    // Cleared so that the log request found below is the one this tap sends.
    server.clearRequests();
    ASSERT_TRUE(harness.tapText("我的报事")) << "the personal centre leads to the posts";
    settle();
    auto posts = std::dynamic_pointer_cast<MyPostRepairViewController>(me->topViewController());
    ASSERT_TRUE(posts);
    ASSERT_FALSE(posts->myPostRepairArrayData().empty());
    EXPECT_EQ(posts->myPostRepairArrayData().front()->orderId, orderId);
    // Opening 我的报事 also sends a request to the saveHvrLoginLog path, carrying moduleId 10.
    auto log = server.lastRequestTo("kvtapp/rest/userInfo/saveHvrLoginLog");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->param("moduleId"), "10");
    harness.snapshot("journey-repair-my-posts-from-me");

    posts->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_EQ(me->viewControllers().size(), 1u) << "back on 我";
}

// 我的报事 left open on the 我 tab shows a post sent from the home tab meanwhile once the resident comes back to it.
TEST_F(RepairJourney, MyPostsOpenOnAnotherTabShowAPostSentMeanwhile)
{
    auto tabs = shell();
    ASSERT_TRUE(tabs);
    auto meIndex = tabs->viewControllers().size() - 1;
    auto me = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().back());
    ASSERT_TRUE(me);
    // My posts is pushed straight onto the 我 stack and loaded once while that tab is shown; its
    // count is the baseline.
    auto posts = std::make_shared<MyPostRepairViewController>();
    me->pushViewController(posts, false);
    tabs->setSelectedIndex(meIndex);
    settle();
    auto before = posts->myPostRepairArrayData().size();

    // Index 0 is the home tab that homeTab points at; the post is sent while my posts sits hidden
    // on the other tab.
    tabs->setSelectedIndex(0);
    settle();
    auto orderId = postFromTheHomePage("阳台灯不亮");
    ASSERT_FALSE(orderId.empty());

    tabs->setSelectedIndex(meIndex);
    settle();
    // The same page object is still on top of 我. Its list must have been reloaded when the tab
    // came back, growing by one with the new post first.
    ASSERT_EQ(me->topViewController(), posts);
    ASSERT_EQ(posts->myPostRepairArrayData().size(), before + 1) << "the post sent meanwhile is listed";
    EXPECT_EQ(posts->myPostRepairArrayData().front()->orderId, orderId);
    harness.snapshot("journey-repair-my-posts-after-a-post-elsewhere");
}

}
