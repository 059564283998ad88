/*
 * A grid cell showing a coloured square with an icon centred in it and a title under the square.
 * make builds the views once, loadCellData fills them, and layoutSubviews sizes everything from
 * the cell's bounds.
 */
#include "home/service/ConvenienceDefaultCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

std::shared_ptr<ConvenienceDefaultCollectionViewCell> ConvenienceDefaultCollectionViewCell::make()
{
    std::shared_ptr<ConvenienceDefaultCollectionViewCell> cell(new ConvenienceDefaultCollectionViewCell);
    cell->m_bgView = ui::make<ui::View>();
    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_title = ui::make<ui::Label>();
    cell->m_title->setFont(ui::Font::systemFont(13));
    cell->m_title->setTextAlignment(ui::TextAlignment::Center);
    cell->m_bgView->addSubview(cell->m_icon);
    cell->contentView()->addSubview(cell->m_bgView);
    cell->contentView()->addSubview(cell->m_title);
    return cell;
}

void ConvenienceDefaultCollectionViewCell::loadCellData(
    const ui::Color& color, const std::string& imageName, const std::string& title)
{
    m_bgView->setBackgroundColor(color);
    m_icon->setImage(ui::Image::named(imageName));
    m_title->setText(title);
}

void ConvenienceDefaultCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto size = bounds().size;
    // The square is the smaller of the width less 20 and the height less 30, and never negative.
    // For example, a 90 by 110 cell gives 70, placed at x 10, with a 35-wide icon at 17.5 and the
    // title at y 78.
    double side = std::max(0.0, std::min(size.width - 20, size.height - 30));
    m_bgView->setFrame(ui::Rect((size.width - side) / 2, 5, side, side));
    m_icon->setFrame(ui::Rect(side / 4, side / 4, side / 2, side / 2));
    m_title->setFrame(ui::Rect(0, side + 8, size.width, 20));
}
