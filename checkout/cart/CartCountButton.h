#pragma once

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
}

// Told of each quantity the stepper reports.
class CartCountButtonDelegate {
public:
    virtual ~CartCountButtonDelegate() = default;
    virtual void cartCountChange(int64_t) { }
};

// The quantity stepper of the cart rows and the order pages: minus, a digits-only field and plus, 90 x 30.
// Quantities run from 1 to 999. The buttons and typing report the new quantity through the block and the
// delegate; setting the quantity from code (initCartCount) reports nothing. A field left empty, or holding
// only zeros, counts as 1, so no caller is ever told of a quantity below 1.
class CartCountButton : public ui::View, public ui::TextFieldDelegate {
public:
    using CountChangeBlock = std::function<void(int64_t)>;

    static constexpr int64_t MinCount = 1;
    static constexpr int64_t MaxCount = 999;
    static constexpr double Width = 90;
    static constexpr double Height = 30;

    // A new stepper framed at 90 x 30, its field empty until initCartCount; its field tells it of every edit.
    static std::shared_ptr<CartCountButton> instanceCartButton();

    CartCountButton();
    ~CartCountButton() override;

    const char* className() const override { return "CartCountButton"; }

    // Sets the quantity and the field's text without reporting.
    void initCartCount(int64_t count);
    int64_t count() const { return m_count; }

    std::shared_ptr<ui::TextField> countTextField() const { return m_countTextField; }
    std::shared_ptr<ui::Button> minusBtn() const { return m_minusBtn; }
    std::shared_ptr<ui::Button> plusBtn() const { return m_plusBtn; }

    std::weak_ptr<CartCountButtonDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CartCountButtonDelegate> delegate) { m_delegate = std::move(delegate); }
    const CountChangeBlock& cartCountChangeBlock() const { return m_cartCountChangeBlock; }
    void setCartCountChangeBlock(CountChangeBlock block) { m_cartCountChangeBlock = std::move(block); }

    const std::string& preNumber() const { return m_preNumber; }

    // The buttons' actions.
    void minusBtnClickHandler();
    void plusBtnClickHandler();
    // Runs after every change of the field's text: puts a usable quantity back into the field and reports it.
    void textFieldDidChanged();

    // Lets only digits in; remembers the text before an accepted edit.
    bool shouldChangeCharactersInRange(
        ui::TextField&, size_t location, size_t length, const std::string& replacement) override;

    void layoutSubviews() override;

    // The leading decimal digits of a text as a quantity; none gives 0, and very long texts saturate.
    static int64_t integerValue(const std::string& text);

private:
    class FieldDelegate;

    void report();

    int64_t m_count { 0 };
    std::string m_preNumber;
    std::shared_ptr<ui::Button> m_minusBtn;
    std::shared_ptr<ui::Button> m_plusBtn;
    std::shared_ptr<ui::TextField> m_countTextField;
    std::weak_ptr<CartCountButtonDelegate> m_delegate;
    CountChangeBlock m_cartCountChangeBlock;
    // The field holds its delegate without ownership; this forwarder lives as long as the stepper.
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
};
