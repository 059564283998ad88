/*
 * Builds a recommended-goods tile, fills it from a RecommendGoods and stacks picture, name and
 * price inside a 5-point margin. loadCellData shows only the first picture of the comma-joined
 * list, with a default image given for the image view.
 */
#include "checkout/cart/ShoppingCartCollectionViewCell.h"

#include "app/Common.h"
#include "checkout/cart/RecommendGoods.h"
#include "mall/GoodsPacking.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ShoppingCartCollectionViewCell::ShoppingCartCollectionViewCell()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_icon = ui::make<ui::ImageView>();
    m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_icon->setClipsToBounds(true);
    m_name = ui::make<ui::Label>();
    m_name->setFont(ui::Font::systemFont(12));
    m_name->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_name->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_price = ui::make<ui::Label>();
    m_price->setFont(ui::Font::systemFont(12));
    m_price->setTextColor(ui::Color::rgb255(246, 131, 29));
    content->addSubview(m_icon);
    content->addSubview(m_name);
    content->addSubview(m_price);
}

void ShoppingCartCollectionViewCell::loadCellData(const RecommendGoods& goods)
{
    // When the pictures are absent, the list holds one empty string, so front() has an element in
    // that case.
    auto pictures = goods.goodsPic ? GoodsPacking::split(*goods.goodsPic, ",") : std::vector<std::string> { "" };
    m_icon->setImageURL(Common::setCorrectURL(pictures.front()), ui::Image::named("ShopCartWaresDefaultImg"));
    m_name->setText(goods.goodsName.value_or(""));
    // When the price is absent, the label shows only the yuan sign.
    m_price->setText("￥" + goods.goodsPrice.value_or(""));
}

void ShoppingCartCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The picture spans the width less 5 on each side and the full height except the bottom 50.
    // The name sits at height - 42 and the price at height - 22. For example, 110 x 160 gives a
    // 100 x 110 picture.
    double side = std::max(0.0, bounds.width() - 10);
    m_icon->setFrame(ui::Rect(5, 5, side, std::max(0.0, bounds.height() - 50)));
    m_name->setFrame(ui::Rect(5, bounds.height() - 42, side, 18));
    m_price->setFrame(ui::Rect(5, bounds.height() - 22, side, 18));
}
