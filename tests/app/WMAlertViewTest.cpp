/*
 * Checks WMAlertView's layout inside a 280 x 160 panel, how its buttons look, which block each
 * button runs and whether it closes the panel, and the header when the picture is missing. SetUp
 * writes 123.jpg into the test home and points image loading at that directory, so the alert's
 * header finds a real picture. The fixed text measurer makes line heights exact. show builds each
 * alert with the cancel text 取消, adds it to the window and lays it out before any frame is read.
 */
#include "app/WMAlertView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A 200 x 100 picture, so the picture view is 60 points high; one text line is 20.4 points.
class WMAlertViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>());
        // Every pixel takes the same value; only the picture's size matters here.
        std::vector<uint32_t> pixels(200 * 100, 0xFFFFE080);
        std::ofstream(m_home.path() / "123.jpg", std::ios::binary)
            << ui::Image::fromPixels(200, 100, pixels).jpegData(0.8);
        ui::Image::setResourceDirectory(m_home.path());
        m_window = ui::make<ui::Window>();
        m_window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Stops later tests from loading images out of this test's home.
        ui::Image::setResourceDirectory({});
        ui::TextMeasurer::setShared(nullptr);
    }

    std::shared_ptr<WMAlertView> show(
        const std::optional<std::string>& title, const std::string& message, const std::optional<std::string>& other)
    {
        // An x of 47.5 centres the 280-point panel across the 375-point window: 47.5 + 280 + 47.5
        // = 375.
        auto alert = WMAlertView::make(ui::Rect(47.5, 200, 280, 160), title, message, "取消", other);
        m_window->addSubview(alert);
        m_window->layoutIfNeeded();
        return alert;
    }

    testsupport::TestHome m_home;
    std::shared_ptr<ui::Window> m_window;
};

TEST_F(WMAlertViewTest, LaysOutByTitleAndOtherText)
{
    struct Case {
        const char* name;
        std::optional<std::string> title;
        std::optional<std::string> other;
        bool hasTitleLabel;
        double messageTop;
        double cancelX;
        bool otherShown;
    };
    // The message starts at 50, under a title at y 20 that is 30 high, or at 20 without a title.
    // With two buttons, cancel sits at 280 / 5 - 15 = 41; alone it is centred at (280 - 80) / 2 =
    // 100.
    const Case cases[] = {
        { "title and two buttons", "温馨提示", "去认证", true, 50, 280 / 5.0 - 15, true },
        { "no title, one button centred", "", "", false, 20, (280 - 80) / 2.0, false },
        // Missing texts count as not empty: an empty title label, and the other button shows.
        { "absent texts", std::nullopt, std::nullopt, true, 50, 280 / 5.0 - 15, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = show(c.title, "您还未认证房屋", c.other);
        EXPECT_EQ(alert->subviews().front(), alert->imageView());
        EXPECT_EQ(alert->imageView()->frame(), ui::Rect(0, 0, 280, 60));
        ASSERT_EQ(alert->titleLabel() != nullptr, c.hasTitleLabel);
        if (c.hasTitleLabel) {
            EXPECT_EQ(alert->titleLabel()->frame(), ui::Rect(0, 20, 280, 30));
            EXPECT_EQ(alert->titleLabel()->text(), c.title.value_or(""));
            EXPECT_EQ(alert->titleLabel()->textAlignment(), ui::TextAlignment::Center);
        }
        EXPECT_EQ(alert->messageLabel()->frame(), ui::Rect(30, c.messageTop, 220, 20.4 + 20));
        // The message is 20.4 + 20 = 40.4 high and the buttons sit 20 below it, so with a title
        // they are at 50 + 40.4 + 20 = 110.4.
        double buttonTop = c.messageTop + 40.4 + 20;
        EXPECT_EQ(alert->cancelButton()->frame(), ui::Rect(c.cancelX, buttonTop, 80, 30));
        // The other button keeps its frame at x 150 even when it is hidden.
        EXPECT_EQ(alert->otherButton()->frame(), ui::Rect(150, buttonTop, 80, 30));
        EXPECT_EQ(!alert->otherButton()->isHidden(), c.otherShown);
        alert->removeFromSuperview();
    }
}

TEST_F(WMAlertViewTest, TheMessageIsOneLineHighWhateverItsLength)
{
    std::string longMessage;
    // Twenty copies of an eight-character phrase give 160 CJK characters, far wider than the
    // 220-point label, yet the frame stays one line plus 20.
    for (int i = 0; i < 20; ++i)
        longMessage += "请先认证您的房屋";
    auto alert = show("提示", longMessage, "去认证");
    EXPECT_EQ(alert->messageLabel()->frame().height(), 20.4 + 20);
    EXPECT_EQ(alert->messageLabel()->numberOfLines(), 0);
    EXPECT_EQ(alert->messageLabel()->text(), longMessage);
}

TEST_F(WMAlertViewTest, ButtonsLookAsTheirRoles)
{
    auto alert = show("提示", "消息", "去认证");
    auto cancel = alert->cancelButton();
    EXPECT_EQ(cancel->tag(), 1000);
    EXPECT_EQ(cancel->title(ui::Normal), "取消");
    EXPECT_EQ(cancel->titleColor(ui::Normal), ui::Color::black());
    EXPECT_EQ(cancel->backgroundColor(), ui::Color::rgb(0.95, 0.95, 0.95));
    EXPECT_EQ(cancel->cornerRadius(), 6);
    auto other = alert->otherButton();
    EXPECT_EQ(other->tag(), 1001);
    EXPECT_EQ(other->title(ui::Normal), "去认证");
    EXPECT_EQ(other->titleColor(ui::Normal), ui::Color::redColor());
    EXPECT_EQ(other->backgroundColor(), ui::Color::rgb(1.0, 0.96, 0.21));
    EXPECT_EQ(other->cornerRadius(), 6);
}

TEST_F(WMAlertViewTest, ButtonsRunTheirBlocksAndOnlyCancelCloses)
{
    struct Case {
        const char* name;
        bool cancel;
        bool withBlock;
        bool closes;
    };
    const Case cases[] = {
        { "cancel with block", true, true, true },
        { "cancel without block", true, false, true },
        { "other with block", false, true, false },
        { "other without block", false, false, false },
    };
    testsupport::UiHarness harness(m_window);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = show("提示", "消息", "去认证");
        int runs = 0;
        bool onScreenDuringBlock = false;
        std::weak_ptr<WMAlertView> weakAlert = alert;
        // The block reads the panel through a weak pointer, so it does not keep the panel alive,
        // and records whether the panel still had a superview while the block ran.
        auto block = [&] {
            ++runs;
            auto shown = weakAlert.lock();
            onScreenDuringBlock = shown && shown->superview();
        };
        if (c.withBlock) {
            // Each block is tied to its own button.
            auto setOwn = c.cancel ? &WMAlertView::setQuxiaoBlock : &WMAlertView::setLookBaojiaBlock;
            auto setOther = c.cancel ? &WMAlertView::setLookBaojiaBlock : &WMAlertView::setQuxiaoBlock;
            (alert.get()->*setOwn)(block);
            (alert.get()->*setOther)([] { ADD_FAILURE() << "the other button's block ran"; });
        }
        ASSERT_TRUE(harness.tap(c.cancel ? alert->cancelButton() : alert->otherButton()));
        EXPECT_EQ(runs, c.withBlock ? 1 : 0);
        if (c.withBlock) {
            EXPECT_TRUE(onScreenDuringBlock);
        }
        EXPECT_EQ(alert->superview() == nullptr, c.closes);
        alert->removeFromSuperview();
    }
}

TEST_F(WMAlertViewTest, CancelClosesAPanelThatOnlyItsSuperviewHolds)
{
    testsupport::UiHarness harness(m_window);
    std::weak_ptr<WMAlertView> weakAlert;
    std::shared_ptr<ui::Button> cancel;
    bool ran = false;
    {
        auto alert = show("", "消息", "");
        weakAlert = alert;
        cancel = alert->cancelButton();
        alert->setQuxiaoBlock([&ran] { ran = true; });
    }
    ASSERT_TRUE(harness.tap(cancel));
    EXPECT_TRUE(ran);
    // Closing dropped the window's reference, the last one, and the block still ran.
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(WMAlertViewTest, AMissingPictureGivesAnEmptyHeader)
{
    // A directory that was never created, so 123.jpg cannot load.
    ui::Image::setResourceDirectory(m_home.path() / "nothing-here");
    auto alert = show("提示", "消息", "");
    EXPECT_TRUE(alert->imageView()->image().isEmpty());
    EXPECT_EQ(alert->imageView()->frame(), ui::Rect(0, 0, 280, 0));
    // The message stays at 50: the title band places it, not the header's height.
    EXPECT_EQ(alert->messageLabel()->frame().y(), 50);
}

}
