/*
 * Builds the refund form's row: a 15pt title, an optional 12pt grey description and a hidden check
 * box image. loadCellData sets the texts and the mark, and setSelected keeps the mark in step with
 * the selected state. layoutSubviews centres one line or two, depending on whether the description
 * is hidden.
 */
#include "orders/aftersale/PersonalCenterApplyRefundTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

PersonalCenterApplyRefundTableViewCell::PersonalCenterApplyRefundTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<PersonalCenterApplyRefundTableViewCell> PersonalCenterApplyRefundTableViewCell::make()
{
    auto cell = std::make_shared<PersonalCenterApplyRefundTableViewCell>();
    // There is no selection highlight; the check mark alone shows the choice.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(15));
    cell->m_title->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_desc = ui::make<ui::Label>();
    cell->m_desc->setFont(ui::Font::systemFont(12));
    cell->m_desc->setTextColor(ui::Color::white(140.0 / 255));
    cell->m_selImg = ui::make<ui::ImageView>();
    cell->m_selImg->setImage(ui::Image::named("checkBoxOK"));
    cell->m_selImg->setHidden(true);
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_title, cell->m_desc, cell->m_selImg })
        cell->contentView()->addSubview(view);
    return cell;
}

void PersonalCenterApplyRefundTableViewCell::loadCellData(const std::vector<std::string>& texts, bool isSelect)
{
    if (texts.empty())
        return;
    m_title->setText(texts[0]);
    m_desc->setHidden(texts.size() < 2);
    m_desc->setText(texts.size() >= 2 ? texts[1] : std::string());
    m_selImg->setHidden(!isSelect);
    // The layout depends on whether the description is hidden, so it is redone after every load.
    setNeedsLayout();
}

void PersonalCenterApplyRefundTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    m_selImg->setHidden(!selected);
}

void PersonalCenterApplyRefundTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Leaves a 25pt inset on the left and keeps 50pt on the right for the check mark.
    double textWidth = bounds.width() - 25 - 50;
    if (m_desc->isHidden()) {
        m_title->setFrame(ui::Rect(25, 0, textWidth, bounds.height()));
    } else {
        // The two lines sit around the middle: in a 70pt row the title spans 13 to 35 and the
        // description spans 37 to 55.
        m_title->setFrame(ui::Rect(25, bounds.height() / 2 - 22, textWidth, 22));
        m_desc->setFrame(ui::Rect(25, bounds.height() / 2 + 2, textWidth, 18));
    }
    m_selImg->setFrame(ui::Rect(bounds.width() - 40, bounds.height() / 2 - 10, 20, 20));
}
