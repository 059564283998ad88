/*
 * Builds and fills a selectable ticket row for the share page. make() creates the check box and
 * three 14-point labels and starts the row unchecked. setTicket writes the ticket number and its
 * used state, setTicketIndex writes the "团购券n" name, and setChecked swaps the box image.
 * layoutSubviews places the four items left to right across the row.
 */
#include "groupbuy/coupons/CouponShareCouponCell.h"

#include "orders/records/GrouponTicket.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

CouponShareCouponCell::CouponShareCouponCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<CouponShareCouponCell> CouponShareCouponCell::make()
{
    auto cell = std::make_shared<CouponShareCouponCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_checkBoxImageView = ui::make<ui::ImageView>();
    auto label = [&](const ui::Color& colour) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(14));
        made->setTextColor(colour);
        cell->contentView()->addSubview(made);
        return made;
    };
    cell->contentView()->addSubview(cell->m_checkBoxImageView);
    cell->m_couponNameLabel = label(ui::Color::white(0.369));
    cell->m_couponNumberLabel = label(ui::Color::white(0.169));
    cell->m_couponStateLabel = label(ui::Color::rgb(0.89, 0.361, 0.082));
    cell->setChecked(false);
    return cell;
}

void CouponShareCouponCell::setTicket(std::shared_ptr<ticketModel> ticket)
{
    m_ticket = std::move(ticket);
    m_couponNumberLabel->setText(m_ticket ? m_ticket->ticketNo.value_or("") : std::string());
    // A ticket reads as unused only when its status is exactly "0"; a null ticket, a missing
    // status or any other value shows "已使用".
    bool unused = m_ticket && m_ticket->ticketStatus.value_or("") == "0";
    m_couponStateLabel->setText(unused ? "未使用" : "已使用");
}

void CouponShareCouponCell::setTicketIndex(int64_t index)
{
    m_ticketIndex = index;
    // The index is shown exactly as given; the share page passes the row plus one.
    m_couponNameLabel->setText("团购券" + std::to_string(index));
}

void CouponShareCouponCell::setChecked(bool checked)
{
    m_checked = checked;
    // The unchecked image name differs from the one the address cell uses.
    m_checkBoxImageView->setImage(ui::Image::named(checked ? "CheckBoxOK" : "CheckBoxNorImg"));
}

void CouponShareCouponCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_checkBoxImageView->setFrame(ui::Rect(8, (bounds.height() - 14) / 2, 14, 14));
    // Labels take the fixed Height rather than the bounds, so they stay 50 tall whatever height
    // the row gets; the page gives each ticket row 50.5.
    m_couponNameLabel->setFrame(ui::Rect(30, 0, 60, Height));
    double numberX = 98;
    // The state column is 60 wide against the right margin, and the number fills the gap from x 98
    // to 8 points before it; a 320-wide row puts the state at 252 and makes the number 146 wide.
    double stateX = width - 8 - 60;
    m_couponNumberLabel->setFrame(ui::Rect(numberX, 0, std::max(0.0, stateX - 8 - numberX), Height));
    m_couponStateLabel->setFrame(ui::Rect(stateX, 0, 60, Height));
}
