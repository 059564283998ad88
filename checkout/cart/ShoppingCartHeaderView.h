#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
}

// The header of one seller's lines: the section's tick box and the shop's name, which opens the shop. The
// header never changes its own box: the cart page's block does.
class ShoppingCartHeaderView : public ui::View {
public:
    static constexpr double Height = 35;
    using Block = std::function<void(ShoppingCartHeaderView&)>;

    ShoppingCartHeaderView();
    // The header with its parts in place; use this, not the constructor alone.
    static std::shared_ptr<ShoppingCartHeaderView> make();

    const char* className() const override { return "ShoppingCartHeaderView"; }

    void sectionCheckBtnClickHandler();
    void storeBtnClickHandler();

    void setSectionCheckBoxClickBlock(Block block) { sectionCheckBoxClickBlock = std::move(block); }
    void setStoreBtnBlock(Block block) { storeBtnBlock = std::move(block); }
    Block sectionCheckBoxClickBlock;
    Block storeBtnBlock;

    std::shared_ptr<ui::Label> shopName() const { return m_shopName; }
    std::shared_ptr<ui::Button> sectionCheckBox() const { return m_sectionCheckBox; }
    std::shared_ptr<ui::Button> storeBtn() const { return m_storeBtn; }
    int section() const { return m_section; }
    void setSection(int section) { m_section = section; }

    void layoutSubviews() override;

private:
    int m_section { 0 };
    std::shared_ptr<ui::View> m_topLine;
    std::shared_ptr<ui::Label> m_shopName;
    std::shared_ptr<ui::Button> m_sectionCheckBox;
    // Lies over the shop's name: a tap on the name opens the shop.
    std::shared_ptr<ui::Button> m_storeBtn;
};
