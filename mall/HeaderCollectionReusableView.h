/*
 * Declares the floor header view, which can only be created through make. Callers set the name and
 * colour through setTitle and react to taps through headerClickBlock.
 */
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/CollectionReusableView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace ui {
class Label;
}

// A floor header of the mall front page: the category's name and a bar in one of four colours by floor.
class HeaderCollectionReusableView : public ui::CollectionReusableView {
public:
    static std::shared_ptr<HeaderCollectionReusableView> make();

    const char* className() const override { return "HeaderCollectionReusableView"; }

    void initDatas();
    // Any int index is accepted; it picks one of the four colours by its remainder mod 4.
    void setTitle(const std::string& title, int index);
    void headerClickHandler();

    // Called when the header is tapped; if it is left empty, a tap does nothing.
    std::function<void()> headerClickBlock;
    void setHeaderClickBlock(std::function<void()> block) { headerClickBlock = std::move(block); }

    const std::array<ui::Color, 4>& colorArray() const { return m_colorArray; }
    const std::shared_ptr<ui::Label>& categoryName() const { return m_categoryName; }
    const std::shared_ptr<ui::View>& tipLine() const { return m_tipLine; }

    void layoutSubviews() override;

private:
    HeaderCollectionReusableView() = default;

    std::array<ui::Color, 4> m_colorArray;
    std::shared_ptr<ui::Label> m_categoryName;
    std::shared_ptr<ui::Label> m_clicksMore;
    std::shared_ptr<ui::View> m_topLine;
    std::shared_ptr<ui::View> m_tipLine;
};
