#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class WaresList;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
}

// A flash-sale grid cell: picture, name, price, a cart button and a count-down to the sale's start or end.
// While the count-down text changes by the second the cell runs a 1-second timer of its own; the page is told
// of every timer the cell drops (clearTimer), so that the page can stop all of them at once.
class LimitBuyCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<LimitBuyCollectionViewCell> make();
    ~LimitBuyCollectionViewCell() override;

    const char* className() const override { return "LimitBuyCollectionViewCell"; }

    void loadCellData(const WaresList& goods);
    // Shows the count-down text for now and starts or stops the cell's timer accordingly.
    void countLimitBuyTime();
    void cartBtnClickHandler();
    void prepareForReuse() override;
    void layoutSubviews() override;

    std::function<void()> cartBtnClickBlock;
    std::function<void(const std::shared_ptr<foundation::Timer>&)> clearTimer;
    void setCartBtnClickBlock(std::function<void()> block) { cartBtnClickBlock = std::move(block); }
    void setClearTimer(std::function<void(const std::shared_ptr<foundation::Timer>&)> block)
    {
        clearTimer = std::move(block);
    }

    const std::shared_ptr<foundation::Timer>& timer() const { return m_timer; }
    const std::optional<std::string>& limitStartTime() const { return m_limitStartTime; }
    const std::optional<std::string>& limitEndTime() const { return m_limitEndTime; }
    const std::shared_ptr<ui::Button>& goodsImgBtn() const { return m_goodsImgBtn; }
    const std::shared_ptr<ui::Label>& goodsName() const { return m_goodsName; }
    const std::shared_ptr<ui::Label>& goodsPrice() const { return m_goodsPrice; }
    const std::shared_ptr<ui::Label>& goodsTimer() const { return m_goodsTimer; }
    const std::shared_ptr<ui::ImageView>& picture() const { return m_picture; }
    const std::shared_ptr<ui::Button>& cartBtn() const { return m_cartBtn; }

private:
    LimitBuyCollectionViewCell() = default;
    void awakeFromNib();
    // Shows the text for now; answers whether it still changes by the second.
    bool showCountDown();
    void stopTimer();

    std::optional<std::string> m_limitStartTime;
    std::optional<std::string> m_limitEndTime;
    std::shared_ptr<foundation::Timer> m_timer;
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::Button> m_goodsImgBtn;
    std::shared_ptr<ui::Label> m_goodsName;
    std::shared_ptr<ui::Label> m_goodsPrice;
    std::shared_ptr<ui::Label> m_goodsTimer;
    std::shared_ptr<ui::ImageView> m_limitBuyIcon;
    std::shared_ptr<ui::Button> m_cartBtn;
};
