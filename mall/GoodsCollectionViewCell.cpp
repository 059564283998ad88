/*
 * Builds and fills a goods tile. make has awakeFromNib add a cropped picture with a button over
 * it, name and price labels, and a cart button. Both buttons reach their blocks through the click
 * handlers while holding the cell weakly. loadCellData shows the first picture and either the
 * special or the plain price. layoutSubviews stacks everything below a picture sized from the
 * tile's width.
 */
#include "mall/GoodsCollectionViewCell.h"

#include "app/Common.h"
#include "app/UILabelPrice.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<GoodsCollectionViewCell> GoodsCollectionViewCell::make()
{
    std::shared_ptr<GoodsCollectionViewCell> cell(new GoodsCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

void GoodsCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_picture = ui::make<ui::ImageView>();
    m_picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_picture->setClipsToBounds(true);
    content->addSubview(m_picture);
    // shared_from_this needs the cell already owned by a shared_ptr, which is why make creates it
    // before calling awakeFromNib.
    std::weak_ptr<GoodsCollectionViewCell> weak = std::static_pointer_cast<GoodsCollectionViewCell>(shared_from_this());
    m_goodsImgBtn = ui::Button::make();
    m_goodsImgBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->goodsImgBtnClickHandler();
    });
    content->addSubview(m_goodsImgBtn);
    m_goodsName = ui::make<ui::Label>();
    m_goodsName->setFont(ui::Font::systemFont(14));
    m_goodsName->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_goodsName->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    content->addSubview(m_goodsName);
    m_goodsPrice = ui::make<ui::Label>();
    m_goodsPrice->setFont(ui::Font::systemFont(14));
    m_goodsPrice->setTextColor(ui::Color::rgb255(246, 131, 29));
    content->addSubview(m_goodsPrice);
    m_cartBtn = ui::Button::make();
    m_cartBtn->setImage(ui::Image::named("MyShoppingCart"));
    m_cartBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->cartBtnClickHandler();
    });
    content->addSubview(m_cartBtn);
}

void GoodsCollectionViewCell::loadCellData(const WaresList& goods)
{
    // goodsUrl may hold several comma-separated pictures, and only the first is shown. With no
    // goodsUrl the list holds one empty path, so front() has an element to read.
    auto pictures = goods.goodsUrl ? GoodsPacking::split(*goods.goodsUrl, ",") : std::vector<std::string> { "" };
    m_picture->setImageURL(Common::setCorrectURL(pictures.front()), ui::Image::named("DefaultImg"));
    m_goodsName->setText(goods.goodsName.value_or(""));
    // Status "1" hands both prices to Price::setNewPrice. Otherwise the plain price shows after a
    // yen sign, and a missing price leaves just the sign.
    if (goods.specialOfferStatus == "1")
        Price::setNewPrice(*m_goodsPrice, goods.specialOfferPrice, goods.goodsPrice.value_or(""));
    else
        m_goodsPrice->setText("¥" + goods.goodsPrice.value_or(""));
}

void GoodsCollectionViewCell::goodsImgBtnClickHandler()
{
    if (goodsImgBtnClickBlock)
        goodsImgBtnClickBlock();
}

void GoodsCollectionViewCell::cartBtnClickHandler()
{
    if (cartBtnClickBlock)
        cartBtnClickBlock();
}

void GoodsCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Everything follows from the width. In a 187.5-wide tile, side is 177.5 and the picture is
    // 177.5 by 167.5 at (5, 5). The name sits at y 177.5, the price at y 199.5, and the cart
    // button at (143.5, 183.5).
    double side = bounds.width() - 10;
    m_picture->setFrame(ui::Rect(5, 5, side, side - 10));
    // Copies the picture's frame, so it must come after the picture's setFrame.
    m_goodsImgBtn->setFrame(m_picture->frame());
    m_goodsName->setFrame(ui::Rect(10, side, bounds.width() - 20, 22));
    m_goodsPrice->setFrame(ui::Rect(10, side + 22, bounds.width() - 56, 22));
    m_cartBtn->setFrame(ui::Rect(bounds.width() - 44, side + 6, 40, 40));
}
