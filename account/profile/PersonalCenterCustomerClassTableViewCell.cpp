/*
 * Builds and lays out a table row holding one label with a 15-point inset on each side. make
 * creates the cell with its label already added, and setText and getText write and read that
 * label's text.
 */
#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"

#include "platform/ui/Label.h"

#include <algorithm>

PersonalCenterCustomerClassTableViewCell::PersonalCenterCustomerClassTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterCustomerClassTableViewCell> PersonalCenterCustomerClassTableViewCell::make(
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<PersonalCenterCustomerClassTableViewCell>(reuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    // This frame is fixed at 345 wide only until layoutSubviews replaces it, once the content view
    // has its real size.
    cell->m_label = ui::make<ui::Label>(ui::Rect(15, 0, 345, Height));
    cell->m_label->setFont(ui::Font::systemFont(15));
    cell->m_label->setTextColor(ui::Color::white(0.2));
    cell->contentView()->addSubview(cell->m_label);
    return cell;
}

void PersonalCenterCustomerClassTableViewCell::setText(const std::string& text) { m_label->setText(text); }

std::string PersonalCenterCustomerClassTableViewCell::getText() const { return m_label->text(); }

void PersonalCenterCustomerClassTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (m_label) {
        auto bounds = contentView()->bounds();
        // Keeps the 15-point inset on both sides: a 375-wide content view gives a 345-wide label,
        // and a view under 30 wide gives 0 rather than a negative width.
        m_label->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - 30), bounds.height()));
    }
}
