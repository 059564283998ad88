// The base screen's keyboard accessory bar ("hide keyboard"): where it rests and when it goes.
#include "app/BaseViewController.h"
#include "app/Screens.h"
#include "platform/kits/Statistics.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// A screen with one text field for the base screen's keyboard handling to act on; the field is
// made in viewDidLoad, so it exists only after pushing and laying out the stack has loaded the
// view.
class FormScreen : public BaseViewController {
public:
    std::string className() const override { return "FormScreen"; }
    void viewDidLoad() override
    {
        BaseViewController::viewDidLoad();
        field = ui::make<ui::TextField>(ui::Rect(20, 20, 300, 40));
        view()->addSubview(field);
    }

    std::shared_ptr<ui::TextField> field;
};

class KeyboardAccessoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Statistics and the screen registry are reset so that nothing recorded or registered by
        // an earlier test carries over.
        kits::Statistics::shared().reset();
        Screens::shared() = {};
    }
    void TearDown() override
    {
        // Editing is ended and the keyboard hidden after each test, because ui::Keyboard is
        // reached through static calls and so its state outlives the fixture's window.
        if (window)
            window->endEditing(true);
        ui::Keyboard::hide();
        Screens::shared() = {};
    }

    // A navigation stack of a plain root and a form screen pushed on it.
    std::shared_ptr<FormScreen> showForm(ui::Size windowSize, bool barHidden = false)
    {
        // The window is sized per case, since the bar's expected place is measured up from the
        // window's bottom edge.
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, windowSize.width, windowSize.height));
        window->makeKeyAndVisible();
        // The root is another form, so the form under test sits second on the stack, under a
        // navigation bar that is shown or hidden.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<FormScreen>());
        window->setRootViewController(navigation);
        auto form = std::make_shared<FormScreen>();
        navigation->pushViewController(form, false);
        navigation->setNavigationBarHidden(barHidden, false);
        window->layoutIfNeeded();
        return form;
    }

    static ui::Rect barInWindow(FormScreen& screen)
    {
        auto bar = screen.keyboardAccessoryView();
        // Converting to a null view gives the bar's rectangle in window coordinates, the same
        // space as the window sizes in the cases.
        return bar->convertRectToView(bar->bounds(), nullptr);
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
    testsupport::UiHarness harness;
};

TEST_F(KeyboardAccessoryTest, TheBarRestsOnTheKeyboardsTopEdge)
{
    struct Case {
        ui::Size window;
        double keyboard;
        bool barHidden;
    };
    const Case cases[] = {
        { { 375, 667 }, 216, false },
        { { 320, 568 }, 216, false },
        { { 375, 667 }, 258, false },
        { { 375, 667 }, 216, true },
        { { 414, 736 }, 271, false },
    };
    // Each case builds a fresh window and stack through showForm, replacing the ones from the case
    // before.
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height << " keyboard " << c.keyboard
                                        << (c.barHidden ? " no bar" : ""));
        ui::Keyboard::setHeight(c.keyboard);
        auto form = showForm(c.window, c.barHidden);
        ASSERT_TRUE(form->field->becomeFirstResponder());
        ASSERT_TRUE(ui::Keyboard::isVisible());

        auto bar = form->keyboardAccessoryView();
        EXPECT_TRUE(testsupport::UiHarness::isVisible(*bar));
        // In the first case the 44-point bar sits at y = 667 - 216 - 44 = 407 and spans the full
        // 375 width; a hidden navigation bar must not move it.
        EXPECT_EQ(barInWindow(*form), ui::Rect(0, c.window.height - c.keyboard - 44, c.window.width, 44));
        // The kept height includes the bar as well as the keyboard: 216 + 44 = 260 in the first
        // case.
        EXPECT_EQ(form->keyboardHeight(), c.keyboard + 44) << "what the screen keeps clear above the keyboard";

        window->endEditing(true);
        EXPECT_TRUE(bar->isHidden()) << "editing ended";
        EXPECT_FALSE(form->keyboardIsVisible());
    }
}

TEST_F(KeyboardAccessoryTest, TheBarIsGoneWhenTheScreenComesBackWithoutTheKeyboard)
{
    auto form = showForm({ 375, 667 });
    ASSERT_TRUE(form->field->becomeFirstResponder());
    ASSERT_FALSE(form->keyboardAccessoryView()->isHidden());

    // Another page goes over the form while its field is in focus; the field's editing ends out of sight.
    auto next = std::make_shared<FormScreen>();
    navigation->pushViewController(next, false);
    window->layoutIfNeeded();
    // The field resigns while its screen is covered, so the keyboard goes away while the form is
    // not the top screen.
    form->field->resignFirstResponder();
    window->endEditing(true);
    ASSERT_FALSE(ui::Keyboard::isVisible());

    // Popping back brings the form on screen with no keyboard, so the bar must be hidden and the
    // kept height back to zero.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_TRUE(form->keyboardAccessoryView()->isHidden()) << "no keyboard, no bar";
    EXPECT_FALSE(form->keyboardIsVisible());
    EXPECT_EQ(form->keyboardHeight(), 0);

    // And the bar still comes with the keyboard afterwards.
    ASSERT_TRUE(form->field->becomeFirstResponder());
    // After that trip, focusing the field again must still bring the bar back.
    EXPECT_TRUE(testsupport::UiHarness::isVisible(*form->keyboardAccessoryView()));
}

}
