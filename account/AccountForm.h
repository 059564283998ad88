#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class TextField;
class View;
}

// The look the account pages share: white groups of rows with a caption and a field, grey hairlines
// between them, orange primary buttons, the get-code button and the agreement box.
class AccountForm {
public:
    AccountForm() = delete;

    static constexpr double RowHeight = 50;
    static ui::Color orange() { return ui::Color::rgb255(245, 164, 37); }
    // The digits of a mobile number.
    static constexpr size_t PhoneDigits = 11;

    // A white band of rows across the screen, with hairlines between the rows.
    static std::shared_ptr<ui::View> makeGroup(double y, int rows);
    // A captioned field in a row of a group; rightInset leaves room for a button at the row's end.
    static std::shared_ptr<ui::TextField> addField(
        ui::View& group, int row, const std::string& caption, const std::string& placeholder, double rightInset = 0);
    // A button in the right end of a row, for the get-code button.
    static std::shared_ptr<ui::Button> addCodeButton(ui::View& group, int row);
    static std::shared_ptr<ui::Button> makePrimaryButton(const ui::Rect& frame, const std::string& title);
    static std::shared_ptr<ui::Button> makeLinkButton(const ui::Rect& frame, const std::string& title);
    // A box toggled by its action, showing the normal image unticked and the selected one ticked.
    static std::shared_ptr<ui::Button> makeCheckBox(
        const ui::Rect& frame, const std::string& normalImage, const std::string& selectedImage);
    static std::shared_ptr<ui::Label> makeNote(const ui::Rect& frame, const std::string& text);

    // The rule of every phone field, for its delegate's shouldChangeCharactersInRange(): a change is taken when the
    // field then holds a mobile number's 11 digits at most, typed or pasted; deleting is always taken.
    static bool phoneFieldTakes(const ui::TextField&, size_t length, const std::string& replacement);

    static void endEditing();

    // Whole seconds since 1 January 2001, UTC, by the app's clock.
    static int64_t secondsSinceReferenceDate();
    static double timeIntervalSinceReferenceDate();
};
