/*
 * Tests a progress overlay placed over a scrolled screen view that holds a button counting its
 * taps. The screen sits at y 64 in the window with its bounds origin moved to y 40, so an overlay
 * sized to the screen's bounds covers what is in sight. tapButton sends touches straight to the
 * window at the button's place, so whichever view is on top there takes them: the overlay while it
 * shows, the button otherwise. The tests cover showing, hiding with and without fade and delay,
 * cancelling a pending hide, and the size of the box around the spinner and label.
 */
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

using ui::ProgressHUD;

class HudOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>(0.5));
        window->makeKeyAndVisible();
        screen->setBoundsOrigin({ 0, 40 }); // a scrolled screen: the overlay covers what is in sight
        window->addSubview(screen);
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++taps; });
        screen->addSubview(button);
    }
    void TearDown() override { ui::TextMeasurer::setShared(nullptr); }

    // Taps the button's place straight through the window: the overlay, when up, takes the touch.
    void tapButton()
    {
        // The button's point 40, 20 maps to window point 60, 144. That is x 20 + 40, and y 100 +
        // 20, minus the bounds offset of 40, plus the screen's 64.
        auto at = button->convertPointToView({ 40, 20 }, nullptr);
        window->sendTouchBegan({ at, foundation::Clock::now(), 1 });
        window->sendTouchEnded({ at, foundation::Clock::now(), 1 });
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    testsupport::UiHarness ui { window };
    std::shared_ptr<ui::View> screen { ui::make<ui::View>(ui::Rect(0, 64, 375, 603)) };
    std::shared_ptr<ui::Button> button { ui::Button::make(ui::Rect(20, 100, 80, 40)) };
    int taps { 0 };
};

TEST_F(HudOverlay, ShownOverlayCoversItsParentAndSwallowsTouches)
{
    auto hud = ProgressHUD::showOnView(screen, true);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->superview(), screen);
    // The overlay's frame matches the screen's bounds, including the y 40 origin, not the screen's
    // frame.
    EXPECT_EQ(hud->frame(), screen->bounds());
    EXPECT_DOUBLE_EQ(hud->opacity(), 0.8);
    tapButton();
    EXPECT_EQ(taps, 0);

    EXPECT_TRUE(ProgressHUD::hideForView(screen, false));
    EXPECT_FALSE(hud->superview());
    tapButton();
    EXPECT_EQ(taps, 1);
    // With no overlay left on the screen, a second call reports false.
    EXPECT_FALSE(ProgressHUD::hideForView(screen, false));
}

TEST_F(HudOverlay, HidingCallsOnHiddenWhenTheFadeEnds)
{
    struct Case {
        const char* name;
        bool removeOnHide;
        bool animated;
        double delay; // negative: hide() without delay
        double hiddenAfter; // seconds of clock until onHidden
    } cases[] = {
        { "at once", false, false, -1, 0 },
        { "faded", true, true, -1, 0.3 },
        { "after a delay, at once", true, false, 1.5, 1.5 },
        { "after a delay, faded", false, true, 1.5, 1.8 },
    };
    // A fade takes 0.3 seconds and a delay adds to it, so the last case reports after 1.5 + 0.3 =
    // 1.8 seconds; cases with 0 report at once.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hud = ui::make<ProgressHUD>(screen);
        hud->setRemoveFromSuperViewOnHide(c.removeOnHide);
        int hidden = 0;
        hud->onHidden = [&](ProgressHUD&) { ++hidden; };
        screen->addSubview(hud);
        hud->show(false);
        hud.reset(); // the parent and pending work keep it

        // The local pointer was released, so the overlay is found again as the screen's last
        // subview.
        auto overlay = std::dynamic_pointer_cast<ProgressHUD>(screen->subviews().back());
        ASSERT_TRUE(overlay);
        if (c.delay >= 0)
            overlay->hide(c.animated, c.delay);
        else
            overlay->hide(c.animated);
        if (c.hiddenAfter > 0) {
            // Checked 0.05 seconds before the expected time and again 0.05 seconds after it, so
            // onHidden must fire inside that span.
            ui.advanceClock(c.hiddenAfter - 0.05);
            EXPECT_EQ(hidden, 0);
            ui.advanceClock(0.1);
        }
        EXPECT_EQ(hidden, 1);
        EXPECT_FALSE(overlay->isShowing());
        // Kept on the screen exactly when the case does not remove it on hide.
        EXPECT_EQ(overlay->superview() != nullptr, !c.removeOnHide);
        // Hidden but kept, it lets touches through.
        int before = taps;
        tapButton();
        EXPECT_EQ(taps, before + 1);
        overlay->removeFromSuperview();
    }
}

TEST_F(HudOverlay, ShowingAgainCancelsAPendingHide)
{
    auto hud = ProgressHUD::showOnView(screen, false);
    int hidden = 0;
    hud->onHidden = [&](ProgressHUD&) { ++hidden; };
    // At 0.5 seconds into a 1 second delay, showing again must cancel the hide; the clock then
    // runs 2 more seconds, past where its fade would have ended.
    hud->hide(true, 1.0);
    ui.advanceClock(0.5);
    hud->show(true);
    ui.advanceClock(2);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hidden, 0);

    // A show during the fade-out keeps the overlay up.
    hud->hide(true);
    // The fade started by the animated hide is still running when this show comes.
    hud->show(false);
    ui.advanceClock(1);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_EQ(hud->superview(), screen);
    EXPECT_EQ(hidden, 0);
}

TEST_F(HudOverlay, HidingAnOverlayNeverShownStillReports)
{
    // The request road hides the overlay after every request, shown or not.
    auto hud = ui::make<ProgressHUD>(screen);
    screen->addSubview(hud);
    int hidden = 0;
    hud->onHidden = [&](ProgressHUD&) { ++hidden; };
    tapButton();
    EXPECT_EQ(taps, 1);
    // Although never shown, the overlay reports hidden at once even when asked to fade.
    hud->hide(true);
    EXPECT_EQ(hidden, 1);
}

TEST_F(HudOverlay, BoxFitsSpinnerAndLabelInTheMiddle)
{
    auto hud = ProgressHUD::showOnView(screen, false);
    hud->setLabelText("正在加载...");
    // Bold 16 at half advance: four CJK characters of 16 and three dots of 8.
    auto box = hud->boxRect();
    // The label's 88 points plus 40 of padding.
    EXPECT_DOUBLE_EQ(box.width(), 88 + 40);
    // 20 of top margin, 37 for the spinner, a gap of 4, one 16-point line at 1.2 line height, and
    // 20 of bottom margin.
    EXPECT_DOUBLE_EQ(box.height(), 20 + 37 + 4 + 16 * 1.2 + 20);
    EXPECT_NEAR(box.midX(), hud->bounds().midX(), 0.5);
    EXPECT_NEAR(box.midY(), hud->bounds().midY(), 0.5);

    hud->setMode(ui::ProgressHUDMode::Text);
    // Text mode drops the spinner and its gap, leaving 20 + 19.2 + 20 = 59.2.
    EXPECT_DOUBLE_EQ(hud->boxRect().height(), 20 + 16 * 1.2 + 20);
}

}
