/*
 * Builds a three-label ticket row: make adds the labels to the content view once, loadCellData
 * writes the ticket's label, number and state, and layoutSubviews spreads them across the row.
 */
#include "groupbuy/GrouponOrderListTableViewCell.h"

#include "orders/records/GrouponTicket.h"
#include "platform/ui/Label.h"

GrouponOrderListTableViewCell::GrouponOrderListTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<GrouponOrderListTableViewCell> GrouponOrderListTableViewCell::make()
{
    auto cell = std::make_shared<GrouponOrderListTableViewCell>();
    auto label = [&](ui::TextAlignment alignment) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(14));
        made->setTextColor(ui::Color::rgb255(57, 57, 57));
        made->setTextAlignment(alignment);
        cell->contentView()->addSubview(made);
        return made;
    };
    cell->m_grouponName = label(ui::TextAlignment::Left);
    cell->m_grouponNo = label(ui::TextAlignment::Left);
    cell->m_grouponState = label(ui::TextAlignment::Right);
    return cell;
}

void GrouponOrderListTableViewCell::loadCellData(const ticketModel& ticket, int64_t num)
{
    // num is shown as given, so 1 gives "团购券1".
    m_grouponName->setText("团购券" + std::to_string(num));
    // A ticket without a number shows an empty label.
    m_grouponNo->setText(ticket.ticketNo.value_or(""));
    m_grouponState->setText("未使用");
}

void GrouponOrderListTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_grouponName->setFrame(ui::Rect(15, 0, 80, bounds.height()));
    // For a 375-wide row: name from x 15 to 95, number from 95 to 280, state from 280 to 360,
    // leaving 15 at the right.
    m_grouponNo->setFrame(ui::Rect(95, 0, bounds.width() - 190, bounds.height()));
    m_grouponState->setFrame(ui::Rect(bounds.width() - 95, 0, 80, bounds.height()));
}
