/*
 * Declares the nearby-seller row: a table cell built only through make and filled by loadCellData
 * from a business record. It forwards a tap on its call button to a block the owner sets per row.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class NHStarRatingView;
class SurroundBusinessModel;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// A nearby seller of the neighbourhood shop: picture, name, stars, spend per person ("无记录" without one),
// distance and a call button that runs dialHotLineBlock.
class SurroundChoiceTableViewCell : public ui::TableViewCell {
public:
    // Row height the table should use; the picture's side is derived from it, 77 − 16 = 61.
    static constexpr double kHeight { 77 };

    static std::shared_ptr<SurroundChoiceTableViewCell> make();

    const char* className() const override { return "SurroundChoiceTableViewCell"; }

    void loadCellData(const SurroundBusinessModel& business);
    void toCallHotLine();

    // Public, and also settable through setDialHotLineBlock. A reused row keeps the previous block
    // until the owner sets a new one, and an empty block makes the call button do nothing.
    std::function<void()> dialHotLineBlock;
    void setDialHotLineBlock(std::function<void()> block) { dialHotLineBlock = std::move(block); }

    const std::shared_ptr<ui::Label>& businessNameLabel() const { return m_businessNameLabel; }
    const std::shared_ptr<ui::Label>& amountLabel() const { return m_amountLabel; }
    const std::shared_ptr<ui::Label>& distanceLabel() const { return m_distanceLabel; }
    const std::shared_ptr<NHStarRatingView>& starView() const { return m_starView; }
    const std::shared_ptr<ui::Button>& callButton() const { return m_callButton; }

    void layoutSubviews() override;

private:
    // Private, so rows come only from make, which adds the subviews after the shared_ptr owns the
    // row.
    SurroundChoiceTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_businessImg;
    std::shared_ptr<ui::Label> m_businessNameLabel;
    std::shared_ptr<NHStarRatingView> m_starView;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::Label> m_amountLabel;
    std::shared_ptr<ui::Label> m_distanceLabel;
    std::shared_ptr<ui::Button> m_callButton;
};
