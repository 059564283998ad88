/*
 * A journey test on top of the SignedInJourney fixture that changes the resident's avatar from the
 * photo album and checks that it survives a restart. The test saves a photo to the album, opens
 * the centre and then the profile page, and picks the photo. It checks the upload's headers, the
 * registration parameters, the file kept by the owner-files module, the toast and the stored icon.
 * It then releases every reference, relaunches on the same home, and waits for the avatar to be
 * fetched from the server again.
 */
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "centre/PersonalCenterViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "server/OwnerFilesService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadOwnerFiles";

// The demo resident, signed in by phone with a project chosen, changes the avatar from the album against the
// stand-in operator with its service modules; then the app starts again on the same home.
class ProfileAvatarJourney : public journeytest::SignedInJourney {
protected:
    Record signedInUser() const override
    {
        // The fixture's user record is copied with an empty file path, so the journey starts with
        // no stored avatar address.
        auto user = SignedInJourney::signedInUser();
        user["filePath"] = "";
        return user;
    }

    // Launches the app and opens tab "我".
    std::shared_ptr<PersonalCenterViewController> launchToTheCentre()
    {
        launch();
        // The stack is kept in the fixture so the test can inspect and pop it. The result is
        // nullptr when the tab does not open.
        me = openMeTab();
        app->window()->layoutIfNeeded();
        return me ? std::dynamic_pointer_cast<PersonalCenterViewController>(me->topViewController()) : nullptr;
    }

    std::shared_ptr<ui::NavigationController> me;
};

TEST_F(ProfileAvatarJourney, AvatarFromTheAlbumReachesTheCentreAndSurvivesARestart)
{
    // A picture in the phone's album; the demo phone has no camera.
    bool saved = false;
    // Saving is asynchronous; the callback flips the flag that runUntil waits for.
    media::PhotoAlbum::save(phototest::quarteredPhoto(120, 90), [&](const std::optional<std::string>& error) {
        EXPECT_FALSE(error);
        saved = true;
    });
    ASSERT_TRUE(harness.runUntil([&] { return saved; }));

    auto centre = launchToTheCentre();
    ASSERT_TRUE(centre);
    EXPECT_TRUE(harness.findByText("李雷", { .contains = true }));
    // The header's name side is one button under the name.
    auto header = harness.findAll<ui::Button>({ .root = centre->tableHead().get() });
    ASSERT_FALSE(header.empty());
    ASSERT_TRUE(harness.tap(header.front()));
    settle();
    auto profile = std::dynamic_pointer_cast<PersonalCenterBaseInfoViewController>(me->topViewController());
    ASSERT_TRUE(profile);
    app->window()->layoutIfNeeded();
    EXPECT_TRUE(harness.findByText("个人资料"));
    harness.snapshot("journey-profile");

    ASSERT_TRUE(harness.tapText("头像"));
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(profile->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), media::ImagePickerController::SourceType::SavedPhotosAlbum);
    app->window()->layoutIfNeeded();
    auto thumbnails = harness.findAll<ui::ImageView>({ .root = picker->view().get() });
    ASSERT_FALSE(thumbnails.empty());
    harness.snapshot("journey-profile-album");
    ASSERT_TRUE(harness.tap(thumbnails.front()));
    settle();

    auto upload = server.lastRequestTo(kServletPath);
    ASSERT_TRUE(upload);
    // The file id from the header is reused below: it names the uploaded file, appears in the
    // registration and forms the download path after the restart.
    auto fileId = upload->header("fileid").value_or("");
    EXPECT_TRUE(std::regex_match(fileId, std::regex("[0-9a-f-]{36}"))) << fileId;
    EXPECT_EQ(upload->method, "POST");
    EXPECT_EQ(upload->header("Content-Type"), "text/html");
    EXPECT_EQ(upload->header("type"), "1");
    // The same number, the body size divided by 8, must appear as the registration's fileSize.
    EXPECT_EQ(upload->header("totalsize"), std::to_string(upload->body.size() / 8));
    EXPECT_EQ(upload->header("filename"), fileId + ".jpg");
    EXPECT_EQ(upload->header("range"), "0");
    EXPECT_TRUE(std::regex_match(
        upload->header("filecreatetime").value_or(""), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    auto registration = server.lastRequestTo(kRegisterPath);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->params,
        (operatorstub::Fields {
            { "fileId", fileId },
            { "fileType", "1" },
            { "ownerId", "1001" },
            { "fileSize", std::to_string(upload->body.size() / 8) },
            { "fileName", fileId + ".jpg" },
            { "filePath", fileId + ".jpg" },
        }));
    EXPECT_TRUE(services.module<operatorstub::OwnerFilesService>().file(fileId));
    EXPECT_EQ(toastText(), "头像更新成功");
    // The stored icon is the file name, not a full address.
    EXPECT_EQ(LoginConfig::Instance().userIcon(), fileId + ".jpg");
    auto picked = profile->myAvatarImg();
    // 120 is the width of the album photo saved above.
    EXPECT_EQ(picked.pixelWidth(), 120);
    harness.snapshot("journey-profile-avatar-updated");

    // Back in the centre, the header shows the new picture.
    me->popViewController(false);
    app->window()->layoutIfNeeded();
    settle();
    EXPECT_EQ(centre->headIcon()->image(), picked);
    harness.snapshot("journey-centre-new-avatar");

    // A new start on the same home loads the avatar from its stored address.
    me.reset();
    centre.reset();
    profile.reset();
    picker.reset();
    app.reset();
    // Clearing the recorded requests makes the download count below reflect only the second
    // launch.
    server.clearRequests();
    auto restarted = launchToTheCentre();
    ASSERT_TRUE(restarted);
    // The avatar loads asynchronously. Width 120 and then height 90 confirm it is the saved
    // picture.
    ASSERT_TRUE(harness.runUntil([&] { return restarted->headIcon()->image().pixelWidth() == 120; }));
    EXPECT_EQ(restarted->headIcon()->image().pixelHeight(), 90);
    EXPECT_EQ(server.requestsTo("files/" + fileId + ".jpg").size(), 1u);
}

}
