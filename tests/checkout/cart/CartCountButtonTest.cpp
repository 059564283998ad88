/*
 * Exercises the cart quantity stepper through its plus and minus buttons, through edits typed or
 * pasted into its count field, and through the field's own key input. Each case builds a fresh
 * Stepper at a start quantity, acts once, then checks the field's text and that the change block
 * and the delegate heard the same counts in the same order. Stepper::type keeps the field's order
 * of calls: the button is asked with shouldChangeCharactersInRange first, and only when it agrees
 * is the text set and textFieldDidChanged called.
 */
#include "checkout/cart/CartCountButton.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a stepper reports, through its block and its delegate alike.
class Listener : public CartCountButtonDelegate {
public:
    // Keeps every reported count in arrival order, so it can be compared with the block's list.
    void cartCountChange(int64_t count) override { told.push_back(count); }
    std::vector<int64_t> told;
};

// The Stepper holds the listener itself as well as handing it to the button, so it stays alive for
// the whole case.
struct Stepper {
    Stepper(int64_t start)
    {
        // The start count is set before the delegate and block are attached; as the last test
        // shows, setting it from code reports nothing anyway.
        button->initCartCount(start);
        button->setDelegate(listener);
        // The block captures this; each Stepper is built in place in its loop pass and never
        // copied or moved, so the pointer stays valid.
        button->setCartCountChangeBlock([this](int64_t count) { blocked.push_back(count); });
    }
    // One edit as the field makes it: asked first, then changed and reported.
    void type(const std::string& replacement, bool wholeText = false)
    {
        auto field = button->countTextField();
        auto text = field->text();
        // Typing appends: an empty range at the end, e.g. "999" plus "9" asks for location 3,
        // length 0. Pasting replaces the whole text, location 0, length 3.
        if (!button->shouldChangeCharactersInRange(*field, wholeText ? 0 : text.size(), wholeText ? text.size() : 0, replacement))
            return;
        // The text is set as the edit would leave it; textFieldDidChanged then corrects it, e.g.
        // "0" is shown as "1".
        field->setText(wholeText ? replacement : text + replacement);
        button->textFieldDidChanged();
    }
    std::shared_ptr<CartCountButton> button { CartCountButton::instanceCartButton() };
    std::shared_ptr<Listener> listener { std::make_shared<Listener>() };
    std::vector<int64_t> blocked;
};

// At the bounds the buttons do nothing: minus at 1 and plus at 999 leave the text and report
// nothing; any other press reports the new count once.
TEST(CartCountButton, ButtonsStepWithinOneToNineHundredNinetyNine)
{
    struct Case {
        int64_t start;
        bool plus;
        std::string shown;
        std::vector<int64_t> reported;
    };
    std::vector<Case> cases {
        { 1, false, "1", {} },
        { 2, false, "1", { 1 } },
        { 998, true, "999", { 999 } },
        { 999, true, "999", {} },
        { 5, true, "6", { 6 } },
    };
    for (auto& c : cases) {
        Stepper stepper(c.start);
        if (c.plus)
            stepper.button->plusBtnClickHandler();
        else
            stepper.button->minusBtnClickHandler();
        EXPECT_EQ(stepper.button->countTextField()->text(), c.shown) << c.start << (c.plus ? " +" : " -");
        EXPECT_EQ(stepper.blocked, c.reported) << c.start;
        EXPECT_EQ(stepper.listener->told, c.reported) << c.start;
    }
}

// Non-digit input is refused and reports nothing. Digit input is reported even when it is not
// usable: an empty or zero field becomes 1, a fourth digit after 999 leaves 999, and 2000 or a
// 23-digit number pasted over 12 leaves 12.
TEST(CartCountButton, TypingKeepsAUsableQuantity)
{
    struct Case {
        int64_t start;
        std::string typed;
        bool wholeText; // pasted over the whole field
        std::string shown;
        std::vector<int64_t> reported;
    };
    std::vector<Case> cases {
        { 3, "", true, "1", { 1 } }, // cleared
        { 3, "0", true, "1", { 1 } }, // a zero would delete the line on the server
        { 3, "000", true, "1", { 1 } },
        { 999, "9", false, "999", { 999 } }, // a fourth digit
        { 12, "2000", true, "12", { 12 } }, // pasted over 12
        { 12, "99999999999999999999999", true, "12", { 12 } },
        { 3, "a", false, "3", {} }, // letters are refused
        { 3, "-", false, "3", {} },
        { 3, "1a", true, "3", {} },
        { 3, "45", true, "45", { 45 } },
    };
    for (auto& c : cases) {
        Stepper stepper(c.start);
        stepper.type(c.typed, c.wholeText);
        EXPECT_EQ(stepper.button->countTextField()->text(), c.shown) << c.start << " <- '" << c.typed << "'";
        EXPECT_EQ(stepper.blocked, c.reported) << c.start << " <- '" << c.typed << "'";
        EXPECT_EQ(stepper.listener->told, c.reported);
        // count() is compared only when something was reported; refused edits give no count to
        // compare.
        if (!c.reported.empty()) {
            EXPECT_EQ(stepper.button->count(), c.reported.back());
        }
    }
}

// The field's own insertText and deleteBackward take the same route: "x" is refused, "4" makes 34,
// and two backspaces report 3 and then 1 for the emptied field.
TEST(CartCountButton, TheFieldItselfRefusesLettersAndReportsDigits)
{
    Stepper stepper(3);
    auto field = stepper.button->countTextField();
    field->insertText("x");
    EXPECT_EQ(field->text(), "3");
    field->insertText("4");
    EXPECT_EQ(field->text(), "34");
    EXPECT_EQ(stepper.blocked, (std::vector<int64_t> { 34 }));
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->text(), "1");
    EXPECT_EQ(stepper.blocked, (std::vector<int64_t> { 34, 3, 1 }));
    stepper.button->initCartCount(7);
    EXPECT_EQ(stepper.blocked.size(), 3u) << "setting the quantity from code reports nothing";
}

}
