/*
 * Builds one row of a post's handling history. make adds an orange round dot, a two-line
 * description label and a grey date label on a white background. loadCellData fills the labels
 * from one OrderTrackModel step. layoutSubviews places the dot at the left and the two labels in a
 * column beside it.
 */
#include "home/repairs/MyPostRepairFollowTableViewCell.h"

#include "app/OrderTrackModel.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The x where both labels start, just past the dot, which spans 15 to 25.
constexpr double kTextX = 36;

}

MyPostRepairFollowTableViewCell::MyPostRepairFollowTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<MyPostRepairFollowTableViewCell> MyPostRepairFollowTableViewCell::make()
{
    auto cell = std::make_shared<MyPostRepairFollowTableViewCell>(ReuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_dot = ui::make<ui::View>();
    cell->m_dot->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    // A corner radius of half the dot's 10-point side turns the square into a circle.
    cell->m_dot->setCornerRadius(5);
    cell->contentView()->addSubview(cell->m_dot);
    cell->m_postRepairDetail = ui::make<ui::Label>();
    cell->m_postRepairDetail->setFont(ui::Font::systemFont(14));
    cell->m_postRepairDetail->setTextColor(ui::Color::white(57.0 / 255));
    // The description wraps onto at most two lines.
    cell->m_postRepairDetail->setNumberOfLines(2);
    cell->contentView()->addSubview(cell->m_postRepairDetail);
    cell->m_postRepairDate = ui::make<ui::Label>();
    cell->m_postRepairDate->setFont(ui::Font::systemFont(12));
    cell->m_postRepairDate->setTextColor(ui::Color::white(140.0 / 255));
    cell->contentView()->addSubview(cell->m_postRepairDate);
    return cell;
}

void MyPostRepairFollowTableViewCell::loadCellData(const OrderTrackModel& step)
{
    // A missing description or date gives an empty label, so a reused cell does not keep old text.
    m_postRepairDetail->setText(step.trackDesc.value_or(""));
    m_postRepairDate->setText(step.submitDate.value_or(""));
}

void MyPostRepairFollowTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The labels run from x 36 to 15 short of the right edge: a 375-wide row gives 324.
    double width = std::max(0.0, bounds.width() - kTextX - 15);
    m_dot->setFrame(ui::Rect(15, 14, 10, 10));
    // The description spans y 6 to 44 and the date 44 to 64, within the 70-point row.
    m_postRepairDetail->setFrame(ui::Rect(kTextX, 6, width, 38));
    m_postRepairDate->setFrame(ui::Rect(kTextX, 44, width, 20));
}
