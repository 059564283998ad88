/*
 * Declares the goods tile, which callers get from make and fill with loadCellData. They react to
 * taps by setting the two public blocks, and the click handlers call these only when they are set.
 */
#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <functional>
#include <memory>

// Only declared here, since loadCellData takes it by reference.
class WaresList;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A goods tile: picture, name, price and a cart button. The picture and the cart button run their blocks.
class GoodsCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<GoodsCollectionViewCell> make();

    const char* className() const override { return "GoodsCollectionViewCell"; }

    void loadCellData(const WaresList& goods);
    void goodsImgBtnClickHandler();
    void cartBtnClickHandler();

    // Run by goodsImgBtnClickHandler; an empty function makes a picture tap do nothing.
    std::function<void()> goodsImgBtnClickBlock;
    std::function<void()> cartBtnClickBlock;
    void setGoodsImgBtnClickBlock(std::function<void()> block) { goodsImgBtnClickBlock = std::move(block); }
    void setCartBtnClickBlock(std::function<void()> block) { cartBtnClickBlock = std::move(block); }

    const std::shared_ptr<ui::ImageView>& picture() const { return m_picture; }
    const std::shared_ptr<ui::Label>& goodsName() const { return m_goodsName; }
    const std::shared_ptr<ui::Label>& goodsPrice() const { return m_goodsPrice; }
    const std::shared_ptr<ui::Button>& cartBtn() const { return m_cartBtn; }
    const std::shared_ptr<ui::Button>& goodsImgBtn() const { return m_goodsImgBtn; }

    void layoutSubviews() override;

private:
    // Private, so a tile exists only through make, which then builds its subviews.
    GoodsCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::Button> m_goodsImgBtn;
    std::shared_ptr<ui::Label> m_goodsName;
    std::shared_ptr<ui::Label> m_goodsPrice;
    std::shared_ptr<ui::Button> m_cartBtn;
};
