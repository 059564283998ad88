/*
 * Drives text fields, text views, a search bar and a switch through a test harness, and checks
 * what each control reports. The harness sends taps, typed text, deletions and keys into one
 * window. Recording delegates and a drawing context capture what the controls ask and draw. The
 * fixture watches the default notification center, so each test can compare the keyboard notices
 * and the text-change notices with what a case expects. The keyboard is hidden before and after
 * each test, so no test begins with it already shown.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using ui::KeyboardType;
using ui::TextField;

// Sentinel for a location or length the delegate was never asked about; the maximum size_t cannot
// be a real offset.
constexpr size_t never = std::numeric_limits<size_t>::max();

// Records every call; refuses a replacement text, beginning, ending or returning when told to.
class RecordingFieldDelegate : public ui::TextFieldDelegate {
public:
    // Names of the begin, end and return callbacks in the order they arrived; change requests are
    // counted in accepted instead.
    std::vector<std::string> calls;
    // When empty, the comparison on the line that checks a replacement never matches, so every
    // change is allowed; when set, only that exact replacement is refused.
    std::optional<std::string> refusedReplacement;
    bool allowBegin { true };
    bool allowEnd { true };
    bool allowReturn { true };
    // Location and length of the most recent change request, refused or not; they keep the
    // sentinel until the first request arrives.
    size_t lastLocation { never };
    size_t lastLength { never };
    // Count of allowed changes, which the tests match against EditingChanged events and
    // TextDidChange notices.
    int accepted { 0 };

    bool textFieldShouldBeginEditing(TextField&) override { return record("shouldBegin", allowBegin); }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { return record("shouldEnd", allowEnd); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldReturn(TextField&) override { return record("shouldReturn", allowReturn); }
    bool shouldChangeCharactersInRange(
        TextField&, size_t location, size_t length, const std::string& replacement) override
    {
        lastLocation = location;
        lastLength = length;
        bool allow = replacement != refusedReplacement;
        // The bool adds 1 when allowed and 0 when refused.
        accepted += allow;
        return allow;
    }

private:
    // Logs the callback name, then returns the answer the test set for it.
    bool record(const std::string& call, bool answer)
    {
        calls.push_back(call);
        return answer;
    }
};

class TextInput : public ::testing::Test {
protected:
    // Hides the keyboard first, so the first tap in every test produces a full pair of show
    // notices.
    void SetUp() override
    {
        ui::Keyboard::hide();
        window->makeKeyAndVisible();
        // Each keyboard notice is logged as its name plus the height from userInfo, cut to an int:
        // a 258-point keyboard gives "KeyboardWillShowNotification 258".
        for (auto& name : { ui::Keyboard::WillShowNotification, ui::Keyboard::DidShowNotification,
                 ui::Keyboard::WillHideNotification, ui::Keyboard::DidHideNotification }) {
            m_tokens.push_back(center().addObserver(name, [this](const foundation::Notification& note) {
                keyboardNotes.push_back(
                    note.name + " " + std::to_string(int(foundation::valueAsDouble(note.userInfo.at("height")))));
            }));
        }
        // Every TextDidChange notice logs the object it names, so tests can check that only the
        // edited field sent it and how often.
        m_tokens.push_back(center().addObserver(TextField::TextDidChangeNotification,
            [this](const foundation::Notification& note) { changedObjects.push_back(note.object); }));
    }
    // The observers capture this, so they are removed before the fixture is destroyed; the
    // keyboard is then hidden again for the next test.
    void TearDown() override
    {
        for (auto token : m_tokens)
            center().removeObserver(token);
        ui::Keyboard::hide();
    }

    static foundation::NotificationCenter& center() { return foundation::NotificationCenter::defaultCenter(); }

    // Puts a 200 by 30 field at x 20 and the given y in the window; the delegate may be null,
    // which leaves the field without one.
    std::shared_ptr<TextField> addField(double y, std::shared_ptr<RecordingFieldDelegate> delegate = nullptr)
    {
        auto field = ui::make<TextField>(ui::Rect(20, y, 200, 30));
        field->setDelegate(delegate);
        window->addSubview(field);
        return field;
    }

    // Declared before window and ui, so it is built first and destroyed last.
    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    testsupport::UiHarness ui { window };
    std::vector<std::string> keyboardNotes;
    std::vector<const void*> changedObjects;

private:
    std::vector<foundation::NotificationCenter::Token> m_tokens;
};

// Each case types into a fresh field, deletes some characters, then checks the text and the last
// change the delegate was asked about, in UTF-16 units.
TEST_F(TextInput, TypingAndDeletingGoThroughTheDelegate)
{
    struct Case {
        const char* name;
        KeyboardType keyboard;
        std::string typed;
        int deletes;
        std::optional<std::string> refused;
        std::string expected;
        size_t lastLocation; // UTF-16 units of the last change asked for
        size_t lastLength;
    } cases[] = {
        { "plain typing", KeyboardType::Default, "abc", 0, {}, "abc", 2, 0 },
        { "a refused change keeps the text", KeyboardType::Default, "axb", 0, "x", "ab", 1, 0 },
        { "a refused deletion keeps the text", KeyboardType::Default, "ab", 1, "", "ab", 1, 1 },
        { "number pad drops letters", KeyboardType::NumberPad, "1a2-3", 0, {}, "123", 2, 0 },
        { "number pad types no letters at all", KeyboardType::NumberPad, "abc", 0, {}, "", never, never },
        { "phone pad keeps its own keys", KeyboardType::PhonePad, "+86 138", 0, {}, "+86138", 5, 0 },
        { "chinese, deleting one character", KeyboardType::Default, "你好", 1, {}, "你", 1, 1 },
        { "emoji beyond the BMP is two units", KeyboardType::Default, "a😀", 1, {}, "a", 1, 2 },
        { "skin tone stays with its emoji", KeyboardType::Default, "a👍🏽", 1, {}, "a", 1, 4 },
        { "a ZWJ family is one character", KeyboardType::Default, "x👨‍👩‍👧", 1, {}, "x", 1, 8 },
        { "flags go in pairs", KeyboardType::Default, "🇨🇳🇯🇵", 1, {}, "🇨🇳", 4, 4 },
        { "a combining accent goes with its letter", KeyboardType::Default, "ae\u0301", 1, {}, "a", 1, 2 },
        { "deleting past the start stops", KeyboardType::Default, "你", 3, {}, "", 0, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingFieldDelegate>();
        delegate->refusedReplacement = c.refused;
        auto field = addField(100, delegate);
        field->setKeyboardType(c.keyboard);
        int changedEvents = 0;
        // Counts EditingChanged events; they must equal the delegate's accepted count, so a
        // refused change fires none.
        field->addAction(ui::ControlEvent::EditingChanged, [&](ui::Control&) { ++changedEvents; });
        changedObjects.clear();
        // ASSERT, not EXPECT, so a case whose field failed to take focus is not typed into.
        ASSERT_TRUE(ui.tap(field));
        ASSERT_TRUE(field->isFirstResponder());

        ui.type(c.typed);
        ui.deleteBackward(c.deletes);

        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(delegate->lastLocation, c.lastLocation);
        EXPECT_EQ(delegate->lastLength, c.lastLength);
        EXPECT_EQ(changedEvents, delegate->accepted);
        // Expects exactly accepted copies of this field's pointer, one notice per allowed change.
        EXPECT_EQ(changedObjects, std::vector<const void*>(delegate->accepted, field.get()));
        // Removed so the next case's field, at the same y, is the one the tap reaches.
        field->removeFromSuperview();
    }
}

// Keys pressed in an input in focus, then a text typed or one deletion, and the change the delegate is asked.
struct CaretCase {
    const char* name;
    std::string text;
    std::vector<ui::Key> keys;
    // An empty string cannot itself be typed, so it stands for the deletion case.
    std::string typed; // typed after the keys; empty: one deletion instead
    std::string expected;
    size_t location; // UTF-16 units of the change asked for
    size_t length;
};

// Each case sets text, taps so editing starts with the caret at the end, presses the keys, then
// edits once where the caret lies.
TEST_F(TextInput, TheCaretMovesByCharactersAndEditsWhereItIs)
{
    using ui::Key;
    const CaretCase cases[] = {
        { "typing in the middle", "翠湖花园", { Key::Left, Key::Left }, "大", "翠湖大花园", 2, 0 },
        { "deleting in the middle", "翠湖花园", { Key::Left }, "", "翠湖园", 2, 1 },
        { "an accent moves with its letter", "ae\u0301b", { Key::Left, Key::Left }, "x", "axe\u0301b", 1, 0 },
        { "a flag is one step", "🇨🇳🇯🇵", { Key::Left }, "", "🇯🇵", 0, 4 },
        { "Home, then Right", "abc", { Key::Home, Key::Right }, "x", "axbc", 1, 0 },
        { "Right stops at the end", "ab", { Key::Right, Key::Right }, "c", "abc", 2, 0 },
        { "Left stops at the start", "ab", { Key::Left, Key::Left, Key::Left }, "c", "cab", 0, 0 },
        { "End after Home", "ab", { Key::Up, Key::End }, "c", "abc", 2, 0 },
        { "deleting at the start asks nothing", "ab", { Key::Home }, "", "ab", never, never },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingFieldDelegate>();
        auto field = addField(100, delegate);
        field->setText(c.text);
        ASSERT_TRUE(ui.tap(field));
        for (auto key : c.keys)
            EXPECT_TRUE(window->sendKeyDown(key, {}));
        if (c.typed.empty())
            ui.deleteBackward();
        else
            ui.type(c.typed);
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(delegate->lastLocation, c.location);
        EXPECT_EQ(delegate->lastLength, c.length);
        field->removeFromSuperview();
    }

    // Out of editing the arrows are the page's, and editing starts at the end.
    auto field = addField(100);
    field->setText("ab");
    // keyDown returns false for a field that is not editing, so the key is left to the page.
    EXPECT_FALSE(field->keyDown(Key::Left));
    ASSERT_TRUE(ui.tap(field));
    EXPECT_EQ(field->caretOffset(), 2u);
}

TEST_F(TextInput, ALineWiderThanTheFieldScrollsToKeepTheCaretInView)
{
    auto field = addField(100);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    ASSERT_TRUE(ui.tap(field));
    // True only while a non-empty caret lies wholly inside the horizontal span of textRect.
    auto inView = [&] {
        auto caret = field->caretRect();
        auto room = field->textRect();
        return !caret.isEmpty() && caret.minX() >= room.minX() && caret.maxX() <= room.maxX();
    };
    std::string line;
    // Sixty numbered repeats make a line far wider than the 200-point field.
    for (int i = 0; i < 60; ++i)
        line += "幸福路" + std::to_string(i);
    // Inserted through the first responder in one call, as a paste would be.
    window->firstResponder()->insertText(line);
    EXPECT_TRUE(inView()) << "after the paste";
    auto atEnd = field->caretRect();
    // After a paste the caret is at the end, drawn right of the text area's middle, so the text
    // scrolled left.
    EXPECT_GT(atEnd.minX(), field->textRect().midX()) << "the end shows at the right";

    window->sendKeyDown(ui::Key::Home, {});
    EXPECT_TRUE(inView()) << "at the start";
    // At the start the caret sits at the left edge of the text area, allowing one point.
    EXPECT_LE(field->caretRect().minX(), field->textRect().minX() + 1);
    for (int i = 0; i < 40; ++i) {
        window->sendKeyDown(ui::Key::Right, {});
        ASSERT_TRUE(inView()) << "moved right " << i + 1;
    }
    window->sendKeyDown(ui::Key::End, {});
    EXPECT_TRUE(inView()) << "at the end";
    // End returns the scroll to exactly where the paste left it.
    EXPECT_EQ(field->caretRect(), atEnd);
    for (int i = 0; i < 20; ++i) {
        window->sendKeyDown(ui::Key::Left, {});
        ASSERT_TRUE(inView()) << "moved left " << i + 1;
    }
    // Secure entry draws one dot per character, so the line width changes; the caret must still be
    // in view.
    field->setSecureTextEntry(true);
    window->sendKeyDown(ui::Key::End, {});
    EXPECT_TRUE(inView()) << "as dots";

    // Once it fits again it shows from the start, as it does out of editing.
    field->setSecureTextEntry(false);
    field->setText("幸福路");
    // The short text fits, so the caret lands in the left half, not pinned to the right.
    EXPECT_LE(field->caretRect().minX(), field->textRect().minX() + field->textRect().width() / 2);
    field->setText(line);
    field->resignFirstResponder();
    // Out of editing the field draws no caret.
    EXPECT_TRUE(field->caretRect().isEmpty());
}

// Text set from code fires no EditingChanged event and posts no TextDidChange notice.
TEST_F(TextInput, SetTextTellsNobody)
{
    auto field = addField(100);
    int events = 0;
    field->addAction(ui::ControlEvent::EditingChanged, [&](ui::Control&) { ++events; });
    field->setText("13800138000");
    EXPECT_EQ(field->text(), "13800138000");
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(changedObjects.empty());
}

TEST_F(TextInput, KeyboardFollowsTheFirstResponderWithItsHeight)
{
    // The keyboard height comes from this setting; every logged notice below then ends in 258.
    foundation::Settings::shared().set("keyboard_height", "258");
    auto firstDelegate = std::make_shared<RecordingFieldDelegate>();
    auto first = addField(100, firstDelegate);
    auto second = addField(150);
    std::vector<std::string> show = { "KeyboardWillShowNotification 258", "KeyboardDidShowNotification 258" };
    std::vector<std::string> hide = { "KeyboardWillHideNotification 258", "KeyboardDidHideNotification 258" };

    ASSERT_TRUE(ui.tap(first));
    EXPECT_EQ(keyboardNotes, show);
    EXPECT_TRUE(ui::Keyboard::isVisible());
    EXPECT_EQ(firstDelegate->calls, (std::vector<std::string> { "shouldBegin", "didBegin" }));

    // Moving to another input keeps the keyboard up; the first one ends editing.
    ASSERT_TRUE(ui.tap(second));
    EXPECT_TRUE(second->isFirstResponder());
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(keyboardNotes, show);
    EXPECT_EQ(firstDelegate->calls, (std::vector<std::string> { "shouldBegin", "didBegin", "shouldEnd", "didEnd" }));

    // Resigning the last responder hides the keyboard with a will and did pair, so four notices
    // are logged in all.
    EXPECT_TRUE(second->resignFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    auto both = show;
    both.insert(both.end(), hide.begin(), hide.end());
    EXPECT_EQ(keyboardNotes, both);

    // Showing a shown keyboard or hiding a hidden one says nothing.
    ui::Keyboard::hide();
    ui::Keyboard::show();
    ui::Keyboard::show();
    EXPECT_EQ(keyboardNotes.size(), 6u);
    EXPECT_DOUBLE_EQ(ui::Keyboard::height(), 258);
}

// Presenting a view controller takes the keyboard down and ends editing in the screen beneath it.
TEST_F(TextInput, AScreenPresentedOverTheInputInFocusTakesTheKeyboardDown)
{
    auto root = std::make_shared<ui::ViewController>();
    window->setRootViewController(root);
    auto delegate = std::make_shared<RecordingFieldDelegate>();
    auto field = ui::make<TextField>(ui::Rect(20, 100, 200, 30));
    field->setDelegate(delegate);
    root->view()->addSubview(field);
    ASSERT_TRUE(ui.tap(field));
    ASSERT_TRUE(ui::Keyboard::isVisible());

    // The presented screen's own field takes the keyboard; a screen over it covers that in turn.
    auto picker = std::make_shared<ui::ViewController>();
    auto search = ui::make<TextField>(ui::Rect(20, 100, 200, 30));
    picker->view()->addSubview(search);
    // false is passed as the second argument to presentViewController and dismissViewController
    // throughout this test.
    root->presentViewController(picker, false);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(ui::Keyboard::isVisible());
    // Presenting ends the field's editing through its delegate, ending with didEnd.
    EXPECT_EQ(delegate->calls.back(), "didEnd");
    ASSERT_TRUE(ui.tap(search));
    ASSERT_TRUE(ui::Keyboard::isVisible());
    auto over = std::make_shared<ui::ViewController>();
    picker->presentViewController(over, false);
    EXPECT_FALSE(ui::Keyboard::isVisible()) << "covered in its turn";

    // One that will not end editing is covered all the same.
    over->dismissViewController(false);
    picker->dismissViewController(false);
    ASSERT_TRUE(ui.tap(field));
    // With allowEnd false, the presentation still removes the field as first responder and hides
    // the keyboard.
    delegate->allowEnd = false;
    root->presentViewController(std::make_shared<ui::ViewController>(), false);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

// Where an input's foot lies in the window.
double footInWindow(const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr).maxY(); }

TEST_F(TextInput, TheInputInFocusIsScrolledAboveTheKeyboardAndTheRoomGoesWithIt)
{
    // A form of 667 points on a 667-point window: a scroll view from 64 to 617 (bars above and below).
    // The keyboard of 216 points (and a 44-point bar on it where a screen shows one) begins at 451 or 407.
    struct Case {
        const char* name;
        double contentHeight;
        double fieldY; // in the content
        double accessory;
        double offsetBefore, offsetShown, offsetAfter; // the keyboard's coming and going
    } cases[] = {
        { "low in long content", 1200, 500, 0, 0, 151, 151 },
        { "at the foot of content that just fits", 553, 510, 0, 0, 161, 0 },
        { "under the bar on the keyboard", 553, 340, 44, 0, 35, 0 },
        { "already above the keyboard", 553, 100, 44, 0, 0, 0 },
        { "already in view far down", 1200, 900, 0, 600, 600, 600 },
        { "scrolled past, above the top", 1200, 100, 0, 400, 100, 100 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scroll = ui::make<ui::ScrollView>(ui::Rect(0, 64, 375, 553));
        scroll->setContentSize({ 375, c.contentHeight });
        auto field = ui::make<TextField>(ui::Rect(20, c.fieldY, 200, 30));
        scroll->addSubview(field);
        window->addSubview(scroll);
        scroll->setContentOffset({ 0, c.offsetBefore });
        // A screen puts its bar on the keyboard as it comes.
        auto bar = center().addObserver(ui::Keyboard::DidShowNotification,
            [&c](const foundation::Notification&) { ui::Keyboard::setAccessoryHeight(c.accessory); });
        // With a positive offset the field is out of sight, so it takes focus directly instead of
        // by a tap.
        if (c.offsetBefore > 0)
            ASSERT_TRUE(field->becomeFirstResponder()) << "out of sight, so not to be tapped";
        else
            ASSERT_TRUE(ui.tap(field));
        // Removed per case, since the observer captures this case's data by reference.
        center().removeObserver(bar);

        EXPECT_LE(footInWindow(*field), 667 - 216 - c.accessory) << "the field ends above the keyboard";
        EXPECT_GE(field->convertRectToView(field->bounds(), nullptr).minY(), 64) << "below the scroll view's top";
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.offsetShown);

        field->resignFirstResponder();
        // Content that fits, 553 in 553, can only return to offset 0 once the bottom inset is
        // gone, as the "after" column shows. Long content keeps its scroll.
        EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);
        EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.offsetAfter) << "the room made for the keyboard goes with it";
        scroll->removeFromSuperview();
    }
}

TEST_F(TextInput, MovingToAnotherInputOrAnInnerScrollViewKeepsEachAboveTheKeyboard)
{
    // 451: the top of a 216-point keyboard on a 667-point window.
    const double keyboardTop = 667 - 216;
    auto outer = ui::make<ui::ScrollView>(ui::Rect(0, 0, 375, 667));
    outer->setContentSize({ 375, 667 });
    auto upper = ui::make<TextField>(ui::Rect(20, 200, 200, 30));
    // A list low in the form, wholly under the keyboard, its last row's field at its foot.
    auto inner = ui::make<ui::ScrollView>(ui::Rect(0, 480, 375, 180));
    inner->setContentSize({ 375, 600 });
    auto lower = ui::make<TextField>(ui::Rect(20, 560, 200, 30));
    inner->addSubview(lower);
    outer->addSubview(upper);
    outer->addSubview(inner);
    window->addSubview(outer);

    ASSERT_TRUE(ui.tap(upper));
    EXPECT_DOUBLE_EQ(outer->contentOffset().y, 0);
    // The keyboard stays up from one input to the next; the next is brought up all the same.
    ASSERT_TRUE(upper->becomeFirstResponder());
    ASSERT_TRUE(lower->becomeFirstResponder());
    EXPECT_TRUE(ui::Keyboard::isVisible());
    EXPECT_LE(footInWindow(*lower), keyboardTop);
    EXPECT_GE(lower->convertRectToView(lower->bounds(), nullptr).minY(), 0);
    // The inner list's maximum offset is 600 − 180 = 420. At 418 the field's foot, 590 − 418 =
    // 172, sits 8 points above the list's foot.
    EXPECT_DOUBLE_EQ(inner->contentOffset().y, 600 - 180 - 2) << "the list shows it at its foot";
    // The outer content is exactly the window's height, so it cannot scroll without an inset; the
    // inset gives it room to lift the list.
    EXPECT_GT(outer->contentInset().bottom, 0) << "the form itself fits its window: the room is made below it";

    ASSERT_TRUE(upper->becomeFirstResponder());
    EXPECT_LE(footInWindow(*upper), keyboardTop);
    EXPECT_GE(upper->convertRectToView(upper->bounds(), nullptr).minY(), 0) << "back up to the upper field";

    // true forces the end of editing; the inset and offset the keyboard added are both taken back.
    window->endEditing(true);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_DOUBLE_EQ(outer->contentInset().bottom, 0);
    EXPECT_DOUBLE_EQ(outer->contentOffset().y, 0);
}

// A fixture without the window or observers, only the TestHome.
class KeyboardDefaults : public ::testing::Test {
protected:
    testsupport::TestHome home;
};

TEST_F(KeyboardDefaults, HeightIsTheSettingOr216)
{
    struct Case {
        const char* setting;
        double height;
    } cases[] = { { nullptr, 216 }, { "300", 300 }, { "bogus", 216 }, { "-5", 216 } };
    for (auto& c : cases) {
        // Cleared per case so a setting from the last case cannot leak into the next.
        foundation::Settings::shared().clear();
        if (c.setting)
            foundation::Settings::shared().set("keyboard_height", c.setting);
        EXPECT_DOUBLE_EQ(ui::Keyboard::height(), c.height) << (c.setting ? c.setting : "(none)");
    }
}

TEST_F(TextInput, RefusalsKeepTheFirstResponder)
{
    auto refusesBegin = std::make_shared<RecordingFieldDelegate>();
    refusesBegin->allowBegin = false;
    // A refused begin still counts as a handled tap, but the field does not take focus and no
    // keyboard notice is logged.
    auto locked = addField(100, refusesBegin);
    EXPECT_TRUE(ui.tap(locked));
    EXPECT_FALSE(locked->isFirstResponder());
    EXPECT_TRUE(keyboardNotes.empty());

    auto refusesEnd = std::make_shared<RecordingFieldDelegate>();
    refusesEnd->allowEnd = false;
    auto sticky = addField(150, refusesEnd);
    auto other = addField(200);
    ASSERT_TRUE(ui.tap(sticky));
    // The tap's result is not checked; what matters is that sticky keeps focus because its
    // delegate refuses to end.
    ui.tap(other);
    EXPECT_TRUE(sticky->isFirstResponder());
    EXPECT_FALSE(other->isFirstResponder());

    // A forced end of editing ends it all the same.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(sticky->isEditing());
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

// Return asks shouldReturn; when allowed it fires EditingDidEndOnExit, whose action here moves
// focus on.
TEST_F(TextInput, ReturnKeyMovesAlongTheChainUntilRefused)
{
    auto firstDelegate = std::make_shared<RecordingFieldDelegate>();
    auto lastDelegate = std::make_shared<RecordingFieldDelegate>();
    lastDelegate->allowReturn = false;
    auto first = addField(100, firstDelegate);
    auto last = addField(150, lastDelegate);
    std::vector<std::string> exits;
    first->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) {
        exits.push_back("first");
        // Focus moves inside the action, so the first field gets didEnd during the return press.
        last->becomeFirstResponder();
    });
    last->addAction(ui::ControlEvent::EditingDidEndOnExit, [&](ui::Control&) { exits.push_back("last"); });

    ASSERT_TRUE(ui.tap(first));
    ui.type("张三");
    ui.pressReturn();
    EXPECT_TRUE(last->isFirstResponder());
    EXPECT_EQ(firstDelegate->calls.back(), "didEnd");

    ui.type("x");
    // last refuses: no exit event fires, and the field keeps focus with shouldReturn as its latest
    // call.
    ui.pressReturn();
    EXPECT_EQ(exits, (std::vector<std::string> { "first" }));
    EXPECT_TRUE(last->isFirstResponder());
    EXPECT_EQ(lastDelegate->calls.back(), "shouldReturn");

    // A wired return key on an allowing field ends its editing by itself.
    lastDelegate->allowReturn = true;
    // Now allowed: the action only records, yet the field resigns and the keyboard hides.
    ui.pressReturn();
    EXPECT_EQ(exits, (std::vector<std::string> { "first", "last" }));
    EXPECT_FALSE(last->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::isVisible());
}

// Keeps the texts a view draws.
class TextRecorder : public ui::GraphicsContext {
public:
    std::vector<std::string> texts;
    void save() override { }
    void restore() override { }
    void translate(double, double) override { }
    void clipToRect(const ui::Rect&, double) override { }
    void setAlpha(double) override { }
    void fillRect(const ui::Rect&, const ui::Color&, double) override { }
    void strokeRect(const ui::Rect&, const ui::Color&, double, double) override { }
    void fillEllipse(const ui::Rect&, const ui::Color&) override { }
    void drawLine(ui::Point, ui::Point, const ui::Color&, double) override { }
    void fillPolygon(const std::vector<ui::Point>&, const ui::Color&) override { }
    void drawImage(const ui::Image&, const ui::Rect&, ui::ContentMode) override { }
    void drawText(const ui::AttributedString& text, const ui::Rect&, const ui::Font&, const ui::Color&,
        ui::TextAlignment, ui::LineBreakMode, int, bool) override
    {
        texts.push_back(text.string());
    }
};

TEST_F(TextInput, SecureFieldDrawsOneDotPerCharacterAndPlaceholderWhenEmpty)
{
    auto field = addField(100);
    field->setPlaceholder("请输入密码");
    TextRecorder empty;
    field->draw(empty);
    EXPECT_EQ(empty.texts, (std::vector<std::string> { "请输入密码" }));

    field->setSecureTextEntry(true);
    // Four characters, Chinese and Latin alike, draw as four dots.
    field->setText("密码a1");
    TextRecorder secure;
    field->draw(secure);
    EXPECT_EQ(secure.texts, (std::vector<std::string> { "••••" }));
}

TEST_F(TextInput, ClearButtonAsksTheDelegateAndReportsTheChange)
{
    auto field = addField(100);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setText("旧的");
    // WhileEditing mode: before focus the clear button has an empty rect.
    EXPECT_TRUE(field->clearButtonRect().isEmpty());
    ASSERT_TRUE(ui.tap(field));
    auto clear = field->clearButtonRect();
    ASSERT_FALSE(clear.isEmpty());
    // The button's centre, turned into window coordinates, so the touch goes through the window's
    // hit testing.
    auto at = field->convertPointToView({ clear.midX(), clear.midY() }, nullptr);
    window->sendTouchBegan({ at, foundation::Clock::now(), 1 });
    window->sendTouchEnded({ at, foundation::Clock::now(), 1 });
    EXPECT_EQ(field->text(), "");
    // Clearing counts as an edit: exactly one TextDidChange notice for this field.
    EXPECT_EQ(changedObjects, std::vector<const void*> { field.get() });
}

// Runs the fixture with a fixed text measurer in place as the shared one, so the line heights and
// wraps below are predictable.
class TextViewInput : public TextInput {
protected:
    void SetUp() override
    {
        TextInput::SetUp();
        ui::TextMeasurer::setShared(std::make_shared<ui::FixedTextMeasurer>(0.5));
    }
    void TearDown() override
    {
        // The measurer is reset before the base teardown, the reverse of SetUp's order.
        ui::TextMeasurer::setShared(nullptr);
        TextInput::TearDown();
    }
};

// Records every replacement and the last range; with endOnReturn set, a newline ends editing and
// is refused.
class RecordingTextViewDelegate : public ui::TextViewDelegate {
public:
    std::vector<std::string> replacements;
    int changes { 0 };
    size_t lastLocation { never };
    size_t lastLength { never };
    bool shouldChangeTextInRange(
        ui::TextView& view, size_t location, size_t length, const std::string& replacement) override
    {
        replacements.push_back(replacement);
        lastLocation = location;
        lastLength = length;
        // The common screen rule: return ends editing instead of adding a line.
        if (replacement == "\n" && endOnReturn) {
            view.resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(ui::TextView&) override { ++changes; }
    bool endOnReturn { false };
};

TEST_F(TextViewInput, LinesGrowTheContentAndReturnAsksFirst)
{
    auto view = ui::make<ui::TextView>(ui::Rect(20, 100, 200, 40));
    auto delegate = std::make_shared<RecordingTextViewDelegate>();
    view->setDelegate(delegate);
    window->addSubview(view);
    double oneLine = view->contentSize().height;
    // One line of 12-point text at 1.2 line height plus 16: ceil(14.4 + 16) = 31.
    EXPECT_DOUBLE_EQ(oneLine, std::ceil(12 * 1.2 + 16));

    ASSERT_TRUE(ui.tap(view));
    ui.type("第一行");
    ui.pressReturn();
    ui.type("二");
    EXPECT_EQ(view->text(), "第一行\n二");
    // Five changes: three characters typed one at a time, the newline, then 二.
    EXPECT_EQ(delegate->changes, 5);
    // Two lines: ceil(28.8 + 16) = 45, and sizeThatFits at the view's width agrees.
    EXPECT_DOUBLE_EQ(view->contentSize().height, std::ceil(2 * 12 * 1.2 + 16));
    EXPECT_DOUBLE_EQ(view->sizeThatFits({ 200, 0 }).height, view->contentSize().height);

    // The two deletions remove 二 and the newline, so the height falls back to one line.
    ui.deleteBackward(2);
    EXPECT_EQ(view->text(), "第一行");
    EXPECT_DOUBLE_EQ(view->contentSize().height, oneLine);

    delegate->endOnReturn = true;
    // The delegate resigns and refuses the newline, so the text is unchanged and editing ends.
    ui.pressReturn();
    EXPECT_EQ(view->text(), "第一行");
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(delegate->replacements.back(), "\n");
}

// A 200-point view leaves 190 points for the text: fifteen CJK characters of 12 points to a line of 14.4.
TEST_F(TextViewInput, TheCaretMovesByCharactersAndLinesAndEditsWhereItIs)
{
    using ui::Key;
    const std::string twenty = "一二三四五六七八九十一二三四五六七八九十";
    const CaretCase cases[] = {
        { "typing in the middle", "第一行\n第二行", { Key::Left, Key::Left }, "大", "第一行\n第大二行", 5, 0 },
        { "deleting in the middle", "第一行\n第二行", { Key::Left }, "", "第一行\n第行", 5, 1 },
        { "Up keeps the column", "第一行\n第二行", { Key::Up }, "。", "第一行。\n第二行", 3, 0 },
        { "Up from the first line goes to the start", "ab\ncd", { Key::Up, Key::Up }, "x", "xab\ncd", 0, 0 },
        { "Down from the last line goes to the end", "ab\ncd", { Key::Left, Key::Left, Key::Down }, "x", "ab\ncdx", 5,
            0 },
        { "Home and Down", "ab\ncd", { Key::Up, Key::Home, Key::Down }, "x", "ab\nxcd", 3, 0 },
        { "End of the line above", "ab\ncd", { Key::Up, Key::Home, Key::End }, "x", "abx\ncd", 2, 0 },
        { "deleting a line feed joins the lines", "ab\ncd", { Key::Left, Key::Left }, "", "abcd", 2, 1 },
        { "Up in a wrapped line", twenty, { Key::Up }, "、", "一二三四五、六七八九十一二三四五六七八九十", 5, 0 },
        { "an emoji is one step", "a😀b", { Key::Left }, "", "ab", 1, 2 },
        { "Right stops at the end", "ab", { Key::Right }, "c", "abc", 2, 0 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingTextViewDelegate>();
        auto view = ui::make<ui::TextView>(ui::Rect(20, 100, 200, 120));
        view->setDelegate(delegate);
        view->setText(c.text);
        window->addSubview(view);
        ASSERT_TRUE(view->becomeFirstResponder());
        // size() is the text's byte count, which the caret offset must equal at the start of
        // editing.
        EXPECT_EQ(view->caretOffset(), c.text.size()) << "editing begins at the end";
        for (auto key : c.keys)
            EXPECT_TRUE(window->sendKeyDown(key, {}));
        if (c.typed.empty())
            ui.deleteBackward();
        else
            ui.type(c.typed);
        EXPECT_EQ(view->text(), c.expected);
        EXPECT_EQ(delegate->lastLocation, c.location);
        EXPECT_EQ(delegate->lastLength, c.length);
        view->removeFromSuperview();
    }
}

TEST_F(TextViewInput, ATapPutsTheCaretWhereItLands)
{
    auto view = ui::make<ui::TextView>(ui::Rect(20, 100, 200, 120));
    view->setText("第一行\n第二行");
    window->addSubview(view);
    // The text starts 5 points in and 8 down; a point past a character's middle goes after it.
    struct Case {
        const char* name;
        ui::Point point;
        std::string expected;
    } cases[] = {
        { "past a character's middle, starting to edit", { 5 + 7, 8 + 14.4 + 7 }, "第一行\n第X二行" },
        { "before a character's middle", { 5 + 12 + 5, 8 + 7 }, "第X一行\n第X二行" },
        { "past a line's end", { 150, 8 + 7 }, "第X一行X\n第X二行" },
        { "below the text", { 10, 110 }, "第X一行X\nX第X二行" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each tap adds to the previous case's text, so the expected strings build on one another.
        ASSERT_TRUE(ui.tapAt(view, c.point));
        ASSERT_TRUE(view->isEditing());
        ui.type("X");
        EXPECT_EQ(view->text(), c.expected);
    }
}

TEST_F(TextViewInput, TheViewScrollsToTheCaretAndKeepsItsKeysWhileEditing)
{
    auto view = ui::make<ui::TextView>(ui::Rect(20, 100, 200, 120));
    std::string lines;
    // Thirty numbered lines plus a last line, far taller than the 120-point view.
    for (int i = 0; i < 30; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    view->setText(lines + "末行");
    window->addSubview(view);
    auto caretInView = [&] {
        auto caret = view->caretRect();
        auto offset = view->contentOffset().y;
        // True only while a non-empty caret lies inside the vertical span shown at the current
        // offset.
        return !caret.isEmpty() && caret.minY() >= offset && caret.maxY() <= offset + view->bounds().height();
    };
    ASSERT_TRUE(view->becomeFirstResponder());
    // Editing starts at the end, so the view has already scrolled down.
    EXPECT_TRUE(caretInView()) << "at the end";
    EXPECT_GT(view->contentOffset().y, 0);
    for (int i = 0; i < 30; ++i) {
        window->sendKeyDown(ui::Key::Up, {});
        ASSERT_TRUE(caretInView()) << "moved up " << i + 1;
    }
    // Thirty Ups from the last line reach the first, and the view is back at the top.
    EXPECT_EQ(view->contentOffset().y, 0);

    // Space types a space in the view; it does not page it.
    EXPECT_TRUE(window->sendKeyDown(ui::Key::Space, {}));
    EXPECT_EQ(view->contentOffset().y, 0);
    view->resignFirstResponder();
    EXPECT_TRUE(view->caretRect().isEmpty());
    // Not editing now: the Space key at that window point scrolls the view.
    EXPECT_TRUE(window->sendKeyDown(ui::Key::Space, { 120, 160 })) << "out of editing, the keys page the view";
    EXPECT_GT(view->contentOffset().y, 0);
}

TEST_F(TextViewInput, ReadOnlyTextViewTakesNoTyping)
{
    auto view = ui::make<ui::TextView>(ui::Rect(20, 100, 200, 40));
    view->setEditable(false);
    view->setText("协议全文");
    window->addSubview(view);
    // A read-only view does not take focus on a tap, and insertText leaves its text unchanged.
    ui.tap(view);
    EXPECT_FALSE(view->isFirstResponder());
    view->insertText("x");
    EXPECT_EQ(view->text(), "协议全文");
}

class RecordingSearchDelegate : public ui::SearchBarDelegate {
public:
    std::vector<std::string> calls;
    // Always allows; only the order of calls is under test.
    bool searchBarShouldBeginEditing(ui::SearchBar&) override
    {
        calls.push_back("shouldBegin");
        return true;
    }
    void searchBarTextDidBeginEditing(ui::SearchBar&) override { calls.push_back("didBegin"); }
    void searchBarTextDidEndEditing(ui::SearchBar&) override { calls.push_back("didEnd"); }
    void textDidChange(ui::SearchBar&, const std::string& text) override { calls.push_back("text " + text); }
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override { calls.push_back("search " + bar.text()); }
    void searchBarCancelButtonClicked(ui::SearchBar&) override { calls.push_back("cancel"); }
};

TEST_F(TextInput, SearchBarReportsEditingSearchAndCancel)
{
    auto bar = ui::make<ui::SearchBar>(ui::Rect(0, 64, 375, 44));
    auto delegate = std::make_shared<RecordingSearchDelegate>();
    bar->setDelegate(delegate);
    bar->setPlaceholder("搜索小区");
    bar->setShowsCancelButton(true);
    window->addSubview(bar);

    // The placeholder is found on screen and tapped; editing begins with shouldBegin then
    // didBegin.
    ASSERT_TRUE(ui.tapText("搜索小区"));
    // Typing two characters reports two text changes, one per character.
    ui.type("花园");
    ui.pressReturn();
    // After the search the bar still holds the first responder among its own views.
    EXPECT_TRUE(bar->isFirstResponderInside());
    // The cancel button, found by its label, reports cancel; the resign that follows adds didEnd.
    ASSERT_TRUE(ui.tapText("取消"));
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_EQ(delegate->calls,
        (std::vector<std::string> {
            "shouldBegin", "didBegin", "text 花", "text 花园", "search 花园", "cancel", "didEnd" }));

    // Text set from code reaches the delegate with no call.
    bar->setText("silent");
    EXPECT_EQ(delegate->calls.back(), "didEnd");
}

TEST_F(TextInput, SwitchToggleSendsValueChangedOnlyForTaps)
{
    auto toggle = ui::make<ui::Switch>(ui::Rect(300, 100, 10, 10));
    // The 10 by 10 frame passed in is replaced by the switch's fixed size.
    EXPECT_EQ(toggle->frame().size, ui::Switch::fixedSize);
    window->addSubview(toggle);
    std::vector<bool> values;
    toggle->addAction(ui::ControlEvent::ValueChanged,
        [&](ui::Control& control) { values.push_back(static_cast<ui::Switch&>(control).isOn()); });

    ui.tap(toggle);
    ui.tap(toggle);
    toggle->setOn(true);
    // Two taps report true then false; setOn reports nothing, though it does turn the switch on.
    EXPECT_EQ(values, (std::vector<bool> { true, false }));
    EXPECT_TRUE(toggle->isOn());

    // A disabled switch ignores a touch on it: still on, and no new value is reported.
    toggle->setEnabled(false);
    auto at = toggle->convertPointToView({ 25, 15 }, nullptr);
    window->sendTouchBegan({ at, foundation::Clock::now(), 1 });
    window->sendTouchEnded({ at, foundation::Clock::now(), 1 });
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(values.size(), 2u);
}

}
