/*
 * Builds and fills one goods row. make constructs the cell and runs awakeFromNib once, which
 * creates a bordered white card holding an image and two labels. loadCellData puts one WaresList
 * into those views, and layoutSubviews places them from the content view's size on each layout
 * pass.
 */
#include "mall/stores/GoodsForSaleTableViewCell.h"

#include "app/Common.h"
#include "mall/WaresList.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

GoodsForSaleTableViewCell::GoodsForSaleTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "GoodsForSaleTableViewCell")
{
}

// The constructor is private, so this is the way to get a cell; the table's registered factory
// calls it, and the subviews exist only after awakeFromNib has run here.
std::shared_ptr<GoodsForSaleTableViewCell> GoodsForSaleTableViewCell::make()
{
    std::shared_ptr<GoodsForSaleTableViewCell> cell(new GoodsForSaleTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void GoodsForSaleTableViewCell::awakeFromNib()
{
    m_bgCellView = ui::make<ui::View>();
    m_bgCellView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_bgCellView, 1, 5, ui::Color::rgb255(225, 225, 225));
    m_bgCellView->setClipsToBounds(true);
    contentView()->addSubview(m_bgCellView);
    m_goodsImageView = ui::make<ui::ImageView>();
    m_goodsImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_goodsImageView->setClipsToBounds(true);
    m_bgCellView->addSubview(m_goodsImageView);
    m_goodsNameLabel = ui::make<ui::Label>();
    m_goodsNameLabel->setFont(ui::Font::systemFont(14));
    m_goodsNameLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_bgCellView->addSubview(m_goodsNameLabel);
    m_goodsAmountLabel = ui::make<ui::Label>();
    m_goodsAmountLabel->setFont(ui::Font::systemFont(14));
    m_goodsAmountLabel->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_bgCellView->addSubview(m_goodsAmountLabel);
}

// A missing name or price is shown as empty text, so a reused row does not keep the last goods'
// value; the placeholder image shows until the URL loads.
void GoodsForSaleTableViewCell::loadCellData(const WaresList& goods)
{
    m_goodsImageView->setImageURL(Common::setCorrectURL(goods.goodsUrl), ui::Image::named("DefaultImg"));
    m_goodsNameLabel->setText(goods.goodsName.value_or(""));
    m_goodsAmountLabel->setText(goods.goodsPrice.value_or(""));
}

void GoodsForSaleTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_bgCellView->setFrame(ui::Rect(10, 5, bounds.width() - 20, bounds.height() - 10));
    // The picture is a square as high as the card less its 5-point insets. In a 100-point row on a
    // 375-point screen the card is 355 by 90 and the picture 80 by 80; both labels start at x 95
    // and are 250 wide, and the price sits at y 58.
    double side = bounds.height() - 20;
    m_goodsImageView->setFrame(ui::Rect(5, 5, side, side));
    m_goodsNameLabel->setFrame(ui::Rect(side + 15, 10, bounds.width() - side - 45, 22));
    m_goodsAmountLabel->setFrame(ui::Rect(side + 15, side - 22, bounds.width() - side - 45, 22));
}
