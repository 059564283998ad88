#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class CartCountButton;
class ShopCartModel;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A goods line of the cart: check box, picture, name, style chips, unit price, line amount and the quantity
// stepper. The row reports the resident's tick through its block; the cart page decides what it means and
// sets the shown tick when it draws the row.
class ShoppingCartTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "ShoppingCartTableViewCell";
    static constexpr double Height = 90;

    ShoppingCartTableViewCell();

    const char* className() const override { return "ShoppingCartTableViewCell"; }

    void loadCellData(const ShopCartModel& line);
    // The unit price (the special price beside the struck-through price while the line uses its right) and
    // the line's amount.
    void resetShowPrice(const ShopCartModel& line);
    void setCheckBoxSelectStatus(bool selected);
    void setCheckBoxSelected();
    void checkBoxClickHandler();

    void setCheckBoxStatusChangeBlock(std::function<void(bool)> block) { checkBoxStatusChangeBlock = std::move(block); }
    std::function<void(bool)> checkBoxStatusChangeBlock;

    std::shared_ptr<ui::Button> checkBox() const { return m_checkBox; }
    std::shared_ptr<ui::ImageView> waresImgView() const { return m_waresImgView; }
    std::shared_ptr<ui::Label> waresName() const { return m_waresName; }
    std::shared_ptr<ui::Label> waresMoney() const { return m_waresMoney; }
    std::shared_ptr<ui::Label> totalPrice() const { return m_totalPrice; }
    std::shared_ptr<ui::View> cartView() const { return m_cartView; }
    std::shared_ptr<ui::View> labelView() const { return m_labelView; }
    std::shared_ptr<CartCountButton> countBtn() const { return m_countBtn; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_checkBox;
    std::shared_ptr<ui::ImageView> m_waresImgView;
    std::shared_ptr<ui::Label> m_waresName;
    std::shared_ptr<ui::Label> m_waresMoney;
    std::shared_ptr<ui::Label> m_totalPrice;
    std::shared_ptr<ui::View> m_cartView;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::View> m_topLine;
    std::shared_ptr<CartCountButton> m_countBtn;
};
