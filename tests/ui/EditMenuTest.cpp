/*
 * Tests the shared edit menu against a view that can become first responder and offers only the
 * copy action. The fixture puts that view in a key window at y 100 and clears the general
 * pasteboard. It records each will-show and will-hide notification of the shared menu controller
 * as "show" or "hide" in posted, so tests can check both the menu's state and the order of its
 * notifications. TearDown hides the menu, removes the observers and clears the pasteboard again,
 * since the controller and the pasteboard are shared across tests.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A view that takes the copy action when allowed to.
class Copyable : public ui::View, public ui::EditActionResponder {
public:
    // Lets a case turn copying off, so canPerformAction refuses every action and the menu has
    // nothing to show.
    bool allowsCopy { true };
    // Counts copy calls, so a test can tell that a menu tap ran it once and that a hidden menu ran
    // nothing.
    int copies { 0 };
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(ui::EditAction action) const override { return allowsCopy && action == ui::EditAction::Copy; }
    void copy() override
    {
        ++copies;
        ui::Pasteboard::general().setString("copied");
    }
};

class EditMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window->makeKeyAndVisible();
        target->setFrame(ui::Rect(10, 100, 200, 40));
        window->addSubview(target);
        ui::Pasteboard::general().clear();
        auto& center = foundation::NotificationCenter::defaultCenter();
        // Each observer is kept by its token so TearDown can remove it; otherwise a later test's
        // notifications would reach a closure holding this finished fixture.
        for (auto* name : { &ui::MenuController::WillShowMenuNotification, &ui::MenuController::WillHideMenuNotification })
            tokens.push_back(center.addObserver(*name, [this](const foundation::Notification& note) {
                posted.push_back(note.name == ui::MenuController::WillShowMenuNotification ? "show" : "hide");
                // Each notification must come from the shared controller, the one the tests drive.
                EXPECT_EQ(note.object, &ui::MenuController::shared());
            }));
    }

    void TearDown() override
    {
        // Hidden without animation, so the menu is gone before the next test starts.
        menu.setMenuVisible(false, false);
        for (auto token : tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        ui::Pasteboard::general().clear();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 568)) };
    std::shared_ptr<Copyable> target { std::make_shared<Copyable>() };
    ui::MenuController& menu { ui::MenuController::shared() };
    std::vector<uint64_t> tokens;
    std::vector<std::string> posted;
    testsupport::UiHarness harness;
};

TEST_F(EditMenuTest, ThePasteboardKeepsTheLastText)
{
    auto& board = ui::Pasteboard::general();
    // A fresh pasteboard holds no string at all, which differs from holding an empty one.
    EXPECT_FALSE(board.string());
    board.setString("一");
    board.setString("");
    EXPECT_EQ(board.string(), "") << "an empty copy is still a copy";
    board.clear();
    EXPECT_FALSE(board.string());
}

TEST_F(EditMenuTest, ShowsOnlyForAFirstResponderThatAllowsAnAction)
{
    struct Case {
        const char* name;
        bool firstResponder, allows;
        bool shows;
    };
    // Only the last case is first responder and allows copy, so only it shows the menu, posts a
    // single "show" and has the copy item findable by its title.
    for (auto& c : std::vector<Case> {
             { "not first responder", false, true, false },
             { "copy not allowed", true, false, false },
             { "allowed", true, true, true },
         }) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each expectation sees only that case's notifications.
        posted.clear();
        target->allowsCopy = c.allows;
        if (c.firstResponder)
            target->becomeFirstResponder();
        else
            target->resignFirstResponder();
        menu.setTargetRect(target->bounds(), target);
        menu.setMenuVisible(true, true);
        EXPECT_EQ(menu.isMenuVisible(), c.shows);
        EXPECT_EQ(posted, c.shows ? std::vector<std::string> { "show" } : std::vector<std::string> {});
        EXPECT_EQ(harness.findByText("拷贝") != nullptr, c.shows);
        // Hidden without animation so the next case starts from a closed menu; the hide
        // notification this posts is dropped by the next clear.
        menu.setMenuVisible(false, false);
    }
}

TEST_F(EditMenuTest, ChoosingCopyRunsItOnTheFirstResponderAndHides)
{
    target->becomeFirstResponder();
    menu.setTargetRect(target->bounds(), target);
    menu.setMenuVisible(true, true);
    auto bar = menu.menuView();
    ASSERT_TRUE(bar);
    // The target's frame starts at y 100 in the window, so the bar's bottom edge sits on the
    // target's top edge.
    EXPECT_EQ(bar->frame().maxY(), 100) << "just above the target";
    ASSERT_TRUE(harness.tapText("拷贝"));
    EXPECT_EQ(target->copies, 1);
    EXPECT_EQ(ui::Pasteboard::general().string(), "copied");
    EXPECT_FALSE(menu.isMenuVisible());
    EXPECT_FALSE(bar->superview());
    // The tap ran copy and then hid the menu, so hide is posted after show.
    EXPECT_EQ(posted, (std::vector<std::string> { "show", "hide" }));
    EXPECT_FALSE(menu.perform(ui::EditAction::Copy)) << "a hidden menu runs nothing";
    EXPECT_EQ(target->copies, 1);

    // A target at the top edge gets the menu below it, inside the window.
    target->setFrame(ui::Rect(-50, 0, 60, 20));
    // The target now spans x -50 to 10 and y 0 to 20, leaving no room above it. The bar goes under
    // its bottom edge at y 20, and its x is pulled in from -50 to the window's left edge at 0.
    menu.setTargetRect(target->bounds(), target);
    menu.setMenuVisible(true, false);
    ASSERT_TRUE(menu.menuView());
    EXPECT_EQ(menu.menuView()->frame().y(), 20);
    EXPECT_EQ(menu.menuView()->frame().x(), 0);
}

}
