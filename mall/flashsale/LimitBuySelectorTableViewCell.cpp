/*
 * Builds and fills a row of the sort drop-down. make creates the cell and then awakeFromNib, which
 * makes the name label and the tick image, hidden at first. loadCellData sets the name and the
 * selection from the entry's "1" or "0" text. categorySelected shows the tick and turns the name
 * orange, or hides the tick and greys the name.
 */
#include "mall/flashsale/LimitBuySelectorTableViewCell.h"

#include "mall/flashsale/LimitBuySelector.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<LimitBuySelectorTableViewCell> LimitBuySelectorTableViewCell::make()
{
    auto cell = std::shared_ptr<LimitBuySelectorTableViewCell>(new LimitBuySelectorTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void LimitBuySelectorTableViewCell::awakeFromNib()
{
    m_categoryNameLabel = ui::make<ui::Label>();
    m_categoryNameLabel->setFont(ui::Font::systemFont(14));
    m_categoryNameLabel->setTextColor(ui::Color::rgb255(48, 48, 48));
    contentView()->addSubview(m_categoryNameLabel);
    m_typeSelected = ui::make<ui::ImageView>();
    m_typeSelected->setImage(ui::Image::named("checkBoxOK"));
    m_typeSelected->setHidden(true);
    contentView()->addSubview(m_typeSelected);
}

void LimitBuySelectorTableViewCell::loadCellData(const LimitBuySelector& selector)
{
    m_categoryNameLabel->setText(selector.categoryName);
    // Any other isSelected text leaves the tick and colour as this reused cell last had them.
    if (selector.isSelected == "1")
        categorySelected(true);
    else if (selector.isSelected == "0")
        categorySelected(false);
}

void LimitBuySelectorTableViewCell::categorySelected(bool selected)
{
    m_typeSelected->setHidden(!selected);
    m_categoryNameLabel->setTextColor(selected ? ui::Color::rgb255(246, 131, 29) : ui::Color::rgb255(48, 48, 48));
}

void LimitBuySelectorTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The label leaves 60 points on the right for the tick; max keeps its width from going
    // negative on narrow bounds.
    m_categoryNameLabel->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - 60), bounds.height()));
    // A 16-point tick, centred vertically, 35 points in from the right edge: at width 320 its x is
    // 285.
    m_typeSelected->setFrame(ui::Rect(bounds.width() - 35, (bounds.height() - 16) / 2, 16, 16));
}
