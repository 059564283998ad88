#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <functional>
#include <memory>

namespace ui {
class Button;
}

// A section header of the hubs: a title on the left and a "more" button on the right that runs the
// registered block.
class CommonHeaderView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<CommonHeaderView> make();

    const char* className() const override { return "CommonHeaderView"; }

    void registBtnClickCallBack(std::function<void()> block) { btnClickBlock = std::move(block); }
    void rightBtnClick();
    std::function<void()> btnClickBlock;

    std::shared_ptr<ui::Button> leftTitle() const { return m_leftTitle; }
    std::shared_ptr<ui::Button> rightBtn() const { return m_rightBtn; }
    std::shared_ptr<ui::Button> leftBtn() const { return m_leftBtn; }

    void layoutSubviews() override;

private:
    CommonHeaderView() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Button> m_leftTitle;
    std::shared_ptr<ui::Button> m_rightBtn;
    std::shared_ptr<ui::Button> m_leftBtn;
};
