/*
 * Tests a gesture recognizer that ends text editing when the page is tapped outside a text input.
 * The fixture lays out a text view and a text field at the top of a page as large as the window,
 * then a button and a row that counts its ended and cancelled touches, with free space below y
 * 310. The recognizer's action counts its runs and records whether anything was still first
 * responder when it ran, so tests can check that editing ended first. Text is measured at a fixed
 * half advance, and the keyboard is hidden before and after each test, since both are reached
 * through shared calls.
 */
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace {

// Counts the touches that end on it and those taken from it.
class TouchCountingView : public ui::View {
public:
    using View::View;
    void touchesEnded(const ui::Touch&) override { ++ended; }
    void touchesCancelled(const ui::Touch&) override { ++cancelled; }
    int ended { 0 };
    int cancelled { 0 };
};

// Counts begin and end callbacks, so a test can tell that a second tap on the view being edited
// did not end and restart its editing.
class EditingCountingDelegate : public ui::TextViewDelegate {
public:
    void textViewDidBeginEditing(ui::TextView&) override { ++began; }
    void textViewDidEndEditing(ui::TextView&) override { ++ended; }
    int began { 0 };
    int ended { 0 };
};

// A page view in a window with the rule on it: a text view and a text field at the top, a button, a view that
// follows its touches (a row, a photo slot) and free space below.
class EndEditingTap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Keyboard::hide();
        // A fixed measurer gives the same text layout on every machine; TearDown sets the shared
        // measurer back to none.
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>(0.5));
        window->makeKeyAndVisible();
        window->addSubview(page);
        textView->setDelegate(textViewDelegate);
        for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { textView, field, button, row })
            page->addSubview(view);
        button->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { ++buttonTaps; });
        tap = ui::EndEditingTapGestureRecognizer::addTo(*page);
        tap->onAction = [this](ui::GestureRecognizer&) {
            // Read at the moment the action runs, so it shows whether editing had already ended by
            // then.
            editingWhenTheActionRan = window->firstResponder() != nullptr;
            ++actions;
        };
    }
    void TearDown() override
    {
        ui::TextMeasurer::setShared(nullptr);
        ui::Keyboard::hide();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    testsupport::UiHarness harness { window };
    std::shared_ptr<ui::View> page { ui::make<ui::View>(window->bounds()) };
    std::shared_ptr<ui::TextView> textView { ui::make<ui::TextView>(ui::Rect(10, 10, 300, 120)) };
    std::shared_ptr<EditingCountingDelegate> textViewDelegate { std::make_shared<EditingCountingDelegate>() };
    std::shared_ptr<ui::TextField> field { ui::make<ui::TextField>(ui::Rect(10, 140, 300, 40)) };
    std::shared_ptr<ui::Button> button { ui::Button::make(ui::Rect(10, 200, 100, 40)) };
    std::shared_ptr<TouchCountingView> row { ui::make<TouchCountingView>(ui::Rect(10, 260, 300, 50)) };
    std::shared_ptr<ui::EndEditingTapGestureRecognizer> tap;
    int buttonTaps { 0 };
    int actions { 0 };
    // Starts true, so only a run of the action with no first responder makes it false.
    bool editingWhenTheActionRan { true };
};

}

TEST_F(EndEditingTap, ATapOnATextInputIsTheInputsAndTypingGoesThere)
{
    struct Case {
        const char* name;
        std::shared_ptr<ui::View> editingBefore;
        std::shared_ptr<ui::View> tapped;
    };
    // Covers a tap on each input, both with nothing being edited and with the other input being
    // edited; the tapped input must take over without the page's action running.
    const Case cases[] = {
        { "the text view, nothing being edited", nullptr, textView },
        { "the text view, the field being edited", field, textView },
        { "the text field, the text view being edited", textView, field },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends any editing left from the previous case, so each case starts from its own
        // editingBefore.
        window->endEditing(true);
        if (c.editingBefore) {
            ASSERT_TRUE(c.editingBefore->becomeFirstResponder());
        }
        ASSERT_TRUE(harness.tap(c.tapped));
        EXPECT_EQ(window->firstResponder(), c.tapped);
        EXPECT_TRUE(ui::Keyboard::isVisible());
        EXPECT_EQ(actions, 0) << "the page's action is not run";
        ASSERT_TRUE(harness.type("写"));
        EXPECT_EQ(harness.textOf(*c.tapped), "写");
        // Both texts are cleared, so the next case's typed character is checked against an empty
        // input.
        textView->setText("");
        field->setText("");
    }
}

TEST_F(EndEditingTap, ATapOnTheTextViewBeingEditedKeepsItsEditing)
{
    ASSERT_TRUE(harness.tap(textView));
    ASSERT_TRUE(harness.type("一"));
    // The point lies inside the text view's 300 by 120 frame, so the second tap lands on the input
    // already being edited.
    ASSERT_TRUE(harness.tapAt(textView, { 150, 100 }));
    EXPECT_TRUE(textView->isFirstResponder());
    EXPECT_EQ(textViewDelegate->began, 1);
    EXPECT_EQ(textViewDelegate->ended, 0) << "no end of editing between the two taps";
    ASSERT_TRUE(harness.type("二"));
    EXPECT_EQ(textView->text(), "一二");
}

TEST_F(EndEditingTap, ATapElsewhereEndsEditingAndTheTappedViewStillGetsItsTouch)
{
    ASSERT_TRUE(harness.tap(textView));
    // The row must see the touch end rather than be cancelled, so the recognizer does not take the
    // tap away from the view under it.
    ASSERT_TRUE(harness.tap(row));
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(textViewDelegate->ended, 1);
    EXPECT_EQ(row->ended, 1) << "the row gets the touch as well";
    EXPECT_EQ(row->cancelled, 0);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(editingWhenTheActionRan) << "the page's action runs once editing ended";

    ASSERT_TRUE(harness.tap(field));
    // The page spans the window and the row ends at y 310, so y 500 is free space with no subview
    // under it.
    ASSERT_TRUE(harness.tapAt(page, { 200, 500 }));
    EXPECT_EQ(window->firstResponder(), nullptr) << "a tap on free space";
    EXPECT_EQ(actions, 2);

    ASSERT_TRUE(harness.tapAt(page, { 200, 500 }));
    EXPECT_EQ(actions, 3) << "with nothing being edited the tap still runs the page's action";
}

TEST_F(EndEditingTap, AButtonKeepsItsTap)
{
    ASSERT_TRUE(harness.tap(textView));
    ASSERT_TRUE(harness.tap(button));
    EXPECT_EQ(buttonTaps, 1);
    // A control keeps its own tap: the page's action does not run.
    EXPECT_EQ(actions, 0);
}

TEST_F(EndEditingTap, AReadOnlyTextViewIsNoInput)
{
    auto readOnly = ui::make<ui::TextView>(ui::Rect(10, 330, 300, 60));
    // Not editable, it cannot take editing, so a tap on it counts as a tap elsewhere: it ends the
    // text view's editing and runs the action.
    readOnly->setEditable(false);
    page->addSubview(readOnly);
    ASSERT_TRUE(harness.tap(textView));
    ASSERT_TRUE(harness.tap(readOnly));
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(actions, 1);
}
