/*
 * Drives the repair screens (category picker, the resident's post list, post detail and follow-up)
 * against the fixture's stub server. Each test shows a screen, lets it load, then checks the
 * request it sent, the rows and labels it shows and the screen a tap leads to. The RepairPosts
 * helpers read cells and labels back out of the screens' tables. Failure cases swap in a
 * status-500 handler with server.handle before the screen is shown, so the screen's first load is
 * the one that fails.
 */
#include "app/PXImagePickerViewController.h"
#include "home/repairs/CategorySelectedViewController.h"
#include "home/repairs/MyPostRepairCellTableViewCell.h"
#include "home/repairs/MyPostRepairFollowTableViewCell.h"
#include "home/repairs/MyPostRepairFollowViewController.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "home/repairs/PostDetailViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/home/RepairFixture.h"

#include <httplib.h>

namespace {

using namespace repairtest;

// The list tests expect kOpenPost as the only post under the unfinished tab (complateFlag 1) and
// kDonePost as the only one under the finished tab (complateFlag 2).
constexpr const char* kOpenPost = "A1B2C3D4-0000-4000-8000-000000000001";
constexpr const char* kDonePost = "A1B2C3D4-0000-4000-8000-000000000002";

class RepairPosts : public RepairFixture {
protected:
    // Each post is read as row 0 of its own section, so section n is the n-th post.
    // dynamic_pointer_cast yields null when the cell is of another type, which is why callers
    // assert on the result.
    std::shared_ptr<MyPostRepairCellTableViewCell> cell(MyPostRepairViewController& page, int section)
    {
        return std::dynamic_pointer_cast<MyPostRepairCellTableViewCell>(
            page.myPostWorkTable()->cellForRowAtIndexPath(ui::IndexPath { section, 0 }));
    }

    // A missing orderId becomes "", so there is still one entry per post and it matches neither
    // post constant.
    std::vector<std::string> orderIds(const MyPostRepairViewController& page)
    {
        std::vector<std::string> ids;
        for (auto& post : page.myPostRepairArrayData())
            ids.push_back(post->orderId.value_or(""));
        return ids;
    }

    // Takes the first label found under each of the first rows cells of section 0. A cell with no
    // label gives "?", so the result always has exactly rows entries.
    std::vector<std::string> names(const ui::TableView& table, int rows)
    {
        std::vector<std::string> shown;
        for (int row = 0; row < rows; ++row) {
            auto cell = table.cellForRowAtIndexPath(ui::IndexPath { 0, row });
            auto labels = harness.findAll<ui::Label>({ .root = cell.get() });
            shown.push_back(labels.empty() ? "?" : labels.front()->text());
        }
        return shown;
    }
};

// The picker asks for every type at once (serviceType=-1), selects the first top-level type and
// shows its three sub-types before anything is tapped.
TEST_F(RepairPosts, CategoryPickerListsTopLevelTypesAndTheSelectedOnesSubTypes)
{
    auto picker = show(std::make_shared<CategorySelectedViewController>());
    EXPECT_EQ(picker->title(), "选择分类");
    auto request = server.lastRequestTo(Repairs::kTypesPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(params(*request), (std::vector<std::string> { "projectId=7", "serviceType=-1", "userId=1001" }));
    EXPECT_EQ(names(*picker->categoryTableView(), 4),
        (std::vector<std::string> { "室内维修", "公共报修", "投诉建议", "其他" }));
    EXPECT_EQ(picker->subCategoryTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(picker->categoryTableView()->indexPathForSelectedRow(), (ui::IndexPath { 0, 0 }));
    harness.snapshot("repair-category-picker");

    // A type without sub-types, then one with them again.
    picker->didSelectRowAtIndexPath(*picker->categoryTableView(), ui::IndexPath { 0, 3 });
    // Selecting row 3 empties the sub-type list. Selecting row 1 after that must fill it again,
    // which shows the sub-list is rebuilt on each selection and not only cleared.
    EXPECT_EQ(picker->subCategoryTableView()->numberOfRowsInSection(0), 0);
    picker->didSelectRowAtIndexPath(*picker->categoryTableView(), ui::IndexPath { 0, 1 });
    // Lays out the window before names reads the sub-type cells, so the cells it reads belong to
    // the newly selected type.
    window->layoutIfNeeded();
    EXPECT_EQ(names(*picker->subCategoryTableView(), 2), (std::vector<std::string> { "电梯故障", "公共照明" }));

    // Tapping a sub-type opens the editor, and the editor carries that sub-type's serviceId ("202"
    // here).
    ASSERT_TRUE(harness.tapText("公共照明"));
    settle();
    auto editor = std::dynamic_pointer_cast<PostRepairEditViewController>(topScreen());
    ASSERT_TRUE(editor) << topClass();
    EXPECT_EQ(editor->serviceId(), "202");
    EXPECT_EQ(editor->title(), "报事内容");
}

// Signed out, the types request leaves out userId entirely. Tapping a sub-type then keeps the
// picker on top and shows a sign-in alert in place of the editor.
TEST_F(RepairPosts, CategoryPickerWithoutASignInSendsNoUserAndPromptsInsteadOfOpening)
{
    signOut();
    auto picker = show(std::make_shared<CategorySelectedViewController>());
    auto request = server.lastRequestTo(Repairs::kTypesPath);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->param("userId"));
    ASSERT_TRUE(harness.tapText("水电维修"));
    settle();
    EXPECT_EQ(topScreen(), picker);
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "亲，您还没有登录");
}

TEST_F(RepairPosts, CategoryPickerFailureLeavesBothListsEmpty)
{
    // Only the status is set, so the reply is a bare 500. It is installed before show because the
    // picker loads on show.
    operatorstub::Reply error;
    error.status = 500;
    server.handle(Repairs::kTypesPath, [error](const operatorstub::RecordedRequest&) { return error; });
    auto picker = show(std::make_shared<CategorySelectedViewController>());
    // The service answered with an error: its text, not the network's, and the failure in the list's place.
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_TRUE(picker->subCategoryTableView()->showsLoadFailure());
    EXPECT_EQ(picker->categoryTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(picker->subCategoryTableView()->numberOfRowsInSection(0), 0);
    // Rows that no longer exist do nothing.
    picker->didSelectRowAtIndexPath(*picker->categoryTableView(), ui::IndexPath { 0, 2 });
    picker->didSelectRowAtIndexPath(*picker->subCategoryTableView(), ui::IndexPath { 0, 0 });
    EXPECT_EQ(picker->selParentTableCellId(), 0);
    EXPECT_EQ(topScreen(), picker);
}

// The first load asks for orderType=1, the unfinished tab, and comes back with only the open post.
TEST_F(RepairPosts, MyPostsShowTwoTabsOfTheResidentsPosts)
{
    auto page = show(std::make_shared<MyPostRepairViewController>());
    auto request = server.lastRequestTo(Repairs::kListPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(params(*request), (std::vector<std::string> { "orderType=1", "userId=1001" }));
    EXPECT_EQ(page->complateFlag(), 1);
    EXPECT_TRUE(page->unComplateButton()->isSelected());
    ASSERT_EQ(orderIds(*page), (std::vector<std::string> { kOpenPost }));
    auto row = cell(*page, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dateLabel()->text(), "2016-12-05 09:12");
    EXPECT_EQ(row->orderLabel()->text(), "NO.BX201612050001");
    EXPECT_EQ(row->delStatusLabel()->text(), "处理中");
    EXPECT_EQ(row->serviceNameLabel()->text(), "公共照明");
    // Unfinished rows show the cancel and deal buttons and hide the progress button. Finished
    // rows, checked below, show the reverse.
    EXPECT_FALSE(row->cancelButton()->isHidden());
    EXPECT_FALSE(row->dealButton()->isHidden());
    EXPECT_TRUE(row->delProgressButtonOfComplatePage()->isHidden());
    harness.snapshot("repair-my-posts");

    ASSERT_TRUE(harness.tap(page->complateButton()));
    settle();
    EXPECT_EQ(page->complateFlag(), 2);
    EXPECT_EQ(orderIds(*page), (std::vector<std::string> { kDonePost }));
    row = cell(*page, 0);
    EXPECT_TRUE(row->cancelButton()->isHidden()) << "no cancel in the finished tab";
    EXPECT_TRUE(row->dealButton()->isHidden());
    EXPECT_FALSE(row->delProgressButtonOfComplatePage()->isHidden());

    // Its follow-up button opens the handling steps.
    ASSERT_TRUE(harness.tap(row->delProgressButtonOfComplatePage()));
    settle();
    auto follow = std::dynamic_pointer_cast<MyPostRepairFollowViewController>(topScreen());
    ASSERT_TRUE(follow) << topClass();
    EXPECT_EQ(follow->data()->orderId, kDonePost);
}

// Button 0 confirms and button 1 declines. A declined cancel must send no request at all. A
// confirmed one POSTs only the orderId and then reloads the tab, which comes back empty because
// the server now holds the post as cancelled.
TEST_F(RepairPosts, CancellingAsksFirstAndShowsTheUnfinishedTabAgainWhateverTheAnswer)
{
    auto page = show(std::make_shared<MyPostRepairViewController>());
    ASSERT_TRUE(harness.tap(cell(*page, 0)->cancelButton()));
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "是否确定取消订单");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "取消");
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    settle();
    EXPECT_TRUE(server.requestsTo(Repairs::kCancelPath).empty());

    ASSERT_TRUE(harness.tap(cell(*page, 0)->cancelButton()));
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    auto cancel = server.lastRequestTo(Repairs::kCancelPath);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->method, "POST");
    EXPECT_EQ(params(*cancel), (std::vector<std::string> { std::string("orderId=") + kOpenPost }));
    EXPECT_TRUE(page->myPostRepairArrayData().empty()) << "reloaded: the post is cancelled";
    EXPECT_EQ(repairs().post(kOpenPost)->state, "已取消");

    // From the finished tab a refused cancel still brings the unfinished tab back.
    ASSERT_TRUE(harness.tap(page->complateButton()));
    settle();
    // The finished tab's rows hide their cancel button, so toCancel is called directly with row 0.
    // After it is confirmed, the page goes back to tab 1 and selects the unfinished button.
    page->toCancel(0);
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();
    EXPECT_EQ(page->complateFlag(), 1);
    EXPECT_TRUE(page->unComplateButton()->isSelected());
}

// Each case starts from the root, pushes one plain screen, then shows the page, so the stack holds
// 3 before the back arrow is pressed. In the expected results, leftOp 0 pops one screen (3 to 2),
// 1 pops to the root (1), and 7 pops nothing (3).
TEST_F(RepairPosts, TheBackArrowFollowsLeftOp)
{
    struct Case {
        int leftOp;
        size_t stackAfter;
    };
    const Case cases[] = { { 0, 2 }, { 1, 1 }, { 7, 3 } };
    for (auto& c : cases) {
        SCOPED_TRACE(c.leftOp);
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        auto page = std::make_shared<MyPostRepairViewController>();
        page->setLeftOp(c.leftOp);
        show(page);
        page->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), c.stackAfter);
        // Resets the stack to the root so every case starts at the same depth.
        navigation->popToRootViewController(false);
        settle();
    }
}

// A failed load says so in place of the list: the posts of the tab shown before are not the failed tab's posts.
TEST_F(RepairPosts, ListsLoadNothingWithoutAUserAndAFailedTabShowsNoOtherTabsRows)
{
    // Signed out, the page sends no list request. After signIn, unselectButtonClick loads the
    // unfinished tab with its one post, and the failing handler is installed only after that.
    signOut();
    auto page = show(std::make_shared<MyPostRepairViewController>());
    EXPECT_TRUE(server.requestsTo(Repairs::kListPath).empty());
    signIn();
    page->unselectButtonClick();
    settle();
    ASSERT_EQ(page->myPostRepairArrayData().size(), 1u);
    operatorstub::Reply error;
    error.status = 500;
    server.handle(Repairs::kListPath, [error](const operatorstub::RecordedRequest&) { return error; });
    page->selectButtonClick();
    settle();
    EXPECT_EQ(lastToast(), kServiceFailureText);
    // When the finished tab fails to load, the array must be emptied rather than keep the
    // unfinished tab's post.
    EXPECT_TRUE(page->myPostRepairArrayData().empty()) << "an unfinished post under the finished tab";
    EXPECT_TRUE(page->myPostWorkTable()->showsLoadFailure());
    // Both indexes are out of range (5 is past the end and -1 is below it). Neither may raise an
    // alert or open a screen.
    page->toCancel(5);
    page->toDetail(-1);
    EXPECT_FALSE(frontAlert()) << "a row that does not exist does nothing";
    EXPECT_EQ(topScreen(), page);
}

TEST_F(RepairPosts, DetailShowsThePostAndItsPhotos)
{
    auto detail = std::make_shared<PostDetailViewController>();
    // The order id has to be set before show, because the detail is requested while the screen is
    // shown.
    detail->setOrderId(kOpenPost);
    // Two photos linked to the post.
    for (auto id : { "f1", "f2" }) {
        httplib::Client client("127.0.0.1", server.port());
        client.Post("/filemanager/FileUploadAndDownloadServlet", { { "fileid", id } }, "x", "text/html");
        client.Post("/kvtapp/rest/crmServiceInfo/uploadCrmFiles",
            std::string("fileId=") + id + "&orderId=" + kOpenPost, "application/x-www-form-urlencoded");
    }
    show(detail);
    auto request = server.lastRequestTo(Repairs::kDetailPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(params(*request), (std::vector<std::string> { std::string("orderId=") + kOpenPost }));
    EXPECT_EQ(detail->title(), "报事详情");
    EXPECT_EQ(detail->myLabelOrderId()->text(), "BX201612050001");
    EXPECT_EQ(detail->labelState()->text(), "处理中");
    EXPECT_EQ(detail->labelLinkName()->text(), "李雷");
    EXPECT_EQ(detail->labelLinkTel()->text(), "13800138000");
    EXPECT_EQ(detail->labelServiceName()->text(), "公共照明");
    EXPECT_EQ(detail->labelCreateDate()->text(), "2016-12-05 09:12:40");
    EXPECT_EQ(detail->labelAddress()->text(), "阳光花园 3栋 1单元");
    harness.snapshot("repair-post-detail");

    ASSERT_TRUE(harness.tap(detail->imgButton()));
    settle();
    auto preview = std::dynamic_pointer_cast<PXImagePickerViewController>(topScreen());
    ASSERT_TRUE(preview) << topClass();
    EXPECT_EQ(preview->imgUrlArray(), (std::vector<std::string> { "f1.jpg", "f2.jpg" }));
}

TEST_F(RepairPosts, DetailWithoutPhotosOrBeforeItsReplyAnswersWithTheAlert)
{
    // kDonePost has no linked photos, and "no-such-post" gets no post back. Both must answer the
    // image tap with the same alert and stay on the detail screen.
    for (auto orderId : { kDonePost, "no-such-post" }) {
        auto detail = std::make_shared<PostDetailViewController>();
        detail->setOrderId(orderId);
        show(detail);
        detail->clickImgDetail();
        auto alert = frontAlert();
        ASSERT_TRUE(alert) << orderId;
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), "没有图片可查看哦");
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        EXPECT_EQ(topScreen(), detail);
    }
}

TEST_F(RepairPosts, FollowUpListsTheStepsAndShowsNumberAndStateEvenWhenTheyFail)
{
    // The post is built only from orderId, orderNum and state. The track request uses the orderId,
    // and the reply fills myDataArray with two steps, of which row 1 is the second.
    auto post = BaseModel::fromDictionary<MyPostRepair>(
        { { "orderId", kOpenPost }, { "orderNum", "BX201612050001" }, { "state", "处理中" } });
    auto follow = std::make_shared<MyPostRepairFollowViewController>();
    follow->setData(post);
    show(follow);
    EXPECT_EQ(follow->title(), "报事追踪");
    auto request = server.lastRequestTo(Repairs::kTrackPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(params(*request), (std::vector<std::string> { std::string("orderId=") + kOpenPost }));
    ASSERT_EQ(follow->myDataArray().size(), 2u);
    auto step = std::dynamic_pointer_cast<MyPostRepairFollowTableViewCell>(
        follow->myTableView()->cellForRowAtIndexPath(ui::IndexPath { 0, 1 }));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->postRepairDetail()->text(), "物业已受理，维修师傅王师傅将于今日上门");
    EXPECT_EQ(step->postRepairDate()->text(), "2016-12-05 10:03:11");
    harness.snapshot("repair-follow-up");

    // A second screen is shown with the track endpoint failing. It must still show the number and
    // state, which come from setData rather than from the reply, while its step list stays empty.
    operatorstub::Reply error;
    error.status = 500;
    server.handle(Repairs::kTrackPath, [error](const operatorstub::RecordedRequest&) { return error; });
    auto failing = std::make_shared<MyPostRepairFollowViewController>();
    failing->setData(post);
    show(failing);
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(failing->orderIdLebel()->text(), "BX201612050001");
    EXPECT_EQ(failing->orderState()->text(), "处理中");
    EXPECT_TRUE(failing->myDataArray().empty());
}

}
