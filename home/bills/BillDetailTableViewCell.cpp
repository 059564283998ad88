/*
 * Builds a bill line cell from three labels and fills them from a BillListModel: the charge item
 * and date, the receivable, and that same receivable again only when the line is settled. Cells
 * must come from make, because the constructor creates no labels. Layout splits the width into
 * four columns.
 */
#include "home/bills/BillDetailTableViewCell.h"

#include "app/Common.h"
#include "home/bills/BillListModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

BillDetailTableViewCell::BillDetailTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<BillDetailTableViewCell> BillDetailTableViewCell::make()
{
    auto cell = std::make_shared<BillDetailTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    // The lambda captures content by reference, which holds only while make runs.
    auto add = [&](ui::TextAlignment alignment) {
        auto label = ui::make<ui::Label>();
        label->setFont(ui::Font::systemFont(14));
        label->setTextAlignment(alignment);
        label->setTextColor(ui::Color::rgb255(57, 57, 57));
        content->addSubview(label);
        return label;
    };
    cell->m_title = add(ui::TextAlignment::Left);
    cell->m_currentCost = add(ui::TextAlignment::Center);
    cell->m_paidCost = add(ui::TextAlignment::Right);
    return cell;
}

void BillDetailTableViewCell::loadCellData(const BillListModel& model)
{
    m_title->setText(Common::vaildString(model.fiName) + " " + Common::vaildString(model.billDate));
    m_currentCost->setText("￥" + Common::vaildString(model.receivable));
    // An unsettled line shows "￥0". The amount text is shown as sent, not reformatted.
    m_paidCost->setText(model.isSettled() ? "￥" + Common::vaildString(model.receivable) : std::string("￥0"));
}

void BillDetailTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    // With a width of 350, each column is 80. The title takes 15 to 175, the current cost 175 to
    // 255, and the paid cost 255 to 335. max keeps narrow widths at 0.
    double column = std::max(0.0, (width - 30) / 4);
    m_title->setFrame(ui::Rect(15, 0, 2 * column, Height));
    m_currentCost->setFrame(ui::Rect(15 + 2 * column, 0, column, Height));
    m_paidCost->setFrame(ui::Rect(15 + 3 * column, 0, column, Height));
}
