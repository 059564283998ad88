#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
}

// The one bar at the bottom of the cart page and the goods detail page: on the left a text (type 0) or a
// cart icon with a count badge (type 1), on the right one action button. A page takes the single bar, gives
// it its frame, type, button title and blocks, and adds it to its own view; the next page takes it over.
// The bar changes no text itself: the pages set the badge title and the left text.
class CartBottomBar : public ui::View {
public:
    using CountBlock = std::function<void(int64_t)>;
    using ClickBlock = std::function<void()>;

    static constexpr double height = 50;

    // Made on first use at x 0, y 0, the screen's width and height 50, type 0; then returned unchanged.
    static std::shared_ptr<CartBottomBar> instanceCartBottomBar();

    const char* className() const override { return "CartBottomBar"; }

    int64_t totalCount() const { return m_totalCount; }
    // Runs the change block only when the count really changes.
    void setTotalCount(int64_t count);

    int32_t cartType() const { return m_cartType; }
    // Type 1 shows the cart icon area and hides the left text; any other type the other way round.
    void setCartBottomType(int64_t type);

    const CountBlock& totalCountChangeBlock() const { return m_totalCountChangeBlock; }
    void setTotalCountChangeBlock(CountBlock block) { m_totalCountChangeBlock = std::move(block); }
    const ClickBlock& rightBtnClickBlock() const { return m_rightBtnClickBlock; }
    void setRightBtnClickBlock(ClickBlock block) { m_rightBtnClickBlock = std::move(block); }
    const ClickBlock& leftBtnClickBlock() const { return m_leftBtnClickBlock; }
    void setLeftBtnClickBlock(ClickBlock block) { m_leftBtnClickBlock = std::move(block); }

    // Actions of the right button and of the cart icon area.
    void rightBtnClickHandler();
    void leftBtnClickHandler();

    std::shared_ptr<ui::Label> leftLabel() const { return m_leftLabel; }
    void setLeftLabel(std::shared_ptr<ui::Label> label) { m_leftLabel = std::move(label); }
    std::shared_ptr<ui::Button> rightBtn() const { return m_rightBtn; }
    void setRightBtn(std::shared_ptr<ui::Button> button) { m_rightBtn = std::move(button); }
    std::shared_ptr<ui::View> leftCartView() const { return m_leftCartView; }
    void setLeftCartView(std::shared_ptr<ui::View> view) { m_leftCartView = std::move(view); }
    std::shared_ptr<ui::Button> leftCartCountBtn() const { return m_leftCartCountBtn; }
    void setLeftCartCountBtn(std::shared_ptr<ui::Button> button) { m_leftCartCountBtn = std::move(button); }
    std::shared_ptr<ui::View> totalView() const { return m_totalView; }
    void setTotalView(std::shared_ptr<ui::View> view) { m_totalView = std::move(view); }
    std::shared_ptr<ui::View> settleView() const { return m_settleView; }
    void setSettleView(std::shared_ptr<ui::View> view) { m_settleView = std::move(view); }

    void layoutSubviews() override;

private:
    explicit CartBottomBar(const ui::Rect& frame);
    // Builds the bar's views, as its interface file describes them.
    static std::shared_ptr<CartBottomBar> loadFromInterface();

    int64_t m_totalCount { 0 };
    int32_t m_cartType { 0 };
    CountBlock m_totalCountChangeBlock;
    ClickBlock m_rightBtnClickBlock;
    ClickBlock m_leftBtnClickBlock;
    std::shared_ptr<ui::Label> m_leftLabel;
    std::shared_ptr<ui::Button> m_rightBtn;
    std::shared_ptr<ui::View> m_leftCartView;
    std::shared_ptr<ui::Button> m_leftCartCountBtn;
    std::shared_ptr<ui::View> m_totalView;
    std::shared_ptr<ui::View> m_settleView;
    std::shared_ptr<ui::View> m_topLine;
};
