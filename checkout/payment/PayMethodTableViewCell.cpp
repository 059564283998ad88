/*
 * Builds a pay-method row whose mark decides its look. setMark appends the mark to the name and
 * turns the row grey with no arrow; an empty mark restores the dark text and the arrow.
 */
#include "checkout/payment/PayMethodTableViewCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

PayMethodTableViewCell::PayMethodTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    m_payMethodIcon = ui::make<ui::ImageView>();
    m_payMethodName = ui::make<ui::Label>();
    m_payMethodName->setFont(ui::Font::systemFont(16));
    m_payMethodName->setTextColor(ui::Color::rgb255(51, 51, 51));
    contentView()->addSubview(m_payMethodIcon);
    contentView()->addSubview(m_payMethodName);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void PayMethodTableViewCell::setPayMethodName(const std::string& name, const std::string& iconName)
{
    m_payMethodName->setText(name);
    m_payMethodIcon->setImage(ui::Image::named(iconName));
}

void PayMethodTableViewCell::setPaid(bool paid) { setMark(paid ? "（已支付）" : ""); }

void PayMethodTableViewCell::setMark(const std::string& mark)
{
    bool marked = !mark.empty();
    // The mark is appended to whatever the label holds, so the name must be set again before each
    // mark; cellForRowAtIndexPath does this on every reuse.
    if (marked)
        m_payMethodName->setText(m_payMethodName->text() + mark);
    m_payMethodName->setTextColor(marked ? ui::Color::rgb255(153, 153, 153) : ui::Color::rgb255(51, 51, 51));
    setAccessoryType(
        marked ? ui::TableViewCellAccessoryType::None : ui::TableViewCellAccessoryType::DisclosureIndicator);
}

void PayMethodTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double side = 32;
    // The icon is 32 square at x 15, centred, so in a 56-high row it sits at y 12. The label
    // starts at 59, and a 320-wide row gives it width 246, leaving 15 on the right.
    m_payMethodIcon->setFrame(ui::Rect(15, (bounds.size.height - side) / 2, side, side));
    m_payMethodName->setFrame(ui::Rect(15 + side + 12, 0, bounds.size.width - side - 42, bounds.size.height));
}
