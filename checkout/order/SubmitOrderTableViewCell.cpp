/*
 * Builds a disclosure row with an icon and a text label, fills it from an (image name, text) pair,
 * and places both by hand in the content view. The constructor is private, so cells come only from
 * make, which adds the subviews that loadCellData and layoutSubviews use.
 */
#include "checkout/order/SubmitOrderTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

SubmitOrderTableViewCell::SubmitOrderTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "SubmitOrderTableViewCell")
{
}

std::shared_ptr<SubmitOrderTableViewCell> SubmitOrderTableViewCell::make()
{
    std::shared_ptr<SubmitOrderTableViewCell> cell(new SubmitOrderTableViewCell);
    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(cell->m_icon);
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(14));
    cell->m_title->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->contentView()->addSubview(cell->m_title);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void SubmitOrderTableViewCell::loadCellData(const std::pair<std::string, std::string>& row)
{
    m_icon->setImage(ui::Image::named(row.first));
    m_title->setText(row.second);
}

void SubmitOrderTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The 20-point icon is centred vertically: in a 50-point row it runs from y 15 to y 35, and
    // the text starts at x 45, to its right.
    m_icon->setFrame(ui::Rect(15, (bounds.height() - 20) / 2, 20, 20));
    m_title->setFrame(ui::Rect(45, 0, bounds.width() - 60, bounds.height()));
}
