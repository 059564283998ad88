/*
 * Declares the service row of the cart: its reuse identifier and 60-point height, the loader from
 * a cart line, the tick-box calls, the state-change block and the views it exposes.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class ShopCartModel;

namespace ui {
class Button;
class Label;
}

// A service line of the cart: check box, name, price, time and whether it is served at once or booked.
class ShoppingCartServiceTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* Identifier = "ShoppingCartServiceTableViewCell";
    // The row height the table should use; the 40-point box is centred within it.
    static constexpr double Height = 60;

    ShoppingCartServiceTableViewCell();

    const char* className() const override { return "ShoppingCartServiceTableViewCell"; }

    void loadCellData(const ShopCartModel& line);
    void setCheckBoxSelectStatus(bool selected);
    // Flips the box's state, while setCheckBoxSelectStatus sets it outright; neither calls the
    // block.
    void setCheckBoxSelected();
    void checkBoxClickHandler();

    void setCheckBoxStatusChangeBlock(std::function<void(bool)> block) { checkBoxStatusChangeBlock = std::move(block); }
    // checkBoxClickHandler calls this after toggling, with the box's new state. It is public, so
    // it can also be assigned directly.
    std::function<void(bool)> checkBoxStatusChangeBlock;

    std::shared_ptr<ui::Button> checkBox() const { return m_checkBox; }
    std::shared_ptr<ui::Label> serviceName() const { return m_serviceName; }
    std::shared_ptr<ui::Label> servicePrice() const { return m_servicePrice; }
    std::shared_ptr<ui::Label> serviceTime() const { return m_serviceTime; }
    std::shared_ptr<ui::Label> serviceType() const { return m_serviceType; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_checkBox;
    std::shared_ptr<ui::Label> m_serviceName;
    std::shared_ptr<ui::Label> m_servicePrice;
    std::shared_ptr<ui::Label> m_serviceTime;
    std::shared_ptr<ui::Label> m_serviceType;
};
