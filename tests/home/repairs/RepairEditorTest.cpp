/*
 * Tests for PostRepairEditViewController, the form a resident fills to post a repair. On showing,
 * the editor asks for the user's default location. Photos are added slot by slot through the plus
 * slot, a source sheet and a picker, up to MaxPhotos. Submitting validates the fields in order and
 * sends each photo as a newly encoded JPEG to the servlet path with a fileid header. It then
 * registers each file against the record's orderId (uuidStr) and posts the repair last. A failure
 * at any step keeps the editor, its record and its already registered photos, so a retry sends
 * only the rest. RepairFixture supplies the server, the repairs() module and the result page
 * probe.
 */
#include "app/ImageDetailViewController.h"
#include "home/repairs/PostRepairEditViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/home/RepairFixture.h"

#include <atomic>
#include <fstream>
#include <regex>
#include <set>

namespace {

using namespace repairtest;
using namespace std::string_literals;
using Editor = PostRepairEditViewController;

class RepairEditor : public RepairFixture {
protected:
    // Clears the requests made on showing, such as the location request, so that counts see only
    // submission traffic.
    std::shared_ptr<Editor> openEditor(const std::string& serviceId = "101")
    {
        auto editor = std::make_shared<Editor>();
        editor->setServiceId(serviceId);
        show(editor);
        server.clearRequests();
        return editor;
    }

    // The defaults pass every check, so fill with no arguments gives a form ready to submit.
    static void fill(Editor& editor, const std::string& remarks = "厨房水管漏水", const std::string& name = "李雷",
        const std::string& tel = "13800138000", const std::string& address = "3栋1单元1202")
    {
        editor.remarks()->setText(remarks);
        editor.nameTextField()->setText(name);
        editor.telTextfield()->setText(tel);
        editor.adressTextField()->setText(address);
    }

    // Through the plus slot, the source sheet and the picker, as the resident picks a photo.
    void pick(Editor& editor, const ui::Image& image, const std::string& source = "从相册中选取")
    {
        // Photos fill slots from 1 in order, so slot picCount()+1 is the plus slot; tapping it
        // opens the source sheet.
        ASSERT_TRUE(harness.tap(editor.img(editor.picCount() + 1)));
        ASSERT_TRUE(harness.pressAlertButton(source));
        settle();
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(editor.presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(image);
        settle();
    }

    // The same through a photo file of the library, as the picker reads it.
    void pickFile(Editor& editor, const std::filesystem::path& file)
    {
        ASSERT_TRUE(harness.tap(editor.img(editor.picCount() + 1)));
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(editor.presentedViewController());
        ASSERT_TRUE(picker);
        // The picker reads the file itself; a false return means it could not be read.
        ASSERT_TRUE(picker->pickFile(file));
        settle();
    }

    void submit(Editor& editor)
    {
        ASSERT_TRUE(harness.tap(editor.submitBtn()));
        settle();
    }

    std::vector<std::string> uploadIds() const
    {
        std::vector<std::string> ids;
        for (auto& upload : server.requestsTo(kServletPath))
            ids.push_back(upload.header("fileid").value_or(""));
        return ids;
    }

    // Which slot shows what: a photo's width, "+" for the plus icon, "-" when hidden.
    static std::vector<std::string> slots(const Editor& editor)
    {
        std::vector<std::string> shown;
        // Tags run from 1 to MaxPhotos; the plus icon is recognised by its image name
        // "PlusIconNor".
        for (int tag = 1; tag <= Editor::MaxPhotos; ++tag) {
            auto slot = editor.img(tag);
            if (slot->isHidden())
                shown.push_back("-");
            else if (slot->image().name() == "PlusIconNor")
                shown.push_back("+");
            else
                shown.push_back(std::to_string(slot->image().pixelWidth()));
        }
        return shown;
    }

    // Null unless the result page is on top.
    std::shared_ptr<ResultProbe> result() const { return std::dynamic_pointer_cast<ResultProbe>(topScreen()); }
};

TEST_F(RepairEditor, APostWithoutPhotosGoesStraightToThePostAndOpensTheResultPage)
{
    auto editor = std::make_shared<Editor>();
    editor->setServiceId("101");
    show(editor);
    auto location = server.lastRequestTo(Repairs::kDefaultLocationPath);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->method, "GET");
    // The location request carries only the user id; the editor keeps the building id from its
    // answer.
    EXPECT_EQ(params(*location), (std::vector<std::string> { "userId=1001" }));
    EXPECT_EQ(editor->defaultBuildingId(), "B7-3-1202");
    EXPECT_EQ(slots(*editor), (std::vector<std::string> { "+", "-", "-" }));

    fill(*editor);
    submit(*editor);
    // With no photos, nothing goes to the servlet before the post.
    EXPECT_TRUE(server.requestsTo(kServletPath).empty());
    auto post = server.lastRequestTo(Repairs::kPostPath);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->method, "POST");
    // The record id is an upper-case 8-4-4-4-12 hex id, unlike the lower-case file ids.
    EXPECT_TRUE(std::regex_match(editor->uuidStr(), std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
    EXPECT_EQ(params(*post),
        (std::vector<std::string> { "orderId=" + editor->uuidStr(), "userId=1001", "serviceId=101",
            "remarks=厨房水管漏水", "address=3栋1单元1202", "linkTel=13800138000", "linkName=李雷", "buildingId=1",
            "projectId=7", "anonymous=1" }));
    auto page = result();
    ASSERT_TRUE(page) << topClass();
    EXPECT_EQ(page->origin, 0);
    EXPECT_EQ(page->title, "提交成功");
    EXPECT_EQ(page->desc, "您已报事成功，我们将会尽快予以处理。");
    EXPECT_TRUE(repairs().post(editor->uuidStr()));

    // Back on the editor, which was emptied: another post is another record.
    auto first = editor->uuidStr();
    navigation->popViewController(false);
    settle();
    // After a successful post the form is emptied back to its placeholder, and the next submission
    // makes a new orderId.
    EXPECT_EQ(editor->remarks()->text(), PostRepairEditViewController::Placeholder);
    fill(*editor);
    submit(*editor);
    auto posts = server.requestsTo(Repairs::kPostPath);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NE(posts[1].param("orderId"), first);
    EXPECT_EQ(posts[1].param("orderId"), editor->uuidStr());
}

TEST_F(RepairEditor, PhotosAreUploadedAsFreshJpegsAndLinkedToTheRecordBeforeThePost)
{
    auto editor = openEditor();
    // A camera file whose header carries the place it was taken.
    auto withPlace = phototest::quarteredPhoto(40, 30).jpegData(0.9);
    const std::string place = "Exif\0\0GPS 31.2304N 121.4737E"s;
    std::string segment = "\xFF\xE1"s + static_cast<char>(0) + static_cast<char>(place.size() + 2) + place;
    withPlace.insert(2, segment);
    auto file = home.path() / "IMG_0001.jpg";
    std::ofstream(file, std::ios::binary) << withPlace;
    // The file must still decode, so the picker can read it.
    ASSERT_FALSE(ui::Image::fromData(withPlace).isEmpty());

    pickFile(*editor, file);
    pick(*editor, phototest::quarteredPhoto(50, 30));
    pick(*editor, phototest::plainPhoto(60, 30, 0xFF3060A0));
    // With three photos there is no plus slot left.
    EXPECT_EQ(slots(*editor), (std::vector<std::string> { "40", "50", "60" })) << "no plus slot with three";
    fill(*editor);
    submit(*editor);

    auto uploads = server.requestsTo(kServletPath);
    ASSERT_EQ(uploads.size(), 3u);
    std::vector<int> widths;
    for (auto& upload : uploads) {
        auto id = upload.header("fileid").value_or("");
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"))) << id;
        EXPECT_EQ(upload.body.substr(0, 2), "\xFF\xD8"s) << "a JPEG body";
        // No byte of the inserted segment reaches the upload, so the body is encoded anew from the
        // pixels rather than copied from the file.
        EXPECT_EQ(upload.body.find("GPS"), std::string::npos) << "nothing of the original file";
        widths.push_back(ui::Image::fromData(upload.body).pixelWidth());
    }
    EXPECT_EQ(widths, (std::vector<int> { 40, 50, 60 })) << "in slot order";
    auto ids = uploadIds();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u);

    auto registrations = server.requestsTo(kRegisterPath);
    ASSERT_EQ(registrations.size(), 3u);
    // Registrations follow the uploads in the same order: the i-th registers the i-th file id
    // under the record.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(registrations[i].param("orderId"), editor->uuidStr());
        EXPECT_EQ(registrations[i].param("fileId"), ids[i]);
    }
    // Every registration came before the post.
    auto all = server.requests();
    auto postAt = std::find_if(all.begin(), all.end(), [](auto& r) { return r.path == Repairs::kPostPath; });
    ASSERT_NE(postAt, all.end());
    // Every register request comes before the first post request.
    EXPECT_EQ(std::count_if(all.begin(), postAt, [](auto& r) { return r.path == kRegisterPath; }), 3);
    EXPECT_EQ(repairs().photoPaths(editor->uuidStr()).size(), 3u);
    EXPECT_TRUE(result());
}

TEST_F(RepairEditor, ARefusedPostShowsTheAlertAndKeepsTheEditorForAnotherTry)
{
    auto editor = openEditor();
    pick(*editor, phototest::quarteredPhoto(40, 30));
    fill(*editor);
    std::string record; // made by the first submission, kept by the next
    // A refusal is not a failed network: it says the post failed, with the operator's reason when it gives one.
    struct Case {
        const char* answer;
        const char* message;
    };
    // A refusal answer of "0" gives an empty message, while any other text is shown as the alert
    // message.
    const Case refusals[] = {
        { "0", "" },
        { "该报事类型暂停受理", "该报事类型暂停受理" },
    };
    for (auto& refusal : refusals) {
        SCOPED_TRACE(refusal.answer);
        repairs().setPostAnswer(refusal.answer);
        submit(*editor);

        auto alert = frontAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "提交失败");
        EXPECT_EQ(alert->message(), refusal.message);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
        EXPECT_EQ(topScreen(), editor) << "no result page";
        EXPECT_EQ(editor->remarks()->text(), "厨房水管漏水");
        EXPECT_EQ(editor->picCount(), 1);
        // The first refusal fixes the record id; the later tries must keep it.
        if (record.empty())
            record = editor->uuidStr();
        EXPECT_EQ(editor->uuidStr(), record);
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        EXPECT_EQ(topScreen(), editor);
    }

    repairs().setPostAnswer(std::nullopt);
    submit(*editor);
    EXPECT_TRUE(result());
    EXPECT_EQ(editor->uuidStr(), record);
    // Across three submissions only one upload happened: a registered photo is not sent again.
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 1u) << "the linked photo is not sent again";
    EXPECT_EQ(repairs().photoPaths(record).size(), 1u);
}

TEST_F(RepairEditor, AFailedPhotoStepEndsTheSubmissionAndTheRetrySendsEachPhotoOnce)
{
    struct Case {
        const char* name;
        operatorstub::Reply secondRegistration;
        std::string toast;
    };
    operatorstub::Reply error500;
    error500.status = 500;
    operatorstub::Reply refused;
    refused.body = "<?xml version=\"1.0\"?><string>0</string>";
    const Case cases[] = {
        { "status 500", error500, kServiceFailureText },
        { "refused", refused, "图片上传失败" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = openEditor();
        for (int width : { 40, 50, 60 })
            pick(*editor, phototest::quarteredPhoto(width, 30));
        fill(*editor);
        auto& suggestions = services->module<operatorstub::SuggestionService>();
        std::atomic<int> calls { 0 };
        const operatorstub::StandInServer* files = &server;
        // The second register call gets the scripted failure; every other call goes through the
        // suggestion module's normal handler.
        server.handle(kRegisterPath, [&, files](const operatorstub::RecordedRequest& request) {
            return ++calls == 2 ? c.secondRegistration : suggestions.uploadCrmFiles(*files, request);
        });
        submit(*editor);

        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_FALSE(editor->committing());
        EXPECT_TRUE(server.requestsTo(Repairs::kPostPath).empty());
        EXPECT_EQ(editor->picCount(), 3);
        EXPECT_EQ(editor->remarks()->text(), "厨房水管漏水");
        // Photo 1 was uploaded and registered; photo 2 was uploaded but its registration failed,
        // so the attempt stopped there.
        EXPECT_EQ(editor->registeredPhotos(), 1u);
        auto record = editor->uuidStr();

        submit(*editor);
        EXPECT_TRUE(result()) << "the submit button works again";
        EXPECT_EQ(editor->uuidStr(), record);
        // Two uploads in the first attempt, then photos 2 and 3 in the retry: 4 in all, with photo
        // 2 sent twice and photo 1 once.
        EXPECT_EQ(server.requestsTo(kServletPath).size(), 4u) << "photo 1 is not sent twice";
        auto linked = repairs().photoPaths(record);
        EXPECT_EQ(std::set<std::string>(linked.begin(), linked.end()).size(), 3u);
        navigation->popToRootViewController(false);
        settle();
        // Installs the services on the server again, so the next case does not start with the
        // scripted register handler.
        services->install(server);
        server.clearRequests();
    }
}

TEST_F(RepairEditor, AFailedUploadEndsTheSubmissionWithTheFileServerToast)
{
    auto editor = openEditor();
    pick(*editor, phototest::quarteredPhoto(40, 30));
    fill(*editor);
    operatorstub::Reply error;
    error.status = 503;
    server.handle(kServletPath, [error](const operatorstub::RecordedRequest&) { return error; });
    submit(*editor);
    EXPECT_EQ(lastToast(), "文件服务器连接失败,请检查后重试");
    EXPECT_FALSE(editor->committing());
    // A failed upload stops the submission before any register or post request.
    EXPECT_TRUE(server.requestsTo(kRegisterPath).empty());
    EXPECT_TRUE(server.requestsTo(Repairs::kPostPath).empty());
    EXPECT_EQ(topScreen(), editor);
}

TEST_F(RepairEditor, ValidationStopsAtTheFirstEmptyField)
{
    struct Case {
        const char* remarks;
        const char* name;
        const char* tel;
        const char* address;
        const char* toast;
    };
    const Case cases[] = {
        { "详情描述", "李雷", "1", "a", "请填写报事详情描述" },
        { "", "李雷", "1", "a", "请填写报事详情描述" },
        { "漏水", "", "", "", "请填写联系人姓名" },
        { "漏水", "李雷", "", "", "请填写有效联系电话" },
        { "漏水", "李雷", "abc", "", "请填写有效的联系地址" },
    };
    auto editor = openEditor();
    for (auto& c : cases) {
        fill(*editor, c.remarks, c.name, c.tel, c.address);
        // Clears the last toast so each case reads its own message.
        AppToast::shareInstance()->removeFromSuperview();
        submit(*editor);
        EXPECT_EQ(lastToast(), c.toast) << c.remarks << "/" << c.name << "/" << c.tel;
    }
    EXPECT_TRUE(server.requestsTo(Repairs::kPostPath).empty());

    // Signed out, a filled form gets the not-logged-in alert and still no post.
    signOut();
    fill(*editor);
    submit(*editor);
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "亲，您还没有登录");
    EXPECT_TRUE(server.requestsTo(Repairs::kPostPath).empty());
}

TEST_F(RepairEditor, TheViewerGetsTheTappedPhotoFirstAndItsDeleteRemovesThatPhoto)
{
    auto editor = openEditor();
    for (int width : { 40, 50, 60 })
        pick(*editor, phototest::quarteredPhoto(width, 30));

    auto viewerWidths = [](const ImageDetailViewController& viewer) {
        std::vector<int> widths;
        for (auto& image : viewer.imgArray())
            widths.push_back(image.pixelWidth());
        return widths;
    };
    ASSERT_TRUE(harness.tap(editor->img(3)));
    settle();
    auto viewer = std::dynamic_pointer_cast<ImageDetailViewController>(topScreen());
    ASSERT_TRUE(viewer);
    // Tapping slot 3 opens the viewer with that photo first and the others after it in slot order.
    EXPECT_EQ(viewerWidths(*viewer), (std::vector<int> { 60, 40, 50 }));
    // Delete removes the photo shown first, here the 60-wide one, and the slots close up with the
    // plus slot after them.
    viewer->navBarRightItemClick();
    settle();
    EXPECT_EQ(slots(*editor), (std::vector<std::string> { "40", "50", "+" }));

    // From slot 1 the photos come in slot order; deleting both and picking one starts over at slot 1.
    navigation->popToViewController(editor.get(), false);
    settle();
    ASSERT_TRUE(harness.tap(editor->img(1)));
    settle();
    viewer = std::dynamic_pointer_cast<ImageDetailViewController>(topScreen());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewerWidths(*viewer), (std::vector<int> { 40, 50 }));
    viewer->navBarRightItemClick();
    settle();
    // Deletes again only if the viewer is still on top after the first delete.
    if (topScreen() == viewer)
        viewer->navBarRightItemClick();
    settle();
    EXPECT_EQ(topScreen(), editor) << "the viewer leaves with no photo left";
    EXPECT_EQ(slots(*editor), (std::vector<std::string> { "+", "-", "-" }));
    pick(*editor, phototest::quarteredPhoto(70, 30));
    // With every photo gone, a new pick starts again at slot 1.
    EXPECT_EQ(slots(*editor), (std::vector<std::string> { "70", "+", "-" }));
}

TEST_F(RepairEditor, ATapOnSubmitWhilePhotosAreSentChangesNothing)
{
    auto editor = openEditor();
    pick(*editor, phototest::quarteredPhoto(40, 30));
    pick(*editor, phototest::quarteredPhoto(50, 30));
    fill(*editor);
    editor->clickCommit();
    EXPECT_TRUE(editor->committing());
    auto record = editor->uuidStr();
    // Taps while committing are ignored: still two uploads, one post and the same record.
    editor->clickCommit();
    editor->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 2u);
    EXPECT_EQ(server.requestsTo(Repairs::kPostPath).size(), 1u);
    EXPECT_EQ(editor->uuidStr(), record);
}

TEST_F(RepairEditor, DeletingALinkedPhotoAfterAFailureStartsANewRecord)
{
    auto editor = openEditor();
    pick(*editor, phototest::quarteredPhoto(40, 30));
    pick(*editor, phototest::quarteredPhoto(50, 30));
    fill(*editor);
    repairs().setPostAnswer("0");
    submit(*editor);
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    auto first = editor->uuidStr();
    EXPECT_EQ(editor->registeredPhotos(), 2u);

    // Deletes through the editor's viewer delegate, the same call the viewer makes.
    std::shared_ptr<ImageDetailViewDelegate> delegate = editor;
    delegate->clickDel(0);
    // Removing a photo that is already registered drops the record id, so the next submit makes a
    // new record.
    EXPECT_TRUE(editor->uuidStr().empty());
    repairs().setPostAnswer(std::nullopt);
    server.clearRequests();
    submit(*editor);
    ASSERT_TRUE(result());
    EXPECT_NE(editor->uuidStr(), first);
    // The remaining photo is uploaded again once, under the new record.
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 1u) << "the photo left goes under the new record";
    EXPECT_EQ(repairs().photoPaths(editor->uuidStr()).size(), 1u);
}

TEST_F(RepairEditor, TheSheetOffersTheCameraOnlyWhenThePhoneHasOne)
{
    struct Case {
        const char* camera;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        { "false", { "从相册中选取", "取消" } },
        { "true", { "拍照", "从相册中选取", "取消" } },
    };
    auto editor = openEditor();
    for (auto& c : cases) {
        // The setting decides whether the sheet offers the camera, with the camera button first.
        foundation::Settings::shared().set("camera_available", c.camera);
        ASSERT_TRUE(harness.tap(editor->img(1)));
        auto sheets = harness.findAll<ui::ActionSheet>();
        ASSERT_FALSE(sheets.empty());
        std::vector<std::string> buttons;
        for (int i = 0; i < sheets.back()->numberOfButtons(); ++i)
            buttons.push_back(sheets.back()->buttonTitleAtIndex(i));
        EXPECT_EQ(buttons, c.buttons) << c.camera;
        ASSERT_TRUE(harness.pressAlertButton("取消"));
        settle();
    }
    // Reset so that later tests see a phone without a camera.
    foundation::Settings::shared().set("camera_available", "false");
}

TEST_F(RepairEditor, TheDescriptionAreaFollowsItsTextBetweenItsBounds)
{
    auto editor = openEditor();
    EXPECT_EQ(editor->remarkTextHeight(), Editor::MinRemarkHeight);
    std::string lines;
    for (int i = 0; i < 8; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    editor->remarks()->setText(lines);
    // The height changes only when autoUpdateHeadViewHeight is called after the text is set.
    editor->autoUpdateHeadViewHeight();
    double grown = editor->remarkTextHeight();
    EXPECT_GT(grown, Editor::MinRemarkHeight);
    // The table head follows the description area's height exactly.
    EXPECT_EQ(editor->tableHead()->frame().height(), grown);
    editor->remarks()->setText("一行");
    editor->autoUpdateHeadViewHeight();
    EXPECT_EQ(editor->remarkTextHeight(), Editor::MinRemarkHeight) << "never below 60";
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "行\n";
    editor->remarks()->setText(many);
    editor->autoUpdateHeadViewHeight();
    // 200 lines would be far taller than the screen, so the height is capped below the screen
    // height minus 64.
    EXPECT_LT(editor->remarkTextHeight(), ui::Window::screenSize().height - 64) << "stops below the bar";
}

}
