/*
 * Declares the shop row used by the applicable-shops list, with its reuse identifier, fixed row
 * height, factory and the callback a dial tap reports to.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

class GrouponShop;

namespace ui {
class Button;
class Label;
class View;
}

// A shop where a deal's tickets are valid: name, telephone number, address and a dial button.
class GrouponShopListTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "GrouponShopListTableViewCell";
    // The shop list returns this for every row; the address label, the lowest one, ends at y 74
    // inside it.
    static constexpr double Height = 84;

    // Use make() to get a usable cell: the constructor alone sets only style and reuse identifier
    // and leaves the labels and button unset.
    explicit GrouponShopListTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<GrouponShopListTableViewCell> make();

    const char* className() const override { return "GrouponShopListTableViewCell"; }

    // Gets the text of the row's telephone label.
    std::function<void(const std::string&)> dialToShopBlock;

    void loadCellData(const GrouponShop& shop);
    // Called by the dial button's touch-up action.
    void dialBtnClickHandler();

    std::shared_ptr<ui::Label> shopNameLabel() const { return m_shopNameLabel; }
    std::shared_ptr<ui::Label> shopTelLabel() const { return m_shopTelLabel; }
    std::shared_ptr<ui::Label> addressLabel() const { return m_addressLabel; }
    std::shared_ptr<ui::Button> dialBtn() const { return m_dialBtn; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_shopNameLabel;
    std::shared_ptr<ui::Label> m_shopTelLabel;
    std::shared_ptr<ui::Label> m_addressLabel;
    std::shared_ptr<ui::Button> m_dialBtn;
    std::shared_ptr<ui::View> m_bottomLine;
};
