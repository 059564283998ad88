/*
 * Declares the tile for one recommended goods in the cart's collection strip. It is registered
 * under Identifier, filled by loadCellData, and exposes its picture, name and price views.
 */
#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

class RecommendGoods;

namespace ui {
class ImageView;
class Label;
}

// A recommended goods in the strip below the cart: picture, name and price.
class ShoppingCartCollectionViewCell : public ui::CollectionViewCell {
public:
    // The reuse identifier for registering and dequeuing the tile.
    static constexpr const char* Identifier = "ShoppingCartCollectionViewCell";

    ShoppingCartCollectionViewCell();

    const char* className() const override { return "ShoppingCartCollectionViewCell"; }

    void loadCellData(const RecommendGoods& goods);

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> name() const { return m_name; }
    std::shared_ptr<ui::Label> price() const { return m_price; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_price;
};
