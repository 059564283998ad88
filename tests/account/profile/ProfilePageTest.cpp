/*
 * Exercises the profile page (PersonalCenterBaseInfoViewController) pushed over an AvatarOpener in
 * a visible window, with the operator's service modules and a file upload directory behind a local
 * server. The tests cover the rows and stored avatar, the security row for each sign-in kind and
 * bound phone, the rows that open other pages, the avatar sheet and picker, and sign-out. A picked
 * picture goes as a JPEG to the file servlet, then a POST registers it with the operator. Only an
 * accepted registration stores the path, shows the picture and hands it back to the opener, as the
 * reply table checks case by case. Other tests check that location data is stripped, that a late
 * reply does not land on another resident, and that names and phones stay out of the log.
 */
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/profile/PersonalCenterBaseInfoViewController.h"
#include "account/profile/PersonalCenterIntegralViewController.h"
#include "account/profile/PersonalCenterModBaseInfoViewController.h"
#include "account/signin/PersonalCenterBindTelViewController.h"
#include "account/signin/PersonalCenterModPwdViewController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/BaseModel.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "app/UserModel.h"
#include "platform/foundation/Settings.h"
#include "platform/media/Camera.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "server/OperatorServices.h"
#include "server/OwnerFilesService.h"
#include "server/StandInServer.h"
#include "tests/account/SignInTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace signintest;

namespace {

namespace fs = std::filesystem;
using Source = media::ImagePickerController::SourceType;

// The file servlet the picture goes to, the operator path that registers it, and the page's two
// avatar toasts.
constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadOwnerFiles";
constexpr const char* kUpdated = "头像更新成功";
constexpr const char* kNotUpdated = "头像更新失败";

// The opener: the personal centre's part, recording the pictures handed back.
class AvatarOpener : public BaseViewController, public SetMyAvatarImgDelegate {
public:
    std::string className() const override { return "PersonalCenterViewController"; }
    void setMyAvatarImg(const ui::Image& image) override { handedBack.push_back(image); }
    std::vector<ui::Image> handedBack;
};

// A page that reports whatever class name it is built with; the sign-out test returns one as the
// new root.
class StandInScreen : public BaseViewController {
public:
    explicit StandInScreen(std::string name)
        : m_name(std::move(name))
    {
    }
    std::string className() const override { return m_name; }

private:
    std::string m_name;
};

// A JPEG file as a phone camera writes it: the picture with an Exif block in front holding a GPS position.
std::string jpegWithLocation(const ui::Image& image)
{
    // Encodes the picture first; the Exif segment is spliced into these bytes below.
    auto jpeg = image.jpegData(0.9);
    // Length-taking string constructors are used throughout because these bytes contain NULs that
    // would otherwise end a C string early.
    std::string tiff("MM\0\x2A\0\0\0\x08", 8);
    // IFD0: one entry, the GPS IFD pointer (tag 0x8825) to offset 26.
    tiff += std::string("\0\x01", 2) + std::string("\x88\x25\0\x04\0\0\0\x01\0\0\0\x1A", 12) + std::string(4, '\0');
    // GPS IFD: latitude reference "N" and the latitude as three rationals at offset 56.
    tiff += std::string("\0\x02", 2);
    tiff += std::string("\0\x01\0\x02\0\0\0\x02N\0\0\0", 12);
    tiff += std::string("\0\x02\0\x05\0\0\0\x03\0\0\0\x38", 12);
    tiff += std::string(4, '\0');
    tiff += std::string("\0\0\0\x16\0\0\0\x01\0\0\0\x20\0\0\0\x01\0\0\x04\xD2\0\0\0\x64", 24);
    std::string app1 = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment length counts its own two length bytes plus the payload and is written high
    // byte first; a 100-byte payload gives 102, bytes 0x00 and 0x66.
    auto length = app1.size() + 2;
    std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF)
        + app1;
    // The segment goes right after the two-byte start-of-image marker, so the file still begins
    // with FF D8.
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// Looks anywhere in the bytes for the six-byte Exif identifier, its two NULs included.
bool hasExifBlock(const std::string& jpeg) { return jpeg.find(std::string("Exif\0\0", 6)) != std::string::npos; }

// The profile page pushed over its opener on a visible window, a resident signed in, and the stand-in
// operator with its service modules behind the request road and the file server.
class ProfilePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the platform and camera, builds the services over a data directory under home,
        // and gives the server an upload directory before installing the modules and starting it.
        apptest::resetPlatform();
        media::Camera::reset();
        services = std::make_unique<operatorstub::OperatorServices>(home.path() / "data");
        server.setUploadDirectory(home.path() / "uploads");
        services->install(server);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // Installed so the page's stored-avatar fetch reaches this server.
        net::ImageLoader::install();
        // Owner 1001 is known to the file module; registrations for an unknown owner are refused,
        // as the 9999 test shows.
        owners().addOwner("1001");
        app = std::make_shared<AppDelegate>();
        // No navigation stack yet; showPage builds one per call.
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        settle();
        // The window drops the stack before the page and opener are released.
        window->setRootViewController(nullptr);
        page.reset();
        opener.reset();
        app.reset();
        media::Camera::reset();
        apptest::resetPlatform();
    }

    // Writes the sign-in record and adds a live user with the same login type; the defaults, type
    // 2 and user 1001, match the owner added in SetUp.
    void signIn(int64_t loginType = 2, const Record& user = { { "userId", "1001" }, { "userName", "李雷" } })
    {
        LoginConfig::Instance().saveUserInfo(user, loginType);
        auto model = BaseModel::fromDictionary<UserModel>(user);
        model->setLoginType(loginType);
        app->userArray().push_back(model);
    }

    // Each call builds a new opener, stack and page, so earlier pages leave the window. The
    // delegate and any handed-over picture are set before the push; with the default empty image
    // the page fetches the stored avatar instead, as the first test shows.
    void showPage(const ui::Image& handedOver = {})
    {
        opener = std::make_shared<AvatarOpener>();
        navigation = std::make_shared<ui::NavigationController>(opener);
        window->setRootViewController(navigation);
        page = std::make_shared<PersonalCenterBaseInfoViewController>();
        page->setDelegate(std::static_pointer_cast<SetMyAvatarImgDelegate>(opener));
        page->setMyAvatarImg(handedOver);
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
    }

    void settle()
    {
        harness.runUntil([] { return net::HttpClient::inFlight() == 0; });
        signintest::settle();
    }

    // The first visible sheet the harness finds, or null.
    std::shared_ptr<ui::ActionSheet> visibleSheet()
    {
        for (auto& sheet : harness.findAll<ui::ActionSheet>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Button titles in index order; empty when no sheet is up.
    std::vector<std::string> sheetChoices()
    {
        std::vector<std::string> titles;
        if (auto sheet = visibleSheet())
            for (int i = 0; i < sheet->numberOfButtons(); ++i)
                titles.push_back(sheet->buttonTitleAtIndex(i));
        return titles;
    }

    std::shared_ptr<media::ImagePickerController> picker()
    {
        // Null when nothing is presented or the presented page is not a picker.
        return std::dynamic_pointer_cast<media::ImagePickerController>(page->presentedViewController());
    }

    // The avatar row, the album choice, and the picture picked.
    void pickFromAlbum(const ui::Image& photo)
    {
        // Its fatal assertions return only from this helper; a caller that goes on after a failure
        // sees its later checks fail instead.
        ASSERT_TRUE(harness.tap(page->headIcon()));
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        ASSERT_TRUE(picker());
        picker()->pick(photo);
        settle();
    }

    // Answers the registration with a fixed reply instead of the module.
    void answerRegistration(operatorstub::Reply reply)
    {
        // Copies the reply and replaces the registration module's handler for the rest of the
        // test.
        server.handle(kRegisterPath, [reply](const operatorstub::RecordedRequest&) { return reply; });
    }

    operatorstub::OwnerFilesService& owners() { return services->module<operatorstub::OwnerFilesService>(); }

    testsupport::TestHome home;
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    std::shared_ptr<AppDelegate> app;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<AvatarOpener> opener;
    std::shared_ptr<PersonalCenterBaseInfoViewController> page;
    testsupport::UiHarness harness;
};

TEST_F(ProfilePageTest, ShowsTheRowsAndTheStoredAvatarUnlessTheOpenerHandsOneOver)
{
    auto stored = phototest::quarteredPhoto(40, 40);
    fs::create_directories(home.path() / "uploads");
    // Puts a 40-pixel-wide picture in the upload directory and sets the user's icon path, so the
    // page has a stored avatar to fetch.
    std::ofstream(home.path() / "uploads" / "me", std::ios::binary) << stored.jpegData(0.9);
    signIn(0);
    LoginConfig::Instance().setUserIcon("me.jpg");
    showPage();
    // Waits for the fetched picture to reach the avatar view before checking the rest.
    ASSERT_TRUE(harness.runUntil([&] { return page->myAvatar()->image().pixelWidth() == 40; }));
    settle();

    EXPECT_EQ(page->title(), "个人资料");
    for (auto* text : { "头像", "基本信息", "修改密码", "我的积分", "地址管理", "退出登录" })
        EXPECT_TRUE(harness.findByText(text)) << text;
    // A corner radius of half the width, with clipping, makes the avatar round.
    EXPECT_EQ(page->myAvatar()->cornerRadius(), page->myAvatar()->frame().width() / 2);
    EXPECT_TRUE(page->myAvatar()->clipsToBounds());
    EXPECT_EQ(server.requestsTo("files/me.jpg").size(), 1u) << "the stored path below the file server";
    for (int line = 1; line <= 4; ++line)
        EXPECT_TRUE(page->hLine(line) && page->hLine(line)->superview()) << line;
    harness.snapshot("profile-page");

    // Handed a picture by the opener, the page shows it and fetches nothing.
    server.clearRequests();
    auto handed = phototest::plainPhoto(8, 8, 0xFF3366CC);
    showPage(handed);
    settle();
    EXPECT_EQ(page->myAvatar()->image(), handed);
    EXPECT_TRUE(server.requestsTo("files/me.jpg").empty());
}

TEST_F(ProfilePageTest, SecurityRowFollowsTheSignInKindAndTheBoundPhone)
{
    enum class Opens { PasswordChange, PhoneBinding, Nothing };
    struct Case {
        int64_t loginType;
        std::optional<std::string> bindPhone;
        const char* title;
        const char* icon;
        bool numberShown;
        Opens opens;
    };
    // In both type 0 cases the row shows and opens password change, bound phone or not. Types 1
    // and 2 show phone binding: a bound number is shown, the status label and arrow hide, and a
    // tap opens nothing, while no number or an empty one opens the binding page.
    const Case cases[] = {
        { 0, std::nullopt, "修改密码", "ModPwdIcon", false, Opens::PasswordChange },
        { 0, "13800138000", "修改密码", "ModPwdIcon", false, Opens::PasswordChange },
        { 1, std::nullopt, "手机绑定", "TelBind", false, Opens::PhoneBinding },
        { 1, "13800138000", "手机绑定", "TelBind", true, Opens::Nothing },
        { 2, "", "手机绑定", "TelBind", false, Opens::PhoneBinding },
        { 2, "13800138000", "手机绑定", "TelBind", true, Opens::Nothing },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.loginType) + " " + c.bindPhone.value_or("(none)"));
        signIn(c.loginType);
        LoginConfig::Instance().saveBindPhone(c.bindPhone);
        showPage();
        EXPECT_EQ(page->loginType(), c.loginType);
        EXPECT_EQ(page->secLabel()->text(), c.title);
        EXPECT_EQ(page->secIcon()->image().name(), c.icon);
        EXPECT_EQ(page->telLabel()->isHidden(), !c.numberShown);
        if (c.numberShown) {
            EXPECT_EQ(page->telLabel()->text(), "13800138000");
        }
        // The status label and arrow are checked only for the binding kinds.
        if (c.loginType != 0) {
            EXPECT_EQ(page->telStatueLabel()->isHidden(), c.numberShown);
            EXPECT_EQ(page->secRightIcon()->isHidden(), c.numberShown);
        }

        ASSERT_TRUE(harness.tap(page->secRow()));
        settle();
        auto top = navigation->topViewController();
        switch (c.opens) {
        case Opens::PasswordChange:
            EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterModPwdViewController>(top));
            break;
        case Opens::PhoneBinding: {
            auto bind = std::dynamic_pointer_cast<PersonalCenterBindTelViewController>(top);
            ASSERT_TRUE(bind);
            // Opened from this page, the binding page is not in its first-login mode.
            EXPECT_FALSE(bind->isFirstLogin());
            break;
        }
        case Opens::Nothing:
            EXPECT_EQ(top, page);
            break;
        }
    }
}

TEST_F(ProfilePageTest, APhoneBoundOnTheBindingPageShowsWhenThePageComesBack)
{
    signIn(1);
    showPage();
    EXPECT_FALSE(page->telStatueLabel()->isHidden());
    harness.snapshot("profile-page-phone-unbound");
    ASSERT_TRUE(harness.tap(page->secRow()));
    settle();
    // The number is saved while the binding page is on top; the profile page must pick it up when
    // it reappears after the pop.
    LoginConfig::Instance().saveBindPhone("13900139000");
    navigation->popViewController(false);
    window->layoutIfNeeded();
    EXPECT_EQ(page->telLabel()->text(), "13900139000");
    EXPECT_FALSE(page->telLabel()->isHidden());
    EXPECT_TRUE(page->telStatueLabel()->isHidden());
    EXPECT_TRUE(page->secRightIcon()->isHidden());
    harness.snapshot("profile-page-phone-bound");
}

TEST_F(ProfilePageTest, RowsOpenTheEditorThePointsWithTheAvatarAndTheAddressBook)
{
    signIn();
    auto handed = phototest::plainPhoto(6, 6, 0xFF22AA44);
    showPage(handed);

    ASSERT_TRUE(harness.tapText("基本信息"));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterModBaseInfoViewController>(navigation->topViewController()));
    navigation->popViewController(false);
    window->layoutIfNeeded();

    ASSERT_TRUE(harness.tapText("我的积分"));
    settle();
    auto points = std::dynamic_pointer_cast<PersonalCenterIntegralViewController>(navigation->topViewController());
    ASSERT_TRUE(points);
    // The points page receives the picture the opener handed to this page.
    EXPECT_EQ(points->myAvatar(), handed);
    navigation->popViewController(false);
    window->layoutIfNeeded();

    ASSERT_TRUE(harness.tapText("地址管理"));
    settle();
    auto addresses = std::dynamic_pointer_cast<RoadAddressManageViewController>(navigation->topViewController());
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->showType(), 0) << "the contact addresses";
    EXPECT_EQ(addresses->isAddressSel(), 0) << "to manage, not to pick";
}

TEST_F(ProfilePageTest, AvatarSheetOffersWhatTheDeviceHasAndOpensTheMatchingSource)
{
    struct Case {
        bool camera;
        const char* choice;
        std::vector<std::string> choices;
        std::optional<Source> opens;
    };
    // Without a camera the sheet drops the camera choice, and the album choice opens the
    // saved-photos source instead of the photo library; cancel opens no picker.
    const Case cases[] = {
        { true, "拍照", { "拍照", "从相册中选取", "取消" }, Source::Camera },
        { true, "从相册中选取", { "拍照", "从相册中选取", "取消" }, Source::PhotoLibrary },
        { true, "取消", { "拍照", "从相册中选取", "取消" }, std::nullopt },
        { false, "从相册中选取", { "从相册中选取", "取消" }, Source::SavedPhotosAlbum },
        { false, "取消", { "从相册中选取", "取消" }, std::nullopt },
    };
    signIn();
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.camera ? "camera, " : "no camera, ") + c.choice);
        // The camera's presence comes from this setting, set before the page is shown.
        foundation::Settings::shared().set("camera_available", c.camera ? "true" : "false");
        showPage();
        ASSERT_TRUE(harness.tap(page->headIcon()));
        auto sheet = visibleSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->tag(), PersonalCenterBaseInfoViewController::AvatarSheetTag);
        EXPECT_EQ(sheet->title(), "");
        EXPECT_EQ(sheetChoices(), c.choices);
        // Only the first case takes the snapshot.
        if (c.camera && c.opens == Source::Camera)
            harness.snapshot("profile-avatar-sheet");
        ASSERT_TRUE(harness.pressAlertButton(c.choice));
        settle();
        auto opened = picker();
        ASSERT_EQ(opened != nullptr, c.opens.has_value());
        if (opened) {
            EXPECT_EQ(opened->sourceType(), *c.opens);
            // Every picker opened here allows editing.
            EXPECT_TRUE(opened->allowsEditing());
            opened->cancel();
            settle();
            EXPECT_FALSE(page->presentedViewController()) << "cancelling dismisses the picker";
        }
    }
    // None of the cases uploads anything, since each picker is cancelled.
    EXPECT_TRUE(server.requestsTo(kServletPath).empty());
}

TEST_F(ProfilePageTest, SignedOutTheAvatarTapOpensNoSheetAndOtherSheetsAreIgnored)
{
    showPage();
    ASSERT_TRUE(harness.tap(page->headIcon()));
    EXPECT_FALSE(visibleSheet()) << "nobody is signed in";

    signIn();
    // The aliasing constructor shares the page's ownership while pointing at its delegate base, so
    // no second owner of the page is created.
    std::shared_ptr<ui::ActionSheetDelegate> delegate(page, static_cast<ui::ActionSheetDelegate*>(page.get()));
    auto other = ui::make<ui::ActionSheet>("", delegate, "取消", "", std::vector<std::string> { "从相册中选取" });
    // The delegate call is made directly, for a sheet without the avatar tag, with a resident now
    // signed in.
    page->clickedButtonAtIndex(*other, 0);
    EXPECT_FALSE(page->presentedViewController()) << "a sheet with another tag is not the avatar's";
}

TEST_F(ProfilePageTest, PickedPictureIsUploadedRegisteredAndHandedBack)
{
    signIn();
    showPage();
    auto photo = phototest::quarteredPhoto(320, 240);
    pickFromAlbum(photo);
    EXPECT_FALSE(page->presentedViewController()) << "the picker is dismissed";

    auto upload = server.lastRequestTo(kServletPath);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->body, photo.jpegData(0.3)) << "JPEG at quality 0.3";
    auto fileId = upload->header("fileid").value_or("");
    // The file id is a lowercase version-4 UUID; the file name is that id plus .jpg.
    EXPECT_TRUE(std::regex_match(fileId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << fileId;
    EXPECT_EQ(upload->header("filename"), fileId + ".jpg");
    // totalsize is the body length divided by 8 with integer division; a 4000-byte body gives 500,
    // and the registration's fileSize repeats it.
    EXPECT_EQ(upload->header("totalsize"), std::to_string(upload->body.size() / 8));

    auto registration = server.lastRequestTo(kRegisterPath);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->method, "POST");
    // fileName and filePath are both the id plus .jpg, and ownerId is the signed-in user's id.
    operatorstub::Fields expected {
        { "fileId", fileId },
        { "fileType", "1" },
        { "ownerId", "1001" },
        { "fileSize", std::to_string(upload->body.size() / 8) },
        { "fileName", fileId + ".jpg" },
        { "filePath", fileId + ".jpg" },
    };
    EXPECT_EQ(registration->params, expected);
    ASSERT_TRUE(owners().file(fileId));
    EXPECT_EQ(owners().file(fileId)->ownerId, "1001");

    EXPECT_EQ(toastText(), kUpdated);
    EXPECT_EQ(page->myAvatar()->image(), photo);
    EXPECT_EQ(page->myAvatarImg(), photo);
    ASSERT_EQ(opener->handedBack.size(), 1u);
    EXPECT_EQ(opener->handedBack[0], photo);
    // The sign-in record now points at the uploaded file's name.
    EXPECT_EQ(LoginConfig::Instance().userIcon(), fileId + ".jpg");
    harness.snapshot("profile-avatar-updated");
}

TEST_F(ProfilePageTest, RegistrationRepliesDecideWhatIsStored)
{
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* toast;
        // The avatar address stored afterwards; "<sent>" for the path the page sent.
        std::optional<std::string> stored;
    };
    // Wraps the given items in a root element.
    auto list = [](const std::string& items) { return xml("<root>" + items + "</root>"); };
    // A non-empty filePath in an accepted reply is stored; accepted with none or an empty one
    // keeps the path the page sent; result 0, a missing result or no item is a refusal that leaves
    // old.jpg.
    const Case cases[] = {
        { "the server's path", list("<list><result>1</result><filePath>avatars/7.jpg</filePath></list>"), kUpdated,
            "avatars/7.jpg" },
        { "accepted without a path", list("<list><result>1</result></list>"), kUpdated, "<sent>" },
        { "accepted with an empty path", list("<list><result>1</result><filePath></filePath></list>"), kUpdated,
            "<sent>" },
        { "refused", list("<list><result>0</result><filePath>x.jpg</filePath></list>"), kNotUpdated, "old.jpg" },
        { "no result", list("<list><filePath>x.jpg</filePath></list>"), kNotUpdated, "old.jpg" },
        { "no item", list(""), kNotUpdated, "old.jpg" },
        // An empty reply is no answer at all: the exchange failed.
        { "an empty body", { 200, "text/xml;charset=UTF-8", "" }, kServiceFailureText, "old.jpg" },
        // Nor is a reply that is no XML document, such as a proxy's unfinished page: no refusal in the operator's
        // words.
        { "not XML", { 200, "text/html;charset=UTF-8", "<html><body>Service Unavailable" }, kServiceFailureText,
            "old.jpg" },
        { "a server error", { 500, "text/plain", "boom" }, kServiceFailureText, "old.jpg" },
    };
    signIn();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from old.jpg, so a refusal can be told from an update.
        LoginConfig::Instance().setUserIcon("old.jpg");
        hideToast();
        answerRegistration(c.reply);
        showPage();
        auto before = page->myAvatar()->image();
        auto photo = phototest::plainPhoto(16, 16, 0xFF884422);
        pickFromAlbum(photo);

        auto fileId = server.lastRequestTo(kServletPath)->header("fileid").value_or("?");
        // With file id abc, the "<sent>" cases expect abc.jpg; the others expect their listed
        // path.
        auto expected = c.stored == "<sent>" ? fileId + ".jpg" : *c.stored;
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(LoginConfig::Instance().userIcon(), expected);
        // Only the update toast counts as a change; then the avatar shows the photo and this
        // case's new opener has exactly one hand-back.
        bool changed = c.toast == std::string(kUpdated);
        EXPECT_EQ(page->myAvatar()->image() == photo, changed);
        EXPECT_EQ(opener->handedBack.size(), changed ? 1u : 0u);
        if (!changed) {
            EXPECT_EQ(page->myAvatar()->image(), before) << "the old avatar stays";
        }
    }
}

TEST_F(ProfilePageTest, FailedUploadRegistersNothing)
{
    struct Case {
        const char* name;
        std::function<void()> breakFileServer;
    };
    // The file server is broken after the page is shown and before the pick, so the upload itself
    // fails; the second case points the operator at an address where nothing listens.
    const Case cases[] = {
        { "the servlet refuses", [&] { server.script(kServletPath, { 503, "text/plain", "busy" }); } },
        { "nothing answers", [&] { AppConfig::useOperatorAt("http://127.0.0.1:1/"); } },
    };
    signIn();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        hideToast();
        showPage();
        c.breakFileServer();
        pickFromAlbum(phototest::plainPhoto(8, 8, 0xFF000000));
        // Both failures give the same file-server toast, and no registration is sent.
        EXPECT_EQ(toastText(), "文件服务器连接失败,请检查后重试");
        EXPECT_TRUE(server.requestsTo(kRegisterPath).empty());
        // No icon was set in this test, so the record must still hold none.
        EXPECT_FALSE(LoginConfig::Instance().userIcon());
        EXPECT_TRUE(opener->handedBack.empty());
    }
}

TEST_F(ProfilePageTest, TheOperatorRefusesAnOwnerItDoesNotKnow)
{
    // User 9999 is not a known owner; the upload and registration still go out.
    signIn(2, { { "userId", "9999" } });
    LoginConfig::Instance().setUserIcon("old.jpg");
    showPage();
    pickFromAlbum(phototest::plainPhoto(8, 8, 0xFF000000));
    ASSERT_TRUE(server.lastRequestTo(kRegisterPath));
    EXPECT_EQ(toastText(), kNotUpdated);
    EXPECT_EQ(LoginConfig::Instance().userIcon(), "old.jpg");
    EXPECT_TRUE(owners().filesOf("9999").empty());
}

TEST_F(ProfilePageTest, APictureWithALocationLeavesThePhoneWithoutIt)
{
    auto photo = phototest::quarteredPhoto(64, 48);
    auto file = home.path() / "IMG_0001.JPG";
    // Wraps the picture in an Exif block holding a position before writing it as a camera file.
    auto original = jpegWithLocation(photo);
    std::ofstream(file, std::ios::binary) << original;
    ASSERT_TRUE(hasExifBlock(original));

    signIn();
    showPage();
    ASSERT_TRUE(harness.tap(page->headIcon()));
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    ASSERT_TRUE(picker());
    // Picks the written file rather than an in-memory image.
    ASSERT_TRUE(picker()->pickFile(file));
    settle();

    auto upload = server.lastRequestTo(kServletPath);
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->body.starts_with("\xFF\xD8"));
    // The upload is a fresh JPEG without the Exif identifier, at the picture's own size.
    EXPECT_FALSE(hasExifBlock(upload->body));
    EXPECT_EQ(upload->body.find("\xFF\xE1"), std::string::npos) << "no APP1 segment at all";
    auto sent = ui::Image::fromData(upload->body);
    EXPECT_EQ(sent.pixelWidth(), 64);
    EXPECT_EQ(sent.pixelHeight(), 48);
    EXPECT_EQ(toastText(), kUpdated);
}

TEST_F(ProfilePageTest, AnAvatarStoredAfterAnotherResidentSignedInIsNotTheirs)
{
    signIn();
    showPage();
    // The registration answers late; meanwhile the resident signs out and another signs in.
    operatorstub::Reply late { 200, "text/xml;charset=UTF-8",
        "<?xml version=\"1.0\"?><root><list><result>1</result><filePath>late.jpg</filePath></list></root>" };
    // The 300 ms delay leaves time to switch residents between the request and its answer.
    late.delay = std::chrono::milliseconds(300);
    answerRegistration(late);
    ASSERT_TRUE(harness.tap(page->headIcon()));
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    picker()->pick(phototest::plainPhoto(8, 8, 0xFF000000));
    // Waits until the registration reaches the server, then signs in user 2002 with its own
    // filePath before the answer arrives.
    ASSERT_TRUE(harness.runUntil([&] { return !server.requestsTo(kRegisterPath).empty(); }));
    LoginConfig::Instance().saveUserInfo({ { "userId", "2002" }, { "filePath", "theirs.jpg" } }, 2);
    settle();

    // The late acceptance stores nothing: the new resident's path stays, nothing is handed back
    // and the success toast does not show.
    EXPECT_EQ(LoginConfig::Instance().userIcon(), "theirs.jpg");
    EXPECT_TRUE(opener->handedBack.empty());
    EXPECT_NE(toastText(), kUpdated);
}

TEST_F(ProfilePageTest, SignOutRunsInOrderAndPutsTheSignInInPlace)
{
    // What each step finds done when it runs.
    std::vector<std::string> seen;
    // Snapshots the last statistics event name, the number of live users and whether LoginConfig
    // is signed in, such as "login_exit/0/in".
    auto state = [&] {
        return std::string(kits::Statistics::shared().events().empty() ? "-" : kits::Statistics::shared().events().back().name)
            + "/" + std::to_string(app->userArray().size()) + "/" + (LoginConfig::Instance().userLogged() ? "in" : "out");
    };
    // Both hooks record the state at the moment they run.
    LoginConfig::setRevokeAuthorization([&] { seen.push_back("revoke " + state()); });
    Screens::shared().personalCenter = [&] {
        seen.push_back("sign-in root " + state());
        return std::make_shared<StandInScreen>("PersonalCenterViewController");
    };
    signIn(1);
    LoginConfig::Instance().saveBindPhone("13800138000");
    showPage();

    ASSERT_TRUE(harness.tapText("退出登录"));
    settle();
    // Revoking runs after the exit event and the clearing of live users, but while still signed
    // in; the new root is built only after sign-out.
    EXPECT_EQ(seen, (std::vector<std::string> { "revoke login_exit/0/in", "sign-in root login_exit/0/out" }));
    EXPECT_FALSE(LoginConfig::Instance().userLogged());
    // The bound phone is cleared along with the sign-in.
    EXPECT_FALSE(LoginConfig::Instance().getBindPhone());
    auto root = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
    ASSERT_TRUE(root);
    // A new navigation stack replaces the window's root instead of the old one being popped.
    EXPECT_NE(root, navigation);
    EXPECT_EQ(root->topViewController()->className(), "PersonalCenterViewController");
    EXPECT_EQ(navigation->topViewController(), page) << "the page is not popped; it goes with the old root";
}

TEST_F(ProfilePageTest, NothingTheResidentTypedOrIsCalledReachesTheLog)
{
    apptest::LogCapture log;
    signIn(1, { { "userId", "1001" }, { "userName", "李雷" } });
    LoginConfig::Instance().saveBindPhone("13800138000");
    showPage();
    // A root with no items refuses the registration, so the failure path's logging is covered too.
    answerRegistration(xml("<root/>"));
    pickFromAlbum(phototest::plainPhoto(8, 8, 0xFF000000));
    ASSERT_TRUE(harness.tapText("退出登录"));
    settle();
    // Every captured line is checked for the bound phone and the signed-in name.
    for (auto& line : log.lines()) {
        EXPECT_EQ(line.find("13800138000"), std::string::npos) << line;
        EXPECT_EQ(line.find("李雷"), std::string::npos) << line;
    }
}

}
