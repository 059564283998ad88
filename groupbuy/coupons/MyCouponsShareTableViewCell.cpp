/*
 * Builds and fills the rows of the share list: make creates the tick image, the position label and
 * the grey title label once and adds them to the content view, loadCellData changes only their
 * text, setSelected ties the tick's visibility to the row's selection, and layoutSubviews places
 * the three side by side.
 */
#include "groupbuy/coupons/MyCouponsShareTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

MyCouponsShareTableViewCell::MyCouponsShareTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<MyCouponsShareTableViewCell> MyCouponsShareTableViewCell::make()
{
    auto cell = std::make_shared<MyCouponsShareTableViewCell>();
    // Selection style None keeps the row from highlighting, while setSelected still shows or hides
    // the tick.
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_check = ui::make<ui::ImageView>();
    cell->m_check->setImage(ui::Image::named("CheckBoxOK"));
    cell->m_check->setHidden(true);
    cell->m_index = ui::make<ui::Label>();
    cell->m_index->setFont(ui::Font::systemFont(14));
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(14));
    cell->m_title->setTextColor(ui::Color::white(0.369));
    cell->contentView()->addSubview(cell->m_check);
    cell->contentView()->addSubview(cell->m_index);
    cell->contentView()->addSubview(cell->m_title);
    return cell;
}

void MyCouponsShareTableViewCell::loadCellData(int64_t index, const std::string& title)
{
    // index is shown as given, so a caller passing row + 1 gets "团购券1" on the first row.
    m_index->setText("团购券" + std::to_string(index));
    m_title->setText(title);
}

void MyCouponsShareTableViewCell::setSelected(bool selected, bool animated)
{
    ui::TableViewCell::setSelected(selected, animated);
    // The guard covers a selection change on a cell whose tick was never built, as for one
    // constructed without make.
    if (m_check)
        m_check->setHidden(!selected);
}

void MyCouponsShareTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The tick is centred vertically: in a 44-point row it sits at y = (44 - 15) / 2 = 14.5. The
    // index then runs from 35 for 80 points, and the title from 115 to 15 points short of the
    // right edge.
    m_check->setFrame(ui::Rect(10, (bounds.height() - 15) / 2, 15, 15));
    m_index->setFrame(ui::Rect(35, 0, 80, bounds.height()));
    m_title->setFrame(ui::Rect(115, 0, bounds.width() - 130, bounds.height()));
}
