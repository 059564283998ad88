// What the desktop window's mouse, keys and wheel do to the window it shows, and (on a display) how it
// paints, sleeps, resizes and ends.
#include "platform/render/HostWindow.h"

#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/render/Pixels.h"
#include "tests/support/TestHome.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class HostWindowTest : public ::testing::Test {
protected:
    // Makes the fixture window the key, visible window before any test body runs;
    // HostWindowOnDisplay calls this before it opens the host.
    void SetUp() override { window->makeKeyAndVisible(); }
    // Alerts, the keyboard and the first responder are reached through static calls and so outlive
    // one test's window. Clearing them here keeps an alert or keyboard left open by one test from
    // taking the next test's keys, back presses or touches.
    void TearDown() override
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        window->endEditing(true);
        ui::Keyboard::hide();
    }

    // Builds a titled screen; the back tests identify which screen is in front by comparing
    // topViewController()->title() against these titles.
    std::shared_ptr<ui::ViewController> screen(const std::string& title)
    {
        auto controller = std::make_shared<ui::ViewController>();
        controller->setTitle(title);
        return controller;
    }

    // Adds a green (0, 128, 0) button that adds one to the caller's counter on each TouchUpInside.
    // The scale test samples that same green at screen point (370, 330) to find the button in the
    // picture.
    std::shared_ptr<ui::Button> addButton(const ui::Rect& frame, int& taps)
    {
        auto button = ui::Button::make(frame);
        button->setBackgroundColor(ui::Color::rgb255(0, 128, 0));
        button->addAction(ui::ControlEvent::TouchUpInside, [&taps](ui::Control&) { ++taps; });
        window->addSubview(button);
        return button;
    }

    // Constructed first, before the window and host that follow.
    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window = ui::make<ui::Window>();
    // Declared after window because its initializer reads window, and members are built in
    // declaration order; moving it above would hand the host a window not yet constructed.
    render::HostWindow host { window };
};

TEST_F(HostWindowTest, AClickIsATapAndADragAwayIsNot)
{
    int taps = 0;
    auto button = ui::Button::make(ui::Rect(50, 100, 100, 44));
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    window->addSubview(button);

    // The button covers x 50..150, y 100..144, so a press at (60, 110) and a release 2 points away
    // at (62, 112) both stay inside it and count as one tap.
    host.pointerPressed({ 60, 110 });
    host.pointerReleased({ 62, 112 });
    EXPECT_EQ(taps, 1);

    host.pointerPressed({ 60, 110 });
    // Moving to (300, 500) leaves the button before the release, so no TouchUpInside fires and the
    // count stays 1.
    host.pointerMoved({ 300, 500 });
    host.pointerReleased({ 300, 500 });
    EXPECT_EQ(taps, 1);

    // A release without a press (the press was outside the window) is no tap.
    host.pointerReleased({ 60, 110 });
    EXPECT_EQ(taps, 1);
}

TEST_F(HostWindowTest, KeysGoToTheFirstResponder)
{
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    int returns = 0;
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) { ++returns; });
    window->addSubview(field);

    // No input is first responder yet, so this text goes nowhere.
    host.typeText("lost");
    EXPECT_EQ(field->text(), "");
    ASSERT_TRUE(field->becomeFirstResponder());
    host.typeText("翠湖");
    host.typeText("花园");
    // The field ends as "翠湖花", so one Backspace removes one whole character, not one byte of the
    // UTF-8 string.
    host.pressBackspace();
    EXPECT_EQ(field->text(), "翠湖花");
    // Return fires EditingDidEndOnExit on the field in focus, exactly once.
    host.pressReturn();
    EXPECT_EQ(returns, 1);
}

// Without a desktop window there is no desktop clipboard: what the app copied is pasted.
TEST_F(HostWindowTest, PasteTypesWhatTheAppCopiedAtTheCaretAsOneChange)
{
    // The general pasteboard is shared, so it is cleared at the start and again at the end to keep
    // other tests' copies out.
    ui::Pasteboard::general().clear();
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    int changes = 0;
    field->addAction(ui::ControlEvent::EditingChanged, [&](ui::Control&) { ++changes; });
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    host.typeText("翠湖花园");
    // The final count of 2 pins each step: typing four characters is one change, this empty paste
    // is none, the later paste is one, and the Left presses are none.
    host.paste();
    EXPECT_EQ(field->text(), "翠湖花园") << "nothing copied yet";

    ui::Pasteboard::general().setString("8栋");
    // Two Left presses move the caret from after 园 (position 4) to position 2, between 湖 and 花,
    // which is where "8栋" lands.
    host.pressKey(ui::Key::Left, {});
    host.pressKey(ui::Key::Left, {});
    host.paste();
    EXPECT_EQ(field->text(), "翠湖8栋花园");
    EXPECT_EQ(changes, 2);
    ui::Pasteboard::general().clear();
}

TEST_F(HostWindowTest, TheWheelScrollsTheInnermostScrollViewThatCanMoveThatWay)
{
    // Viewport 600 high over content 2000 high: the vertical offset can range from 0 to 1400.
    auto outer = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 600));
    outer->setContentSize({ 375, 2000 });
    window->addSubview(outer);
    // Content 1000 wide in a 375-wide frame and exactly as tall as its frame, so the strip can
    // move only sideways.
    auto strip = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 100));
    strip->setContentSize({ 1000, 100 });
    outer->addSubview(strip);
    auto button = ui::Button::make(ui::Rect(0, 200, 375, 100));
    outer->addSubview(button);

    // The point (100, 50) is over the strip, but the strip cannot move vertically, so the vertical
    // delta of 120 passes out to the outer view.
    host.scrollWheel({ 100, 50 }, 0, 120);
    EXPECT_EQ(outer->contentOffset().y, 120);
    EXPECT_EQ(strip->contentOffset().x, 0);

    // The strip has moved up with the content: it is under y = 0 now, so scroll back first.
    host.scrollWheel({ 100, 250 }, 0, -1000);
    EXPECT_EQ(outer->contentOffset().y, 0) << "clamped at the top";
    // The horizontal delta of 80 lands on the strip, the innermost view that can move sideways;
    // the outer view stays at the origin.
    host.scrollWheel({ 100, 50 }, 80, 0);
    EXPECT_EQ(strip->contentOffset().x, 80);
    EXPECT_EQ(outer->contentOffset(), (ui::Point { 0, 0 }));

    // From 0, a delta of 5000 stops at 2000 - 600 = 1400.
    host.scrollWheel({ 100, 250 }, 0, 5000);
    EXPECT_EQ(outer->contentOffset().y, 1400) << "clamped at the bottom";
    // y 640 is below the outer view's 600-high frame, so no scroll view is under the pointer.
    host.scrollWheel({ 100, 640 }, 0, -100);
    EXPECT_EQ(outer->contentOffset().y, 1400) << "below the scroll view nothing scrolls";
}

TEST_F(HostWindowTest, BackLeavesThePushedScreenOnShowAndStopsAtTheRoot)
{
    // A screen that shows no back button of its own can still be left from the desktop.
    auto placeholder = screen("实物订单");
    // The placeholder hides its own back button, yet goBack still pops it.
    placeholder->navigationItem().hidesBackButton = true;
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    window->setRootViewController(navigation);
    navigation->pushViewController(screen("订单"), false);
    navigation->pushViewController(placeholder, false);

    // The first back pops the placeholder. Backspace then pops 订单. At the root, goBack returns
    // false and leaves the one screen.
    EXPECT_TRUE(host.goBack());
    EXPECT_EQ(navigation->topViewController()->title(), "订单");
    host.pressBackspace();
    EXPECT_EQ(navigation->topViewController()->title(), "我的") << "Backspace with no text input in focus";
    EXPECT_FALSE(host.goBack()) << "the root stays";
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A screen whose back button does more than pop (it goes to another page in its place).
class ScreenWithItsOwnBack : public ui::ViewController {
public:
    // Counts each back request and returns true. The test then expects the screen still on top, so
    // the host treats true as handled and does not pop.
    bool goBackByKey() override
    {
        ++backs;
        return true;
    }
    int backs { 0 };
};

TEST_F(HostWindowTest, BackGoesTheFrontScreensOwnWayWhereItHasOne)
{
    auto own = std::make_shared<ScreenWithItsOwnBack>();
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    window->setRootViewController(navigation);
    navigation->pushViewController(screen("订单"), false);
    navigation->pushViewController(own, false);

    // goBack and Backspace both reach this screen's own override, giving 2 backs, and neither pops
    // it.
    EXPECT_TRUE(host.goBack());
    host.pressBackspace();
    EXPECT_EQ(own->backs, 2);
    EXPECT_EQ(navigation->topViewController(), own) << "its own way, not a pop";

    // Presented, as the root of its own stack, it is asked too.
    navigation->popViewController(false);
    auto presented = std::make_shared<ScreenWithItsOwnBack>();
    navigation->presentViewController(std::make_shared<ui::NavigationController>(presented), false);
    EXPECT_TRUE(host.goBack());
    EXPECT_EQ(presented->backs, 1);
    EXPECT_EQ(window->presentedStack().size(), 1u);
}

TEST_F(HostWindowTest, BackTakesTheStackOfTheSelectedTabAndThenThePresentedScreen)
{
    auto tabs = std::make_shared<ui::TabBarController>();
    auto first = std::make_shared<ui::NavigationController>(screen("首页"));
    auto second = std::make_shared<ui::NavigationController>(screen("我的"));
    tabs->setViewControllers({ first, second });
    window->setRootViewController(tabs);
    first->pushViewController(screen("通知"), false);
    second->pushViewController(screen("设置"), false);
    // The second tab is selected, so back acts only on its stack: 2 screens become 1, and the
    // first tab keeps both of its screens.
    tabs->setSelectedIndex(1);

    EXPECT_TRUE(host.goBack());
    EXPECT_EQ(second->viewControllers().size(), 1u);
    EXPECT_EQ(first->viewControllers().size(), 2u) << "a tab not on show keeps its stack";

    // A presented stack goes back through its own screens, then goes away itself.
    auto signIn = std::make_shared<ui::NavigationController>(screen("登录"));
    tabs->presentViewController(signIn, false);
    signIn->pushViewController(screen("用户协议"), false);
    // The first back pops 用户协议 inside the presented stack. The second dismisses that stack. The
    // third finds nothing to leave: the selected tab is at its root and nothing is presented.
    EXPECT_TRUE(host.goBack());
    EXPECT_EQ(signIn->viewControllers().size(), 1u);
    ASSERT_EQ(window->presentedStack().size(), 1u);
    EXPECT_TRUE(host.goBack());
    EXPECT_TRUE(window->presentedStack().empty());
    EXPECT_FALSE(host.goBack());
}

TEST_F(HostWindowTest, BackWaitsForAnAlertsAnswer)
{
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    window->setRootViewController(navigation);
    navigation->pushViewController(screen("订单"), false);
    auto alert = std::make_shared<ui::AlertView>(
        "提示", "确定要退出吗？", std::weak_ptr<ui::AlertViewDelegate>(), "取消", std::vector<std::string> { "确定" });
    alert->show();

    // A visible alert blocks back: goBack returns false and the stack keeps 2 screens until the
    // alert is answered.
    EXPECT_FALSE(host.goBack());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(host.goBack());
}

// What the back keys leave, front first: the sheet or popup in front its own cancel's way, then the screen; never a
// sheet that a screen covers, nor a presented screen that must be answered.
TEST_F(HostWindowTest, BackClosesTheOverlayInFrontItsOwnWayAndNeverAScreenThatMustBeAnswered)
{
    // Each case builds a separate window, HostWindow and record of closed sheets, so no case sees
    // another's views or focus.
    struct Scene {
        std::shared_ptr<ui::Window> window;
        std::vector<std::string> closed;

        // A sheet whose own cancel takes it away.
        std::shared_ptr<ui::View> sheet(const std::string& name)
        {
            auto view = ui::make<ui::View>(ui::Rect(0, 300, 375, 300));
            std::weak_ptr<ui::View> weak = view;
            view->setCancelAction([this, weak, name] {
                closed.push_back("closed " + name);
                if (auto shown = weak.lock())
                    shown->removeFromSuperview();
            });
            return view;
        }
        // The first title becomes the root and each later title is pushed in order without
        // animation. front() needs at least one title.
        std::shared_ptr<ui::NavigationController> stack(std::vector<std::string> titles)
        {
            auto navigation = std::make_shared<ui::NavigationController>(page(titles.front()));
            for (size_t i = 1; i < titles.size(); ++i)
                navigation->pushViewController(page(titles[i]), false);
            return navigation;
        }
        static std::shared_ptr<ui::ViewController> page(const std::string& title)
        {
            auto controller = std::make_shared<ui::ViewController>();
            controller->setTitle(title);
            return controller;
        }
        // Sheets added here sit over whichever screen is in front at build time.
        std::shared_ptr<ui::View> frontView() { return window->frontViewController()->view(); }
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> build;
        // What each press leaves in front.
        std::vector<std::string> presses;
    };
    // For example, the first case closes the sheet, then pops the form to show 我的, then finds
    // nothing at the root. In the last case, the first press pops 意见反馈 inside the picker; the
    // picker's root is modal-in-presentation, so every later press gives "nothing".
    const Case cases[] = {
        { "a sheet over a pushed form",
            [](Scene& s) {
                s.window->setRootViewController(s.stack({ "我的", "新增认证地址" }));
                s.frontView()->addSubview(s.sheet("楼栋单元"));
            },
            { "closed 楼栋单元", "我的", "nothing" } },
        { "a hidden sheet is not in front",
            [](Scene& s) {
                s.window->setRootViewController(s.stack({ "我的", "新增认证地址" }));
                auto hidden = s.sheet("楼栋单元");
                hidden->setHidden(true);
                s.frontView()->addSubview(hidden);
            },
            { "我的", "nothing" } },
        { "a popup inside a sheet goes first",
            [](Scene& s) {
                s.window->setRootViewController(s.stack({ "我的", "新增认证地址" }));
                auto sheet = s.sheet("楼栋单元");
                sheet->addSubview(s.sheet("提示"));
                s.frontView()->addSubview(sheet);
            },
            { "closed 提示", "closed 楼栋单元", "我的" } },
        { "a popup on the window over the tabs",
            [](Scene& s) {
                auto tabs = std::make_shared<ui::TabBarController>();
                tabs->setViewControllers({ s.stack({ "首页" }), s.stack({ "我的" }) });
                s.window->setRootViewController(tabs);
                s.window->addSubview(s.sheet("优惠券"));
            },
            { "closed 优惠券", "nothing" } },
        { "a sheet that a presented screen covers waits for it",
            [](Scene& s) {
                s.window->setRootViewController(s.stack({ "首页" }));
                s.frontView()->addSubview(s.sheet("分享"));
                s.window->rootViewController()->presentViewController(s.stack({ "登录" }), false);
            },
            { "首页", "closed 分享", "nothing" } },
        { "a presented screen that must be answered",
            [](Scene& s) {
                s.window->setRootViewController(s.stack({ "我" }));
                auto picker = s.stack({ "选择项目", "意见反馈" });
                picker->viewControllers().front()->setModalInPresentation(true);
                s.window->rootViewController()->presentViewController(picker, false);
            },
            { "选择项目", "nothing", "nothing" } },
    };
    // Each case lays out after building and after every press, as the host's wakeups would, before
    // reading what is in front.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene { ui::make<ui::Window>() };
        scene.window->makeKeyAndVisible();
        render::HostWindow keys { scene.window };
        c.build(scene);
        scene.window->layoutIfNeeded();
        std::vector<std::string> presses;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            // Cleared before each press so only this press's cancel calls are seen.
            scene.closed.clear();
            bool went = keys.goBack();
            scene.window->layoutIfNeeded();
            std::string left = "nothing";
            if (went)
                left = scene.closed.empty() ? scene.window->frontViewController()->title() : scene.closed.back();
            presses.push_back(left);
        }
        EXPECT_EQ(presses, c.presses);
    }
    // Each case window became key in turn; this makes the fixture window key again for TearDown.
    window->makeKeyAndVisible();
}

TEST_F(HostWindowTest, TheKeyboardsPlaceTakesNoTouches)
{
    // Keyboard height 216 on a 667-high screen puts the keyboard area at y 451..667.
    ui::Keyboard::setHeight(216);
    int taps = 0;
    // The button spans y 600..644, entirely inside the keyboard area.
    addButton({ 0, 600, 375, 44 }, taps);
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    window->addSubview(field);

    // The area is empty until a text input is first responder and becomes empty again after
    // endEditing.
    EXPECT_TRUE(host.keyboardArea().isEmpty());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(host.keyboardArea(), ui::Rect(0, 667 - 216, 375, 216));
    // (100, 620) lies in the keyboard area, so the press and release reach no view.
    host.pointerPressed({ 100, 620 });
    host.pointerReleased({ 100, 620 });
    EXPECT_EQ(taps, 0) << "the button is under the keyboard";

    window->endEditing(true);
    EXPECT_TRUE(host.keyboardArea().isEmpty());
    host.pointerPressed({ 100, 620 });
    host.pointerReleased({ 100, 620 });
    // With the keyboard gone, the same click reaches the button.
    EXPECT_EQ(taps, 1);
}

// Layout passes run on every wakeup of the window; one that finds nothing to do must leave nothing to paint.
TEST_F(HostWindowTest, ASettledScreenNeedsNoRepaint)
{
    auto tabs = std::make_shared<ui::TabBarController>();
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    tabs->setViewControllers({ navigation, std::make_shared<ui::NavigationController>(screen("首页")) });
    window->setRootViewController(tabs);
    navigation->pushViewController(screen("设置"), false);
    auto label = ui::make<ui::Label>(ui::Rect(10, 100, 200, 20));
    label->setText("翠湖花园");
    window->addSubview(label);

    // The first pass may leave something to paint, so the flag is cleared by hand. The second pass
    // has nothing to do and must not set it again.
    window->layoutIfNeeded();
    window->setNeedsDisplayFlag(false);
    window->layoutIfNeeded();
    EXPECT_FALSE(window->needsDisplay());

    // Setting what a label already shows changes nothing either.
    label->setText("翠湖花园");
    // Font and text colour are set to the values they already hold.
    label->setFont(label->font());
    label->setTextColor(label->textColor());
    EXPECT_FALSE(window->needsDisplay());
    label->setTextColor(ui::Color::redColor());
    EXPECT_TRUE(window->needsDisplay());
}

TEST_F(HostWindowTest, ADisplayThatCannotBeReachedIsNoWindow)
{
    // Records an environment variable at construction and puts it back, or unsets it, when it goes
    // out of scope. This restores the environment even when an expectation below fails.
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        explicit SavedVariable(const char* n)
            : name(n)
        {
            if (const char* v = std::getenv(n))
                value = v;
        }
        ~SavedVariable()
        {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    };
    // All three are saved before any is changed. Destructors run in reverse order at the end of
    // the test.
    SavedVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    ::setenv("DISPLAY", ":1999", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");

    // DISPLAY names a display with no server. WAYLAND_DISPLAY and SDL_VIDEODRIVER are unset so
    // neither can lead SDL to another display.
    EXPECT_FALSE(render::HostWindow::isDisplayAvailable());
    EXPECT_FALSE(host.open());
    EXPECT_FALSE(host.isOpen());
    // The error quotes the display name it tried.
    EXPECT_NE(host.error().find("\":1999\""), std::string::npos) << host.error();

    ::unsetenv("DISPLAY");
    // With no DISPLAY at all, the error reports that there is no display.
    EXPECT_FALSE(host.open());
    EXPECT_NE(host.error().find("no display"), std::string::npos) << host.error();
}

// On a real display (scripts/test.sh runs these under xvfb-run; BRELLISK_REQUIRE_DISPLAY makes a missing
// display a failure rather than a skip).
class HostWindowOnDisplay : public HostWindowTest {
protected:
    // Sets a white background, which the keyboard-corner test expects. FAIL() returns from SetUp
    // at once, so the skip runs only when BRELLISK_REQUIRE_DISPLAY is unset.
    void SetUp() override
    {
        HostWindowTest::SetUp();
        window->setBackgroundColor(ui::Color::whiteColor());
        if (!host.open()) {
            if (std::getenv("BRELLISK_REQUIRE_DISPLAY"))
                FAIL() << "no window, though BRELLISK_REQUIRE_DISPLAY is set: " << host.error();
            GTEST_SKIP() << host.error();
        }
    }

    // Passes until the picture is painted and nothing is left to do.
    void settle()
    {
        // At most 20 passes of up to 10 ms each, run while something still needs display or
        // nothing has been painted yet.
        for (int i = 0; i < 20 && (window->needsDisplay() || host.paintCount() == 0); ++i)
            host.runOnce(10ms);
        // One more pass that does not wait.
        host.runOnce(0ms);
    }

    // Hands the window an event as the desktop would and lets it through.
    void deliver(SDL_Event event)
    {
        // Stamps the event with the current tick, as SDL's own events carry. SDL_PushEvent returns
        // 1 when the event is queued.
        event.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        host.runOnce(0ms);
    }

    // Sends only a key-down, never a key-up or a text event. repeat marks the press as a held key,
    // which several tests expect to be ignored.
    void pressKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE, bool repeat = false)
    {
        SDL_Event event {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(host.sdlWindow());
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        event.key.repeat = repeat ? 1 : 0;
        deliver(event);
    }

    // The button-up reuses every field of the button-down, so the release lands at the same point.
    void click(int x, int y)
    {
        SDL_Event event {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.windowID = SDL_GetWindowID(host.sdlWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        deliver(event);
        event.type = SDL_MOUSEBUTTONUP;
        deliver(event);
    }

    // Resizes the desktop window and waits for the picture to follow.
    bool resize(int width, int height)
    {
        SDL_SetWindowSize(host.sdlWindow(), width, height);
        for (int i = 0; i < 200; ++i) {
            host.runOnce(10ms);
            auto area = host.screenArea();
            auto picture = host.picture();
            if (picture.pixelWidth() == width && picture.pixelHeight() == height && !window->needsDisplay())
                return area.width() > 0;
        }
        return false;
    }
};

TEST_F(HostWindowOnDisplay, TheFirstFrameShownEndsTheAllocatorsStart)
{
    // Opening the window paints nothing yet; the first paint comes from settle.
    ASSERT_EQ(host.paintCount(), 0u);
    foundation::Memory::configureForTheApp();
    settle();
    ASSERT_GT(host.paintCount(), 0u);
    EXPECT_FALSE(foundation::Memory::starting()) << "the heap would go on asking large pages and keeping what is freed";
}

TEST_F(HostWindowOnDisplay, PaintsOnlyWhenSomethingChanged)
{
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    window->setRootViewController(navigation);
    navigation->pushViewController(screen("设置"), false);
    settle();
    EXPECT_GE(host.scale(), 1);
    auto painted = host.paintCount();
    ASSERT_GT(painted, 0u);

    for (int i = 0; i < 5; ++i)
        host.runOnce(0ms);
    EXPECT_EQ(host.paintCount(), painted) << "idle passes paint nothing";

    // One change gives exactly one paint on the next pass and none on the pass after it.
    window->setBackgroundColor(ui::Color::gray());
    host.runOnce(0ms);
    EXPECT_EQ(host.paintCount(), painted + 1);
    host.runOnce(0ms);
    EXPECT_EQ(host.paintCount(), painted + 1);
}

TEST_F(HostWindowOnDisplay, SleepsUntilPostedWorkOrTheNextTimer)
{
    settle();
    // The bound only keeps a broken wake-up from hanging the suite; a woken pass returns at once.
    bool posted = false;
    // The worker only posts. The posted closure sets the flag when the run loop runs it, during a
    // runOnce on this thread.
    std::thread worker([&] {
        std::this_thread::sleep_for(30ms);
        foundation::RunLoop::main().post([&] { posted = true; });
    });
    auto started = std::chrono::steady_clock::now();
    while (!posted && std::chrono::steady_clock::now() - started < 20s)
        host.runOnce(30s);
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);

    bool fired = false;
    // A one-shot 30 ms timer must likewise end the wait early.
    foundation::RunLoop::main().scheduleTimer(30ms, false, [&](foundation::Timer&) { fired = true; });
    started = std::chrono::steady_clock::now();
    while (!fired && std::chrono::steady_clock::now() - started < 20s)
        host.runOnce(30s);
    EXPECT_TRUE(fired);
}

TEST_F(HostWindowOnDisplay, DrawsAtTheWindowsScaleKeepingTheScreensShape)
{
    int taps = 0;
    addButton({ 0, 300, 375, 60 }, taps);
    window->setBackgroundColor(ui::Color::rgb255(0, 0, 200));
    settle();

    struct Case {
        int width;
        int height;
        double scale;
        ui::Rect area;
    };
    // The screen is 375 x 667 points. The numbers follow the smaller of the two size ratios. For
    // 1000 x 667: min(2.67, 1) = 1, the area is 375 wide, and x = (1000 - 375) / 2 = 312. For 1125
    // x 2101: min(3, 3.15) = 3, the area is 2001 high, and y = (2101 - 2001) / 2 = 50.
    const Case cases[] = {
        { 750, 1334, 2, { 0, 0, 750, 1334 } },
        // Wider than the screen's shape: bars at the sides.
        { 1000, 667, 1, { 312, 0, 375, 667 } },
        // Taller: bars at the top and bottom.
        { 375 * 3, 2101, 3, { 0, 50, 1125, 2001 } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ASSERT_TRUE(resize(c.width, c.height));
        EXPECT_DOUBLE_EQ(host.scale(), c.scale);
        EXPECT_EQ(host.screenArea(), c.area);

        auto picture = host.picture();
        // Maps a screen point to a picture pixel through the area's origin and the scale.
        auto at = [&](double x, double y) {
            return pixels::at(picture, static_cast<int>(c.area.x() + x * c.scale),
                static_cast<int>(c.area.y() + y * c.scale));
        };
        // (5, 5) shows the window's blue background. (370, 330) falls inside the green button at y
        // 300..360.
        EXPECT_EQ(at(5, 5), (pixels::Rgba { 0, 0, 200, 255 }));
        EXPECT_EQ(at(370, 330), (pixels::Rgba { 0, 128, 0, 255 }));
        if (c.area.x() > 0) {
            // A pixel two in from the picture's edge lies in the bar beside the screen.
            EXPECT_EQ(pixels::at(picture, 2, c.height / 2), (pixels::Rgba { 32, 33, 36, 255 }));
        }
        if (c.area.y() > 0) {
            EXPECT_EQ(pixels::at(picture, c.width / 2, 2), (pixels::Rgba { 32, 33, 36, 255 }));
        }

        // A click lands on the point drawn under it; one on a bar beside the screen touches nothing.
        int before = taps;
        // Screen point (100, 330) is on the button, scaled and offset into window pixels.
        click(static_cast<int>(c.area.x() + 100 * c.scale), static_cast<int>(c.area.y() + 330 * c.scale));
        EXPECT_EQ(taps, before + 1);
        if (c.area.x() > 0) {
            click(2, static_cast<int>(c.area.y() + 330 * c.scale));
            EXPECT_EQ(taps, before + 1);
        }
    }
}

TEST_F(HostWindowOnDisplay, TheKeyboardIsDrawnWhereItWouldBe)
{
    ui::Keyboard::setHeight(216);
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    window->addSubview(field);
    settle();
    // One pixel in from the left of the screen area and two up from its bottom, inside the
    // keyboard's 216-point band.
    auto corner = [&] {
        auto picture = host.picture();
        auto area = host.screenArea();
        return pixels::at(picture, static_cast<int>(area.x() + 1), static_cast<int>(area.maxY() - 2));
    };
    EXPECT_EQ(corner(), (pixels::Rgba { 255, 255, 255, 255 }));

    ASSERT_TRUE(field->becomeFirstResponder());
    settle();
    // With the field in focus, the corner shows the drawn keyboard's colour instead of the white
    // background.
    EXPECT_EQ(corner(), (pixels::Rgba { 209, 212, 217, 255 }));

    window->endEditing(true);
    settle();
    EXPECT_EQ(corner(), (pixels::Rgba { 255, 255, 255, 255 }));
}

TEST_F(HostWindowOnDisplay, CtrlVPastesTheDesktopsClipboardIntoTheInputInFocus)
{
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    auto notes = ui::make<ui::TextView>(ui::Rect(20, 200, 300, 120));
    window->addSubview(field);
    window->addSubview(notes);
    settle();
    // SDL_SetClipboardText returns 0 on success.
    ASSERT_EQ(SDL_SetClipboardText("幸福路8号"), 0) << SDL_GetError();

    // With nothing in focus, Ctrl+V changes nothing.
    pressKey(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(field->text(), "") << "nothing in focus";
    ASSERT_TRUE(field->becomeFirstResponder());
    host.typeText("西湖区");
    pressKey(SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(field->text(), "西湖区幸福路8号");
    // pressKey sends no text event, so v without Ctrl leaves the text as it is.
    pressKey(SDLK_v);
    EXPECT_EQ(field->text(), "西湖区幸福路8号") << "v alone pastes nothing";

    ASSERT_TRUE(notes->becomeFirstResponder());
    host.typeText("门口");
    // Two Left presses from the end of "门口" put the caret at the start, where the paste goes.
    // Right Ctrl works as well as left.
    pressKey(SDLK_LEFT);
    pressKey(SDLK_LEFT);
    pressKey(SDLK_v, KMOD_RCTRL);
    EXPECT_EQ(notes->text(), "幸福路8号门口") << "pasted at the caret";
}

TEST_F(HostWindowOnDisplay, EscAltLeftAndBackspaceGoBack)
{
    auto placeholder = screen("快递订单");
    placeholder->navigationItem().hidesBackButton = true;
    auto navigation = std::make_shared<ui::NavigationController>(screen("我的"));
    window->setRootViewController(navigation);
    auto field = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    settle();

    struct Case {
        const char* name;
        SDL_Keycode key;
        Uint16 modifiers;
    };
    const Case cases[] = {
        { "Esc", SDLK_ESCAPE, KMOD_NONE },
        { "Alt+Left", SDLK_LEFT, KMOD_LALT },
        { "Backspace", SDLK_BACKSPACE, KMOD_NONE },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same placeholder is pushed again for each key after the previous case popped it.
        navigation->pushViewController(placeholder, false);
        settle();
        // A repeated key-down is ignored; only a fresh press goes back.
        pressKey(c.key, c.modifiers, true);
        EXPECT_EQ(navigation->topViewController(), placeholder) << "a held key does not go back screen after screen";
        pressKey(c.key, c.modifiers);
        EXPECT_EQ(navigation->viewControllers().size(), 1u);
    }

    // Left alone is no way back, and Backspace in a text input deletes.
    navigation->pushViewController(placeholder, false);
    // Left without Alt does not go back.
    pressKey(SDLK_LEFT);
    EXPECT_EQ(navigation->topViewController(), placeholder);
    placeholder->view()->addSubview(field);
    field->setText("15802469357");
    ASSERT_TRUE(field->becomeFirstResponder());
    // With a text input in focus, Backspace deletes the last digit instead of going back.
    pressKey(SDLK_BACKSPACE);
    EXPECT_EQ(field->text(), "1580246935");
    EXPECT_EQ(navigation->topViewController(), placeholder);
}

TEST_F(HostWindowOnDisplay, ReturnAndEscAnswerTheDialogInFrontAndTabGoesThroughTheFields)
{
    // Added out of reading order: Tab follows the screen, not the order of the views.
    auto lower = ui::make<ui::TextField>(ui::Rect(20, 160, 300, 40));
    // upper (y 100) is added after lower (y 160), yet Tab reaches it first.
    auto upper = ui::make<ui::TextField>(ui::Rect(20, 100, 300, 40));
    window->addSubview(lower);
    window->addSubview(upper);
    int returns = 0;
    lower->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) { ++returns; });
    settle();

    pressKey(SDLK_TAB);
    EXPECT_TRUE(upper->isFirstResponder());
    pressKey(SDLK_TAB);
    EXPECT_TRUE(lower->isFirstResponder());
    pressKey(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(upper->isFirstResponder());
    // Shift+Tab from the first field wraps round to the last.
    pressKey(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(lower->isFirstResponder()) << "round from the first to the last";

    std::vector<int> pressed;
    auto show = [&] {
        auto alert = std::make_shared<ui::AlertView>("提示", "确定要退出吗？", std::weak_ptr<ui::AlertViewDelegate>(),
            "取消", std::vector<std::string> { "确定" });
        alert->onClick = [&](int index) { pressed.push_back(index); };
        alert->show();
        settle();
    };
    show();
    pressKey(SDLK_RETURN, KMOD_NONE, true);
    EXPECT_TRUE(pressed.empty()) << "a held Return answers no alert";
    // Return answers with button 1, 确定; the cancel button is 0.
    pressKey(SDLK_RETURN);
    EXPECT_EQ(pressed, std::vector<int> { 1 });
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    show();
    pressKey(SDLK_ESCAPE);
    EXPECT_EQ(pressed, (std::vector<int> { 1, 0 }));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    // Return went to the alert, not to lower, even though lower held focus.
    EXPECT_EQ(returns, 0);

    // A sheet answers Esc with its cancel button; Return chooses nothing.
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "", std::vector<std::string> { "拍照", "从相册中选取" });
    sheet->onClick = [&](int index) { pressed.push_back(index); };
    sheet->showInView(window);
    settle();
    // The sheet takes no answer from Return; the count stays at 2.
    pressKey(SDLK_RETURN);
    EXPECT_EQ(pressed.size(), 2u);
    // Esc chooses the sheet's cancel button, index 2 after its two other buttons.
    pressKey(SDLK_ESCAPE);
    EXPECT_EQ(pressed, (std::vector<int> { 1, 0, 2 }));

    // With no dialog, Return is the field's again.
    settle();
    ASSERT_TRUE(lower->becomeFirstResponder());
    // With no dialog shown, Return reaches the field and fires EditingDidEndOnExit.
    pressKey(SDLK_RETURN);
    EXPECT_EQ(returns, 1);
}

TEST_F(HostWindowOnDisplay, PageKeysScrollThePageOnShowButNotPastItsEnds)
{
    auto page = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 667));
    page->setContentSize({ 375, 3000 });
    window->addSubview(page);
    settle();

    struct Case {
        const char* name;
        SDL_Keycode key;
        double offset;
    };
    // Content 3000 in a 667-high view allows offsets 0..2333. End and Page Down stop at 2333, Home
    // and Up stop at 0, and one Down step moves 40.
    const Case cases[] = {
        { "End", SDLK_END, 3000 - 667 },
        { "Page Down at the end", SDLK_PAGEDOWN, 3000 - 667 },
        { "Home", SDLK_HOME, 0 },
        { "Up at the top", SDLK_UP, 0 },
        { "Down", SDLK_DOWN, 40 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        pressKey(c.key);
        EXPECT_EQ(page->contentOffset().y, c.offset);
    }
    pressKey(SDLK_PAGEDOWN);
    // From 40, one page moves more than 500, close to the view's 667 height.
    EXPECT_GT(page->contentOffset().y, 40 + 500) << "a page is nearly the view's height";
}

TEST_F(HostWindowOnDisplay, EndsWhenClosedOrQuitOrSignalled)
{
    settle();
    SDL_Event close {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(host.sdlWindow());
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // A close event for this window makes runOnce return false.
    EXPECT_FALSE(host.runOnce(0ms)) << "the window's close button";

    SDL_Event quit {};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(host.runOnce(0ms));

    // By default each of these signals ends the process. The test relies on the opened host
    // handling them, so runOnce returns false and endingSignal reports which signal came.
    for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        std::raise(signal);
        EXPECT_FALSE(host.runOnce(0ms));
        EXPECT_EQ(host.endingSignal(), signal);
    }
}

}
