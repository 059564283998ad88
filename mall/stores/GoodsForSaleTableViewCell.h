#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class WaresList;

namespace ui {
class ImageView;
class Label;
class View;
}

// A row of a store's goods: a rounded card with the picture, the name and the price as the server wrote it.
class GoodsForSaleTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 100 };

    static std::shared_ptr<GoodsForSaleTableViewCell> make();

    const char* className() const override { return "GoodsForSaleTableViewCell"; }

    void loadCellData(const WaresList& goods);

    const std::shared_ptr<ui::View>& bgCellView() const { return m_bgCellView; }
    const std::shared_ptr<ui::ImageView>& goodsImageView() const { return m_goodsImageView; }
    const std::shared_ptr<ui::Label>& goodsNameLabel() const { return m_goodsNameLabel; }
    const std::shared_ptr<ui::Label>& goodsAmountLabel() const { return m_goodsAmountLabel; }

    void layoutSubviews() override;

private:
    GoodsForSaleTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::View> m_bgCellView;
    std::shared_ptr<ui::ImageView> m_goodsImageView;
    std::shared_ptr<ui::Label> m_goodsNameLabel;
    std::shared_ptr<ui::Label> m_goodsAmountLabel;
};
