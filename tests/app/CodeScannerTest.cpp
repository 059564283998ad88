/*
 * Exercises the code scanner page pushed on a navigation stack above a root and a coupon page,
 * with the camera fed pictures through Camera::setScene and readings delivered when the main loop
 * drains. open creates the page, optionally with a block that records each code and whether the
 * page was still on top, then pushes the page and lays it out; show puts a picture in front of the
 * camera and runs the loop. The checks cover the preview layout, handing over exactly one code's
 * text before the page pops, codes without text, the back button, covering pages and the alert
 * shown when the camera is missing or refused.
 */
#include "app/BarCodeScanViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/Camera.h"
#include "platform/media/CapturePreviewView.h"
#include "platform/media/CodeScannerSession.h"
#include "platform/media/QRCode.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/CodeScenes.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

using foundation::RunLoop;
using foundation::Settings;
using media::Camera;
using media::CodeType;
using media::QRCode;
using media::ScannedCode;

namespace {

// A camera frame of 640 × 480 with the code at (x, y).
ui::Image frameWith(const ui::Image& code, int x = 40, int y = 40)
{
    // The frame is 640 by 480 with the code's image placed at x, y, which is 40, 40 unless given.
    return codescenes::cameraFrame(640, 480, { { code, x, y } });
}

// The scanner pushed above a root and a coupon page, as the coupon page opens it.
class CodeScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Platform and camera state are reset in both SetUp and TearDown, and each test starts
        // with a camera present; the alert tests turn a setting off themselves.
        apptest::resetPlatform();
        Camera::reset();
        Settings::shared().set("camera_available", "true");
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        // Pushed without animation, so the coupon page is on top before any test opens the
        // scanner.
        navigation->pushViewController(couponPage, false);
    }

    void TearDown() override
    {
        // Clearing the root controller lets go of the navigation stack before the camera is reset.
        window->setRootViewController(nullptr);
        Camera::reset();
        apptest::resetPlatform();
    }

    std::shared_ptr<BarCodeScanViewController> open(bool withBlock = true)
    {
        auto scanner = std::make_shared<BarCodeScanViewController>();
        if (withBlock) {
            // The block holds the page only weakly, because a strong capture would make the page
            // own itself through its own block.
            scanner->setScanCode([this, weak = std::weak_ptr(scanner)](const std::string& code) {
                received.push_back(code);
                // The page is still there while the block runs.
                topWhenCalled.push_back(navigation->topViewController() == weak.lock());
            });
        }
        navigation->pushViewController(scanner, true);
        // Layout is forced so the preview's frame is already set when a test reads it.
        window->layoutIfNeeded();
        return scanner;
    }

    void show(const ui::Image& picture)
    {
        Camera::setScene(picture);
        // Draining the main loop lets the reading of the picture, and any pop it causes, finish
        // before the test checks.
        RunLoop::main().drain();
    }

    // The stack expected once the scanner has left: the two pages it was pushed over.
    std::vector<std::shared_ptr<ui::ViewController>> stackBelowScanner() const { return { root, couponPage }; }

    testsupport::TestHome home;
    apptest::LogCapture log;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<BaseViewController> root { std::make_shared<BaseViewController>() };
    std::shared_ptr<BaseViewController> couponPage { std::make_shared<BaseViewController>() };
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::string> received;
    std::vector<bool> topWhenCalled;
    testsupport::UiHarness harness;
};

TEST_F(CodeScannerTest, OpensWithTheCameraPictureInACentredSquare)
{
    auto scanner = open();
    // Inside the part of the 4:3 picture that the square shows.
    Camera::setScene(frameWith(QRCode::make("not read yet", 200), 220, 140));
    EXPECT_EQ(scanner->title(), "扫描二维码");
    EXPECT_TRUE(scanner->viewNavBarLeftItem()) << "back arrow";
    ASSERT_TRUE(scanner->session());
    EXPECT_TRUE(scanner->session()->isRunning());
    EXPECT_EQ(scanner->session()->codeTypes(),
        (std::vector<CodeType> { CodeType::QR, CodeType::UPCE, CodeType::Code39, CodeType::Code39Mod43, CodeType::EAN13,
            CodeType::EAN8, CodeType::Code93, CodeType::Code128, CodeType::PDF417, CodeType::Aztec }));

    auto preview = scanner->preview();
    ASSERT_TRUE(preview);
    // Across the screen, 37.5 + 300 + 37.5 makes 375, so the 300-point square sits centred.
    EXPECT_EQ(preview->frame(), ui::Rect(37.5, 151.5, 300, 300)) << "centred across, above the middle by the bar";
    EXPECT_EQ(preview->contentMode(), ui::ContentMode::ScaleAspectFill);
    EXPECT_EQ(preview->backgroundColor(), ui::Color::redColor());
    EXPECT_EQ(scanner->view()->subviews().front(), preview) << "the lowest of the page's views";
    EXPECT_TRUE(preview->isShowingCamera());
    EXPECT_FALSE(harness.snapshot("code-scanner").empty());
}

TEST_F(CodeScannerTest, HandsTheFirstCodesTextOverExactlyThenLeaves)
{
    struct Case {
        const char* name;
        ui::Image code;
        std::string text;
    };
    // Repeats one Chinese sentence until the text is at least 1200 bytes, so the QR case carries
    // long multi-byte text.
    const std::string longChinese = [] {
        std::string text;
        while (text.size() < 1200)
            text += "优惠券兑换码：满100减20，翠湖花园专享。";
        return text;
    }();
    const Case cases[] {
        { "coupon code in a QR code", QRCode::make("CP-2024-0815-XYZ", 200), "CP-2024-0815-XYZ" },
        { "Chinese text", QRCode::make("翠湖花园 满100减20", 240), "翠湖花园 满100减20" },
        { "spaces and a line break kept", QRCode::make("  A B\nC  ", 200), "  A B\nC  " },
        { "looks like an address", QRCode::make("https://example.com/pay?to=me&amt=99", 240),
            "https://example.com/pay?to=me&amt=99" },
        { "looks like a path", QRCode::make("../../etc/passwd", 200), "../../etc/passwd" },
        { "long QR text", QRCode::make(longChinese, 600), longChinese },
        { "EAN-13 bar code", codescenes::ean13("5901234123457"), "5901234123457" },
        { "long PDF417 text", codescenes::pdf417(codescenes::longText(800)), codescenes::longText(800) },
        { "long Aztec text", codescenes::aztec(codescenes::longText(1200)), codescenes::longText(1200) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        topWhenCalled.clear();
        // Resetting the application clears the list of opened URLs, so each case checks only its
        // own.
        ui::Application::shared().reset();
        auto scanner = open();
        // Anywhere in the camera's picture, also outside the square shown.
        show(codescenes::cameraFrame(c.code.pixelWidth() + 80, c.code.pixelHeight() + 60, { { c.code, 70, 50 } }));

        ASSERT_EQ(received.size(), 1u);
        // Sizes are compared first, so a cut or padded text shows up as a length mismatch.
        EXPECT_EQ(received[0].size(), c.text.size());
        EXPECT_EQ(received[0], c.text);
        EXPECT_EQ(topWhenCalled, std::vector<bool> { true }) << "the block runs before the page leaves";
        EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
        EXPECT_FALSE(scanner->session()->isRunning());
        // A bearer value: not opened, not logged.
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
        // Checks that the first 12 bytes of the text are absent from the captured log.
        EXPECT_FALSE(log.contains(c.text.substr(0, 12)));
    }
}

TEST_F(CodeScannerTest, OnlyTheFirstCodeIsActedOn)
{
    auto scanner = open();
    show(codescenes::cameraFrame(
        640, 480, { { QRCode::make("FIRST-A", 180), 20, 20 }, { QRCode::make("SECOND-B", 180), 400, 260 } }));
    ASSERT_EQ(received.size(), 1u);
    // Both codes are in one picture, so either may be the first the recogniser reports, and the
    // test accepts either.
    EXPECT_TRUE(received[0] == "FIRST-A" || received[0] == "SECOND-B") << received[0];

    // Later pictures and late answers of the recogniser change nothing: one block call, one pop.
    show(frameWith(QRCode::make("THIRD", 200)));
    // Calls the recogniser's delegate method directly, as a late answer would arrive.
    scanner->didOutputMetadataObjects({ { CodeType::QR, "FOURTH" } });
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
    EXPECT_TRUE(scanner->hasScanned());

    // Of several codes in one answer, the first with text counts.
    auto other = open();
    // Entries with no text or empty text are skipped; the EAN-13 code is the first with text, and
    // the QR entry after it is ignored.
    other->didOutputMetadataObjects({ { CodeType::QR, std::nullopt }, { CodeType::QR, "" },
        { CodeType::EAN13, "5901234123457" }, { CodeType::QR, "LATER" } });
    EXPECT_EQ(received.back(), "5901234123457");
    // Two in all, one from each scanner.
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(CodeScannerTest, CodesWithoutTextKeepItScanning)
{
    auto scanner = open();
    struct Case {
        const char* name;
        ui::Image picture;
    };
    // Pictures the recogniser gives no usable text for, so the page must stay on top and keep its
    // session running.
    const Case pictures[] {
        { "binary bytes", frameWith(QRCode::make("\x01\x02\x03\x04 key", 200)) },
        { "bytes that are no UTF-8", frameWith(QRCode::make("\xff\xfe\x80\x81", 200)) },
        { "no code at all", codescenes::solid(640, 480, 0xFF808080) },
    };
    for (auto& c : pictures) {
        SCOPED_TRACE(c.name);
        show(c.picture);
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(navigation->topViewController(), scanner);
        EXPECT_TRUE(scanner->session()->isRunning());
    }
    // Direct answers without usable text: none at all, an empty QR text, and a missing text
    // followed by an empty one.
    const std::vector<ScannedCode> answers[] {
        {},
        { { CodeType::QR, "" } },
        { { CodeType::QR, std::nullopt }, { CodeType::Code128, "" } },
    };
    for (auto& codes : answers) {
        scanner->didOutputMetadataObjects(codes);
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(navigation->topViewController(), scanner);
    }

    // After all of them, the page still reads the first real code and leaves.
    show(frameWith(QRCode::make("AFTER-ALL", 200)));
    EXPECT_EQ(received, std::vector<std::string> { "AFTER-ALL" });
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
}

TEST_F(CodeScannerTest, AScannerWithoutABlockStillLeavesAfterTheFirstCode)
{
    auto scanner = open(false);
    show(frameWith(QRCode::make("NOBODY-ASKED", 200)));
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
    EXPECT_TRUE(scanner->hasScanned());
}

TEST_F(CodeScannerTest, LeavingStopsScanningAndALateCodeNeverClosesThePageBelow)
{
    auto scanner = open();
    // A picture whose reading is still queued when the resident taps back.
    Camera::setScene(frameWith(QRCode::make("QUEUED", 200)));
    // Taps the back arrow's first subview before the loop has read the queued picture.
    ASSERT_TRUE(harness.tap(scanner->viewNavBarLeftItem()->subviews().front()));
    RunLoop::main().drain();
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
    EXPECT_FALSE(scanner->session()->isRunning());

    // A late picture and a direct answer after leaving hand nothing over and pop nothing, so the
    // coupon page stays on top.
    show(frameWith(QRCode::make("LATE", 200)));
    scanner->didOutputMetadataObjects({ { CodeType::QR, "LATER" } });
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner()) << "the coupon page stays";
}

TEST_F(CodeScannerTest, ACoveredScannerPausesAndReadsAgainWhenShown)
{
    auto scanner = open();
    auto covering = std::make_shared<BaseViewController>();
    navigation->pushViewController(covering, false);
    // Covering the scanner stops its session, and meanwhile neither a picture nor a direct answer
    // reaches the block.
    EXPECT_FALSE(scanner->session()->isRunning());
    show(frameWith(QRCode::make("WHILE-COVERED", 200)));
    scanner->didOutputMetadataObjects({ { CodeType::QR, "WHILE-COVERED" } });
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(navigation->topViewController(), covering);

    // A picture without a code is put in before the scanner shows again, so the earlier code is
    // not read when it returns.
    show(codescenes::solid(640, 480, 0xFFFFFFFF));
    navigation->popViewController(false);
    EXPECT_TRUE(scanner->session()->isRunning());
    RunLoop::main().drain();
    // Draining after the pop hands nothing over, since the camera shows no code.
    EXPECT_TRUE(received.empty());
    show(frameWith(QRCode::make("SHOWN-AGAIN", 200)));
    EXPECT_EQ(received, std::vector<std::string> { "SHOWN-AGAIN" });
    EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
}

TEST_F(CodeScannerTest, WithoutTheCameraTheAlertLeadsOutOrToTheSettings)
{
    struct Case {
        const char* name;
        const char* setting;
        const char* value;
        const char* button;
        std::vector<std::string> opened;
    };
    // Each case turns off one camera setting and answers the alert with one of its two buttons;
    // only the settings button opens the settings URL.
    const Case cases[] {
        { "access refused, 确定", "camera_access", "denied", "确定", {} },
        { "access refused, 设置", "camera_access", "denied", "设置", { ui::Application::openSettingsURLString } },
        { "no camera, 设置", "camera_available", "false", "设置", { ui::Application::openSettingsURLString } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::shared().reset();
        // Both settings are reset to a working camera before the case's own setting overrides one
        // of them.
        Settings::shared().set("camera_available", "true");
        Settings::shared().set("camera_access", "granted");
        Settings::shared().set(c.setting, c.value);
        auto scanner = open();

        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->title(), "无法启动相机");
        EXPECT_EQ(alerts[0]->message(), "请在“设置”->‘“隐私”->“相机”中开启相机权限");
        EXPECT_EQ(alerts[0]->tag(), BarCodeScanViewController::CameraAlertTag);
        ASSERT_EQ(alerts[0]->numberOfButtons(), 2);
        // The cancel button's title is the same in every case; the other button is the one that
        // opens the settings URL.
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(alerts[0]->cancelButtonIndex()), "确定");
        // Without a camera, no capture session or preview is made.
        EXPECT_FALSE(scanner->session());
        EXPECT_FALSE(scanner->preview());
        if (std::string(c.button) == "设置") {
            EXPECT_FALSE(harness.snapshot("code-scanner-camera-refused").empty());
        }

        ASSERT_TRUE(harness.pressAlertButton(c.button));
        RunLoop::main().drain();
        // Either button leaves the scanner, back to the stack below it.
        EXPECT_EQ(navigation->viewControllers(), stackBelowScanner());
        EXPECT_EQ(ui::Application::shared().openedURLs(), c.opened);
    }
}

// The alert may go while another page covers the scanner (a button answered, or the alert put away without
// one): the scanner then stays below, and when it is shown again it says itself why it cannot scan.
TEST_F(CodeScannerTest, WithoutTheCameraThePageSaysWhyOnItselfHoweverTheAlertWent)
{
    struct Case {
        const char* name;
        const char* setting;
        const char* value;
        // The button pressed, or none when the alert is put away without one.
        const char* button;
        std::vector<std::string> opened;
    };
    const Case cases[] {
        { "no camera, 确定", "camera_available", "false", "确定", {} },
        { "access refused, 确定", "camera_access", "denied", "确定", {} },
        { "no camera, 设置", "camera_available", "false", "设置", { ui::Application::openSettingsURLString } },
        { "access refused, 设置", "camera_access", "denied", "设置", { ui::Application::openSettingsURLString } },
        { "access refused, put away", "camera_access", "denied", nullptr, {} },
    };
    const std::string why = "无法启动相机";
    const std::string what = "请在“设置”->‘“隐私”->“相机”中开启相机权限";
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Application::shared().reset();
        Settings::shared().set("camera_available", "true");
        Settings::shared().set("camera_access", "granted");
        Settings::shared().set(c.setting, c.value);
        auto scanner = open();
        auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        // This harness is scoped to the scanner's own view, so a text it finds is on the page and
        // not on the alert.
        testsupport::UiHarness page(scanner->view());
        EXPECT_TRUE(page.findByText(why, { .contains = true })) << "said on the page under the alert too";

        auto covering = std::make_shared<BaseViewController>();
        // The covering page is pushed while the alert is still up, so the alert goes away while
        // the scanner is below.
        navigation->pushViewController(covering, false);
        if (c.button)
            ASSERT_TRUE(harness.pressAlertButton(c.button));
        else
            alerts[0]->dismissWithClickedButtonIndex(alerts[0]->cancelButtonIndex(), false);
        RunLoop::main().drain();
        EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
        EXPECT_EQ(navigation->topViewController(), covering) << "the covering page stays in front";
        EXPECT_EQ(ui::Application::shared().openedURLs(), c.opened);

        navigation->popViewController(false);
        window->layoutIfNeeded();
        ASSERT_EQ(navigation->topViewController(), scanner);
        for (auto& text : { why, what }) {
            auto said = page.findByText(text, { .contains = true });
            ASSERT_TRUE(said) << text << "; the page shows: " << ::testing::PrintToString(page.visibleTexts());
            auto box = said->convertRectToView(said->bounds(), nullptr);
            // The text's box in window coordinates must lie wholly inside the window's bounds.
            EXPECT_EQ(box.intersection(window->bounds()), box) << "inside the screen";
            auto hit = window->hitTest({ box.midX(), box.midY() });
            // Hit-testing the box's centre must reach the text's own view or a view holding it, so
            // no other view covers it.
            EXPECT_TRUE(hit && (hit == said || said->isDescendantOf(hit.get()))) << "nothing covers it";
        }
        EXPECT_FALSE(scanner->session());
        EXPECT_FALSE(harness.snapshot("code-scanner-without-camera").empty());
        // Pops the scanner so the next case pushes a fresh one over the same two pages.
        navigation->popViewController(false);
    }
}

}
