/*
 * Builds and lays out one row of the bill timeline: make() creates every subview once, a load
 * method fills the texts, and layoutSubviews places everything from the content view's current
 * size. make() must run before either load method or layout, since both use the labels and line
 * views it creates without checking them. Both load methods end in setLines, which shows or hides
 * the connector lines by the row's position. Layout is computed from the cell's bounds each time
 * it runs, so the cell adapts to any row height or width it is given.
 */
#include "home/bills/PropertyBillTableViewCell.h"

#include "app/Common.h"
#include "home/bills/BillListModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// The timeline's vertical axis: the two connector columns sit at x 69 and 70, and the 10-point dot
// is centred on x 70.
constexpr double kTimelineX = 70;
const ui::Color kLine = ui::Color::rgb255(220, 220, 220);
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);

}

// The Default style is passed on; make() adds every custom subview on top of it.
PropertyBillTableViewCell::PropertyBillTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

// Builds a ready cell: no selection highlight, a clear background, and the month, year, lines, dot
// and content box added to the content view.
std::shared_ptr<PropertyBillTableViewCell> PropertyBillTableViewCell::make()
{
    auto cell = std::make_shared<PropertyBillTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    auto content = cell->contentView();
    // Only creates and styles a label; the caller decides which view holds it, since the three
    // right-hand labels go into the content box, not the content view.
    auto label = [&](double size, const ui::Color& color, ui::TextAlignment alignment) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(color);
        made->setTextAlignment(alignment);
        return made;
    };
    // Unlike the label helper, this adds each line view to the content view at once.
    auto line = [&] {
        auto made = ui::make<ui::ImageView>();
        made->setBackgroundColor(kLine);
        content->addSubview(made);
        return made;
    };
    // Month and year share the left column, centred above one another.
    cell->m_month = label(18, ui::Color::rgb255(57, 57, 57), ui::TextAlignment::Center);
    cell->m_year = label(11, ui::Color::gray(), ui::TextAlignment::Center);
    content->addSubview(cell->m_month);
    content->addSubview(cell->m_year);
    cell->m_topLeftLineImgView = line();
    cell->m_topRightLineImgView = line();
    cell->m_bottomLeftLineImgView = line();
    cell->m_bottomRightLineImgView = line();
    cell->m_dot = ui::make<ui::View>();
    cell->m_dot->setBackgroundColor(kOrange);
    // A corner radius of 5 on a 10 by 10 view makes the dot a circle.
    Common::setRoundBorder(*cell->m_dot, 0, 5, kOrange);
    content->addSubview(cell->m_dot);

    cell->m_contentBgView = ui::make<ui::View>();
    cell->m_contentBgView->setBackgroundColor(ui::Color::whiteColor());
    // A white box with a 1-point grey border and small rounded corners holds the charge item, its
    // amount and the paid mark.
    Common::setRoundBorder(*cell->m_contentBgView, 1, 3, kLine);
    content->addSubview(cell->m_contentBgView);
    cell->m_cost = label(14, ui::Color::rgb255(57, 57, 57), ui::TextAlignment::Left);
    cell->m_unpay = label(14, kOrange, ui::TextAlignment::Right);
    cell->m_unPayMarkLabel = label(12, ui::Color::gray(), ui::TextAlignment::Right);
    // These labels are placed inside the box, so their frames in layoutSubviews are relative to
    // the box, not to the cell.
    for (auto& part : { cell->m_cost, cell->m_unpay, cell->m_unPayMarkLabel })
        cell->m_contentBgView->addSubview(part);
    return cell;
}

// The paid mark shows one text when the model reports the bill paid and another otherwise; the
// amount label shows the receivable field, passed through Common::vaildString like the item name.
void PropertyBillTableViewCell::loadCellModelData(const BillListModel& model, int cellType)
{
    m_cost->setText(Common::vaildString(model.fiName));
    m_unpay->setText(Common::vaildString(model.receivable));
    m_month->setText(model.billMonth());
    m_year->setText(model.billYear());
    m_unPayMarkLabel->setText(model.isPaid() ? "已交" : "未交");
    setLines(cellType);
}

// With fewer than two items the charge label is emptied; the other labels keep whatever a previous
// use of the cell left in them.
void PropertyBillTableViewCell::loadCellData(const std::vector<std::string>& items, int cellType)
{
    m_cost->setText(items.size() > 1 ? items[1] : std::string());
    setLines(cellType);
}

// First hides only the two upper lines, Last only the two lower ones, and any other value shows
// all four.
void PropertyBillTableViewCell::setLines(int cellType)
{
    bool top = cellType != First;
    bool bottom = cellType != Last;
    m_topLeftLineImgView->setHidden(!top);
    m_topRightLineImgView->setHidden(!top);
    m_bottomLeftLineImgView->setHidden(!bottom);
    m_bottomRightLineImgView->setHidden(!bottom);
}

void PropertyBillTableViewCell::layoutSubviews()
{
    // Base layout runs first so the content view's bounds are current before they are read.
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    double height = contentView()->bounds().height();
    double middle = height / 2;
    m_month->setFrame(ui::Rect(5, middle - 20, 50, 22));
    m_year->setFrame(ui::Rect(5, middle + 2, 50, 16));
    // Each line is two 1-point columns side by side, at x 69 and x 70, giving a 2-point stroke
    // centred on the dot.
    m_topLeftLineImgView->setFrame(ui::Rect(kTimelineX - 1, 0, 1, middle - 5));
    m_topRightLineImgView->setFrame(ui::Rect(kTimelineX, 0, 1, middle - 5));
    m_bottomLeftLineImgView->setFrame(ui::Rect(kTimelineX - 1, middle + 5, 1, middle - 5));
    m_bottomRightLineImgView->setFrame(ui::Rect(kTimelineX, middle + 5, 1, middle - 5));
    // The dot's frame leaves a 5-point half-size on each side of (70, middle).
    m_dot->setFrame(ui::Rect(kTimelineX - 5, middle - 5, 10, 10));
    double left = kTimelineX + 15;
    // The box starts 15 points right of the axis at x 85 and ends 10 points before the right edge;
    // on a 375-point width it is 280 wide, and the max keeps it from going negative on narrow
    // cells.
    double boxWidth = std::max(0.0, width - left - 10);
    m_contentBgView->setFrame(ui::Rect(left, 8, boxWidth, std::max(0.0, height - 16)));
    double boxHeight = m_contentBgView->bounds().height();
    // For a 280-point box: the item takes x 10 to 140, the amount x 140 to 230, and the 35-point
    // paid mark x 235 to 270.
    m_cost->setFrame(ui::Rect(10, 0, std::max(0.0, boxWidth / 2 - 10), boxHeight));
    m_unpay->setFrame(ui::Rect(boxWidth / 2, 0, std::max(0.0, boxWidth / 2 - 50), boxHeight));
    m_unPayMarkLabel->setFrame(ui::Rect(std::max(0.0, boxWidth - 45), 0, 35, boxHeight));
}
