#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class WaresList;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// A goods row of the neighbourhood shop's everyday discounts: a framed card with picture, name, text, price
// and the "立即抢购" button, whose tap runs buyNowBtnClickBlock.
class EverydayDiscountTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 135 };

    static std::shared_ptr<EverydayDiscountTableViewCell> make();

    const char* className() const override { return "EverydayDiscountTableViewCell"; }

    // The price shown is the goods' price.
    void loadCellData(const WaresList& goods);
    // The price shown is the actual price, and the button is tagged.
    void loadCellData(const WaresList& goods, int tag);
    void buyNowBtnClickHandler();

    std::function<void()> buyNowBtnClickBlock;
    void setBuyNowBtnClickBlock(std::function<void()> block) { buyNowBtnClickBlock = std::move(block); }

    const std::shared_ptr<ui::View>& goodsView() const { return m_goodsView; }
    const std::shared_ptr<ui::Label>& goodsName() const { return m_goodsName; }
    const std::shared_ptr<ui::Label>& goodsDescription() const { return m_goodsDescription; }
    const std::shared_ptr<ui::Label>& goodsPrice() const { return m_goodsPrice; }
    const std::shared_ptr<ui::Button>& buyNow() const { return m_buyNow; }

    void layoutSubviews() override;

private:
    EverydayDiscountTableViewCell();
    void initWidgetStyle();
    void show(const WaresList& goods);

    std::shared_ptr<ui::View> m_goodsView;
    std::shared_ptr<ui::ImageView> m_goodsIcon;
    std::shared_ptr<ui::Label> m_goodsName;
    std::shared_ptr<ui::Label> m_goodsDescription;
    std::shared_ptr<ui::Label> m_goodsPrice;
    std::shared_ptr<ui::Button> m_buyNow;
};
