/*
 * Builds a payment record cell with four labels in two rows: type and amount above, date and state
 * below. loadCellData fills them from a PaymentHistoryModel, and the state code picks both the
 * state's text and its color. Cells must come from make, because the constructor creates no
 * labels.
 */
#include "home/bills/BillHistoryTableViewCell.h"

#include "app/Common.h"
#include "home/bills/PaymentHistoryModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Every label starts dark gray; loadCellData recolors the state label.
std::shared_ptr<ui::Label> addLabel(ui::View& parent, double size, ui::TextAlignment alignment)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextAlignment(alignment);
    label->setTextColor(ui::Color::rgb255(57, 57, 57));
    parent.addSubview(label);
    return label;
}

}

BillHistoryTableViewCell::BillHistoryTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<BillHistoryTableViewCell> BillHistoryTableViewCell::make()
{
    auto cell = std::make_shared<BillHistoryTableViewCell>();
    auto content = cell->contentView();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_payType = addLabel(*content, 15, ui::TextAlignment::Left);
    cell->m_money = addLabel(*content, 15, ui::TextAlignment::Right);
    cell->m_date = addLabel(*content, 13, ui::TextAlignment::Left);
    cell->m_state = addLabel(*content, 13, ui::TextAlignment::Right);
    return cell;
}

void BillHistoryTableViewCell::loadCellData(const PaymentHistoryModel& model)
{
    m_payType->setText(Common::vaildString(model.paymentTypeName));
    // The amount is shown as sent, not reformatted.
    m_money->setText("￥" + Common::vaildString(model.payMentAmount));
    m_date->setText(Common::vaildString(model.payMentDate));
    // "1" is unconfirmed and shown red, "2" is confirmed and shown gray. Any other value reads as
    // settled, in red. The color is set in every branch, so a reused cell never keeps the last
    // record's color.
    if (model.state == "1") {
        m_state->setText("未确认");
        m_state->setTextColor(ui::Color::redColor());
    } else if (model.state == "2") {
        m_state->setText("已确认");
        m_state->setTextColor(ui::Color::darkGray());
    } else {
        m_state->setText("已结算");
        m_state->setTextColor(ui::Color::redColor());
    }
}

void BillHistoryTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    // With a width of 350, half is 160. Type and amount share the top row equally. Below, the date
    // gets 40 more than half, so the state takes 215 to 335. max keeps the state's width from
    // going negative when half is under 40.
    double half = std::max(0.0, (width - 30) / 2);
    m_payType->setFrame(ui::Rect(15, 8, half, 24));
    m_money->setFrame(ui::Rect(15 + half, 8, half, 24));
    m_date->setFrame(ui::Rect(15, 34, half + 40, 20));
    m_state->setFrame(ui::Rect(15 + half + 40, 34, std::max(0.0, half - 40), 20));
}
