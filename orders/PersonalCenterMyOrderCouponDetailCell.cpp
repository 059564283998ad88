/*
 * Builds, fills and lays out one groupon-ticket row of the order detail, with its check box.
 * loadCellData starts from reset, picks the plain or bordered background by whether the row is
 * last, and shows the check box only for unused tickets. layoutSubviews shifts the texts right by
 * the check box's width, which is zero when the box is hidden. Taps toggle the box and report the
 * new state through selectGrouponsBlock.
 */
#include "orders/PersonalCenterMyOrderCouponDetailCell.h"

#include "orders/records/GrouponTicket.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

PersonalCenterMyOrderCouponDetailCell::PersonalCenterMyOrderCouponDetailCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyOrderCouponDetailCell> PersonalCenterMyOrderCouponDetailCell::make()
{
    auto cell = std::make_shared<PersonalCenterMyOrderCouponDetailCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    // The middle rows and the last row differ in their frame: the last one closes the ticket block.
    cell->m_bg = ui::make<ui::View>();
    cell->m_bg->setBackgroundColor(ui::Color::whiteColor());
    cell->m_bg1 = ui::make<ui::View>();
    cell->m_bg1->setBackgroundColor(ui::Color::whiteColor());
    // The bordered background frames the last row and stops 5 points short of the row's bottom.
    cell->m_bg1->setBorderWidth(0.5);
    cell->m_bg1->setBorderColor(ui::Color::white(212.0 / 255));
    cell->m_bg1->setCornerRadius(1);
    auto label = [](double size, const ui::Color& colour) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(colour);
        return made;
    };
    cell->m_ticketId = label(14, ui::Color::rgb255(57, 57, 57));
    cell->m_ticketNo = label(13, ui::Color::rgb255(125, 125, 125));
    cell->m_state = label(13, ui::Color::rgb255(246, 131, 29));
    cell->m_state->setTextAlignment(ui::TextAlignment::Right);
    cell->m_checkBoxBtn = ui::Button::make();
    cell->m_checkBoxBtn->setImage(ui::Image::named("checkBoxNO"), ui::Normal);
    cell->m_checkBoxBtn->setImage(ui::Image::named("checkBoxOK"), ui::Selected);
    // Weak capture, because the cell owns the button and the button owns this closure.
    std::weak_ptr<PersonalCenterMyOrderCouponDetailCell> weak = cell;
    cell->m_checkBoxBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto row = weak.lock())
            row->checkBoxBtnClickHandler();
    });
    // Backgrounds go in first so the texts and the box draw above them.
    for (std::shared_ptr<ui::View> view : { cell->m_bg, cell->m_bg1 })
        content->addSubview(view);
    for (auto& view : { cell->m_ticketId, cell->m_ticketNo, cell->m_state })
        content->addSubview(view);
    content->addSubview(cell->m_checkBoxBtn);
    cell->reset();
    return cell;
}

void PersonalCenterMyOrderCouponDetailCell::reset()
{
    m_ticketId->setText("");
    m_ticketNo->setText("");
    m_state->setText("");
    m_checkBoxBtn->setSelected(false);
    m_checkBoxBtn->setHidden(true);
    m_checkBoxWidth = 0;
    m_bg->setHidden(false);
    m_bg1->setHidden(true);
}

void PersonalCenterMyOrderCouponDetailCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    reset();
}

void PersonalCenterMyOrderCouponDetailCell::loadCellData(const ticketModel& ticket, long index, bool isButtom)
{
    reset();
    m_bg->setHidden(isButtom);
    m_bg1->setHidden(!isButtom);
    // The index is printed as passed, with no offset.
    m_ticketId->setText("团购券" + std::to_string(index));
    m_ticketNo->setText(ticket.ticketNo.value_or(""));
    m_state->setText(ticketModel::statusName(ticket.ticketStatus));
    // Only an unused ticket can be refunded; the others give the check box's room to the texts.
    bool unused = ticket.ticketStatus == "0";
    m_checkBoxBtn->setHidden(!unused);
    m_checkBoxWidth = unused ? CheckBoxWidth : 0;
    // A used ticket's isSelected is ignored, so a hidden box is never selected.
    m_checkBoxBtn->setSelected(unused && ticket.isSelected);
    // The check box width moves the texts, so the row must lay out again.
    setNeedsLayout();
}

void PersonalCenterMyOrderCouponDetailCell::checkBoxBtnClickHandler()
{
    bool selected = !m_checkBoxBtn->isSelected();
    m_checkBoxBtn->setSelected(selected);
    // The cell does not write ticket.isSelected. Unless the block's owner records the choice, the
    // next loadCellData shows the ticket's stored value.
    if (selectGrouponsBlock)
        selectGrouponsBlock(selected);
}

void PersonalCenterMyOrderCouponDetailCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_bg->setFrame(ui::Rect(10, 0, std::max(0.0, width - 20), bounds.height()));
    m_bg1->setFrame(ui::Rect(10, 0, std::max(0.0, width - 20), bounds.height() - 5));
    m_checkBoxBtn->setFrame(ui::Rect(15, 20, m_checkBoxWidth, 36));
    // Texts start 20 points in, plus the box width. With the box hidden, the number label spans
    // width minus 130, which is 245 points on a 375-point row.
    double left = 20 + m_checkBoxWidth;
    m_ticketId->setFrame(ui::Rect(left, 12, 120, 22));
    m_ticketNo->setFrame(ui::Rect(left, 38, std::max(0.0, width - left - 110), 22));
    m_state->setFrame(ui::Rect(width - 100, 26, 80, 22));
}
