/*
 * Builds the shared account look from static helpers that keep no state of their own: groups,
 * captioned fields and buttons, plus a phone input rule and clock helpers. makeGroup must come
 * first, since addField and addCodeButton read the group's frame width and place their views by
 * row index in steps of RowHeight. The clock helpers measure from kReferenceDate through the app's
 * Clock.
 */
#include "account/AccountForm.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The caption column's width; fields start at kMargin plus this, x 95.
constexpr double kCaptionWidth = 80;
constexpr double kMargin = 15;
constexpr double kCodeButtonWidth = 96;
// 1 January 2001, UTC, in Unix seconds.
constexpr int64_t kReferenceDate = 978307200;

const ui::Color kHairline = ui::Color::rgb255(221, 221, 221);
const ui::Color kCaption = ui::Color::rgb255(85, 85, 85);

}

std::shared_ptr<ui::View> AccountForm::makeGroup(double y, int rows)
{
    double width = ui::Window::screenSize().width;
    auto group = ui::make<ui::View>(ui::Rect(0, y, width, rows * RowHeight));
    group->setBackgroundColor(ui::Color::whiteColor());
    // Draws rows + 1 hairlines, one above each row and one below the last: for 2 rows the band is
    // 100 high, with lines at y 0 and 99.5 across the screen and at y 50 from x 15.
    for (int row = 0; row <= rows; ++row) {
        // The outer lines span the screen; the inner ones start under the captions.
        bool outer = row == 0 || row == rows;
        double x = outer ? 0 : kMargin;
        // The bottom line is lifted half a point so it stays inside the band's height.
        double lineY = row == rows ? rows * RowHeight - 0.5 : row * RowHeight;
        auto line = ui::make<ui::View>(ui::Rect(x, lineY, width - x, 0.5));
        line->setBackgroundColor(kHairline);
        group->addSubview(line);
    }
    return group;
}

std::shared_ptr<ui::TextField> AccountForm::addField(
    ui::View& group, int row, const std::string& caption, const std::string& placeholder, double rightInset)
{
    // The width comes from the group's frame, so the group needs its final width before fields are
    // added.
    double width = group.frame().width();
    double y = row * RowHeight;
    auto label = ui::make<ui::Label>(ui::Rect(kMargin, y, kCaptionWidth, RowHeight));
    label->setText(caption);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kCaption);
    group.addSubview(label);

    double x = kMargin + kCaptionWidth;
    // The field sits 5 points inside the row's top and bottom; on a 375-wide group with rightInset
    // 96 it runs from x 95 for 169 points to 264, where addCodeButton's button begins.
    auto field = ui::make<ui::TextField>(ui::Rect(x, y + 5, width - x - kMargin - rightInset, RowHeight - 10));
    field->setPlaceholder(placeholder);
    field->setFont(ui::Font::systemFont(15));
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    group.addSubview(field);
    return field;
}

std::shared_ptr<ui::Button> AccountForm::addCodeButton(ui::View& group, int row)
{
    double width = group.frame().width();
    auto button = ui::Button::make(
        ui::Rect(width - kMargin - kCodeButtonWidth, row * RowHeight + 10, kCodeButtonWidth, RowHeight - 20));
    button->setTitle("获取验证码", ui::Normal);
    button->setTitleColor(orange(), ui::Normal);
    // A disabled button shows a grey title in place of the orange one.
    button->setTitleColor(ui::Color::rgb255(170, 170, 170), ui::Disabled);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setBorderWidth(1);
    button->setBorderColor(orange());
    button->setCornerRadius(4);
    group.addSubview(button);
    return button;
}

std::shared_ptr<ui::Button> AccountForm::makePrimaryButton(const ui::Rect& frame, const std::string& title)
{
    auto button = ui::Button::make(frame);
    button->setTitle(title, ui::Normal);
    button->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    button->titleLabel()->setFont(ui::Font::systemFont(17));
    button->setBackgroundColor(orange());
    button->setCornerRadius(5);
    return button;
}

std::shared_ptr<ui::Button> AccountForm::makeLinkButton(const ui::Rect& frame, const std::string& title)
{
    auto button = ui::Button::make(frame);
    button->setTitle(title, ui::Normal);
    button->setTitleColor(orange(), ui::Normal);
    button->setTitleColor(ui::Color::rgb255(200, 120, 10), ui::Highlighted);
    button->titleLabel()->setFont(ui::Font::systemFont(13));
    return button;
}

std::shared_ptr<ui::Button> AccountForm::makeCheckBox(
    const ui::Rect& frame, const std::string& normalImage, const std::string& selectedImage)
{
    auto box = ui::Button::make(frame);
    box->setImage(ui::Image::named(normalImage), ui::Normal);
    box->setImage(ui::Image::named(selectedImage), ui::Selected);
    // The ticked image is set for the pressed-while-ticked state too, so pressing a ticked box
    // keeps showing it ticked.
    box->setImage(ui::Image::named(selectedImage), ui::Selected | ui::Highlighted);
    return box;
}

std::shared_ptr<ui::Label> AccountForm::makeNote(const ui::Rect& frame, const std::string& text)
{
    auto label = ui::make<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFont(13));
    label->setTextColor(ui::Color::rgb255(140, 140, 140));
    return label;
}

void AccountForm::endEditing()
{
    // With no key window there is nothing to end.
    if (auto* window = ui::Window::keyWindow())
        window->endEditing(true);
}

double AccountForm::timeIntervalSinceReferenceDate()
{
    // Seconds since the Unix epoch with their fraction, then moved to count from the reference
    // date.
    auto sinceEpoch = std::chrono::duration<double>(foundation::Clock::now().time_since_epoch()).count();
    return sinceEpoch - static_cast<double>(kReferenceDate);
}

int64_t AccountForm::secondsSinceReferenceDate()
{
    // floor rounds down, not toward zero: 10.7 gives 10 and -0.3 gives -1.
    return static_cast<int64_t>(std::floor(timeIntervalSinceReferenceDate()));
}

bool AccountForm::phoneFieldTakes(const ui::TextField& field, size_t length, const std::string& replacement)
{
    if (replacement.empty())
        return true;
    // The phone pad types single-byte keys only, so bytes count the characters.
    auto kept = field.text().size() - std::min(length, field.text().size());
    return kept + replacement.size() <= PhoneDigits;
}
