/*
 * Builds a ticket row for a paid order. make() creates a dark position label and an orange,
 * right-aligned number label, loadCellData fills both from a ticketModel and its row, and
 * layoutSubviews splits the row into two halves.
 */
#include "groupbuy/GrouponTicketTableViewCell.h"

#include "orders/records/GrouponTicket.h"
#include "platform/ui/Label.h"

#include <algorithm>

GrouponTicketTableViewCell::GrouponTicketTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<GrouponTicketTableViewCell> GrouponTicketTableViewCell::make()
{
    auto cell = std::make_shared<GrouponTicketTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_positionLabel = ui::make<ui::Label>();
    cell->m_positionLabel->setFont(ui::Font::systemFont(15));
    cell->m_positionLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_ticketNoLabel = ui::make<ui::Label>();
    cell->m_ticketNoLabel->setFont(ui::Font::systemFont(15));
    cell->m_ticketNoLabel->setTextColor(ui::Color::rgb255(235, 114, 25));
    cell->m_ticketNoLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->contentView()->addSubview(cell->m_positionLabel);
    cell->contentView()->addSubview(cell->m_ticketNoLabel);
    return cell;
}

void GrouponTicketTableViewCell::loadCellData(const ticketModel& ticket, int row)
{
    // Rows count from 0, so row 0 reads "团购券1".
    m_positionLabel->setText("团购券" + std::to_string(row + 1));
    m_ticketNoLabel->setText(ticket.ticketNo.value_or(""));
}

void GrouponTicketTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Each label gets half the width less the 15-point inset; in a 320-wide row both are 145 wide,
    // and the number runs from x 160 to 305, ending 15 short of the right edge.
    double half = std::max(0.0, bounds.width() / 2 - 15);
    m_positionLabel->setFrame(ui::Rect(15, 0, half, bounds.height()));
    m_ticketNoLabel->setFrame(ui::Rect(bounds.width() / 2, 0, half, bounds.height()));
}
