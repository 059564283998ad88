#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ShopCartModel;

namespace ui {
class ImageView;
class Label;
}

// One goods line of a seller group on the confirm-order page: picture, name, style chips, unit price (the
// special price beside the struck-through price while the line uses its right) and quantity.
class ConfirmOrderTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "ConfirmOrderTableViewCell";
    static constexpr double Height = 90;

    ConfirmOrderTableViewCell();

    const char* className() const override { return "ConfirmOrderTableViewCell"; }
    void layoutSubviews() override;

    void loadCellData(const ShopCartModel& line);

    std::shared_ptr<ui::ImageView> goodsImg() const { return m_goodsImg; }
    std::shared_ptr<ui::Label> goodsName() const { return m_goodsName; }
    std::shared_ptr<ui::Label> goodsPrice() const { return m_goodsPrice; }
    std::shared_ptr<ui::Label> goodsCount() const { return m_goodsCount; }
    std::shared_ptr<ui::View> labelView() const { return m_labelView; }

private:
    std::shared_ptr<ui::ImageView> m_goodsImg;
    std::shared_ptr<ui::Label> m_goodsName;
    std::shared_ptr<ui::Label> m_goodsPrice;
    std::shared_ptr<ui::Label> m_goodsCount;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::View> m_hLine;
};
