#pragma once

#include "platform/ui/CollectionReusableView.h"

#include <functional>
#include <memory>

namespace ui {
class Label;
}

// A plain section header of the mall grid: the category's name, and a tap anywhere on it runs the block.
class FirstSectionHeaderCollectionReusableView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<FirstSectionHeaderCollectionReusableView> make();

    const char* className() const override { return "FirstSectionHeaderCollectionReusableView"; }

    void headerClickHandler();
    std::function<void()> headerClickBlock;
    void setHeaderClickBlock(std::function<void()> block) { headerClickBlock = std::move(block); }

    const std::shared_ptr<ui::Label>& categoryName() const { return m_categoryName; }

    void layoutSubviews() override;

private:
    FirstSectionHeaderCollectionReusableView() = default;

    std::shared_ptr<ui::Label> m_categoryName;
    std::shared_ptr<ui::View> m_button;
};
