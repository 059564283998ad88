#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ExpressTypeModel;

namespace ui {
class ImageView;
class Label;
}

// One delivery method in the picker: its name on the left, its price on the right.
class ExpressTypeTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "ExpressTypeTableViewCell";
    static constexpr double Height = 50;

    ExpressTypeTableViewCell();

    const char* className() const override { return "ExpressTypeTableViewCell"; }

    void loadCellData(const ExpressTypeModel& method);

    std::shared_ptr<ui::Label> expressTypeLabel() const { return m_expressTypeLabel; }
    std::shared_ptr<ui::Label> expressPriceLabel() const { return m_expressPriceLabel; }
    std::shared_ptr<ui::ImageView> selectedTypeImageView() const { return m_selectedTypeImageView; }

    // "￥%.2f" of a price text; text that is not a number shows 0.00.
    static std::string priceText(const std::optional<std::string>& price);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_expressTypeLabel;
    std::shared_ptr<ui::Label> m_expressPriceLabel;
    std::shared_ptr<ui::ImageView> m_selectedTypeImageView;
};
