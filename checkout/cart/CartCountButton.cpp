/*
 * Builds the quantity stepper's three subviews, lays them out in a row and keeps the quantity
 * within 1 to 999 as the buttons and typing change it. Before each edit the field asks
 * shouldChangeCharactersInRange, through FieldDelegate, which refuses non-digits and saves the old
 * text in m_preNumber. After the edit, the EditingChanged action runs textFieldDidChanged, which
 * clamps the text and reports it. Every change made by a button press or by typing ends in report.
 */
#include "checkout/cart/CartCountButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <limits>

namespace {

const ui::Color lineGrey { ui::Color::rgb255(200, 200, 200) };
const ui::Color textGrey { ui::Color::rgb255(87, 87, 87) };

std::shared_ptr<ui::Button> stepButton(const std::string& title)
{
    auto button = ui::Button::make();
    button->setTitle(title);
    button->setTitleColor(textGrey);
    button->setTitleColor(ui::Color::rgb255(200, 200, 200), ui::Highlighted);
    button->titleLabel()->setFont(ui::Font::systemFont(18));
    button->setBorderWidth(0.5);
    button->setBorderColor(lineGrey);
    return button;
}

}

class CartCountButton::FieldDelegate : public ui::TextFieldDelegate {
public:
    explicit FieldDelegate(CartCountButton& owner)
        : m_owner(owner)
    {
    }
    bool shouldChangeCharactersInRange(
        ui::TextField& field, size_t location, size_t length, const std::string& replacement) override
    {
        return m_owner.shouldChangeCharactersInRange(field, location, length, replacement);
    }

private:
    CartCountButton& m_owner;
};

std::shared_ptr<CartCountButton> CartCountButton::instanceCartButton()
{
    auto stepper = std::make_shared<CartCountButton>();
    stepper->setFrame(ui::Rect(0, 0, Width, Height));
    return stepper;
}

CartCountButton::CartCountButton()
{
    m_minusBtn = stepButton("−");
    m_plusBtn = stepButton("+");
    m_countTextField = ui::make<ui::TextField>();
    m_countTextField->setTextAlignment(ui::TextAlignment::Center);
    m_countTextField->setFont(ui::Font::systemFont(14));
    m_countTextField->setTextColor(textGrey);
    m_countTextField->setKeyboardType(ui::KeyboardType::NumberPad);
    m_countTextField->setBorderWidth(0.5);
    m_countTextField->setBorderColor(lineGrey);
    m_fieldDelegate = std::make_shared<FieldDelegate>(*this);
    m_countTextField->setDelegate(m_fieldDelegate);

    // The subviews are owned by this view, so their actions may hold it by reference.
    m_minusBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { minusBtnClickHandler(); });
    m_plusBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { plusBtnClickHandler(); });
    m_countTextField->addAction(ui::ControlEvent::EditingChanged, [this](ui::Control&) { textFieldDidChanged(); });

    addSubview(m_minusBtn);
    addSubview(m_countTextField);
    addSubview(m_plusBtn);
}

// The actions' lambdas capture this, and the getters share the subviews, which may therefore
// outlive the stepper; clearing the actions stops a later event from reaching a destroyed stepper.
CartCountButton::~CartCountButton()
{
    m_minusBtn->removeAllActions();
    m_plusBtn->removeAllActions();
    m_countTextField->removeAllActions();
}

// The buttons are squares as tall as the view and the field takes the middle. At 90 x 30, minus
// spans 0–30, the field 30–60 and plus 60–90.
void CartCountButton::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto size = bounds().size;
    double side = size.height;
    m_minusBtn->setFrame(ui::Rect(0, 0, side, side));
    m_countTextField->setFrame(ui::Rect(side, 0, size.width - 2 * side, side));
    m_plusBtn->setFrame(ui::Rect(size.width - side, 0, side, side));
}

int64_t CartCountButton::integerValue(const std::string& text)
{
    // limit is the largest value that can still take another digit without overflow, since limit *
    // 10 + 9 stays below the maximum; anything above it saturates. Parsing stops at the first
    // non-digit: "12a3" gives 12 and "" gives 0.
    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 9;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        if (value > limit)
            return std::numeric_limits<int64_t>::max();
        value = value * 10 + (c - '0');
    }
    return value;
}

void CartCountButton::initCartCount(int64_t count)
{
    m_count = count;
    m_countTextField->setText(std::to_string(count));
}

void CartCountButton::minusBtnClickHandler()
{
    auto value = integerValue(m_countTextField->text());
    // An empty field or one holding only zeros reads as 0, and the press then does nothing.
    if (value < MinCount)
        return;
    m_count = value;
    // At 1 there is nothing to take away, so nothing is reported.
    if (m_count < 2)
        return;
    // A value above 999, for example one set from code, drops straight to 999: 1500 becomes 999,
    // not 1499.
    m_count = std::min(m_count - 1, MaxCount);
    m_countTextField->setText(std::to_string(m_count));
    report();
}

void CartCountButton::plusBtnClickHandler()
{
    auto value = integerValue(m_countTextField->text());
    // At 999 or above the press is ignored. Otherwise 4 becomes 5, and an empty field becomes 1.
    if (value >= MaxCount)
        return;
    m_count = std::max(value + 1, MinCount);
    m_countTextField->setText(std::to_string(m_count));
    report();
}

bool CartCountButton::shouldChangeCharactersInRange(
    ui::TextField& field, size_t, size_t, const std::string& replacement)
{
    // The whole edit is refused if any of its characters is not a digit. A deletion passes because
    // its replacement is empty.
    for (char c : replacement) {
        if (c < '0' || c > '9')
            return false;
    }
    // textFieldDidChanged uses this saved text to undo an edit that pushes the value past 999.
    m_preNumber = field.text();
    return true;
}

void CartCountButton::textFieldDidChanged()
{
    auto text = m_countTextField->text();
    auto value = integerValue(text);
    // Zeros count as an empty field: a quantity of 0 would delete the line on the server.
    if (value < MinCount)
        text = std::to_string(MinCount);
    else if (value > MaxCount)
        text = integerValue(m_preNumber) <= MaxCount && integerValue(m_preNumber) >= MinCount ? m_preNumber
                                                                                               : std::to_string(MaxCount);
    // The field is rewritten only when the text changed. Typing a fourth digit after "123"
    // restores "123". "007" stays as typed but reports 7. If the saved text is itself out of
    // range, the field becomes "999".
    if (text != m_countTextField->text())
        m_countTextField->setText(text);
    m_count = integerValue(text);
    report();
}

void CartCountButton::report()
{
    // The block is called first, then the delegate, with the same value; a delegate that is
    // already gone is skipped.
    if (m_cartCountChangeBlock)
        m_cartCountChangeBlock(m_count);
    if (auto delegate = m_delegate.lock())
        delegate->cartCountChange(m_count);
}
