#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

class WaresList;

namespace ui {
class ImageView;
class Label;
class View;
}

// A goods tile of the three-column store goods grid: picture, name, actual price and price, with the grid's
// lines drawn by the tiles themselves.
class StoreCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr int kColumns { 3 };

    static std::shared_ptr<StoreCollectionViewCell> make();

    const char* className() const override { return "StoreCollectionViewCell"; }

    // The tile at cellId (from 0) of a grid of totalCount goods. Only the grid's own layout (isHomeView off)
    // is drawn.
    void loadCellData(const WaresList& goods, bool isHomeView, int cellId, int totalCount);

    // The line rule: no vertical line after the third tile of a row; no bottom line in a grid of three goods
    // or fewer, nor on the tiles of an unfinished last row.
    static bool showsVerticalLine(int cellId);
    static bool showsBottomLine(int cellId, int totalCount);

    const std::shared_ptr<ui::Label>& name() const { return m_name; }
    const std::shared_ptr<ui::Label>& price() const { return m_price; }
    const std::shared_ptr<ui::Label>& saleCount() const { return m_saleCount; }
    const std::shared_ptr<ui::View>& bottomLineView() const { return m_bottomLineView; }
    const std::shared_ptr<ui::View>& verticalLineImg() const { return m_verticalLineImg; }

    void layoutSubviews() override;

private:
    StoreCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_price;
    std::shared_ptr<ui::Label> m_saleCount;
    std::shared_ptr<ui::View> m_bottomLineView;
    std::shared_ptr<ui::View> m_horizonLineImg;
    std::shared_ptr<ui::View> m_verticalLineImg;
};
