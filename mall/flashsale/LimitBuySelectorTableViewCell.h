/*
 * Declares the drop-down row. The constructor is private, so cells come only from make, which
 * builds the subviews before loadCellData, categorySelected or layout use them.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class LimitBuySelector;

namespace ui {
class ImageView;
class Label;
}

// A row of the flash-sale sort drop-down: the entry's name and a tick for the chosen entry.
class LimitBuySelectorTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<LimitBuySelectorTableViewCell> make();

    const char* className() const override { return "LimitBuySelectorTableViewCell"; }

    void loadCellData(const LimitBuySelector& selector);
    // Also called by loadCellData; selected shows the tick and the orange name.
    void categorySelected(bool selected);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& categoryNameLabel() const { return m_categoryNameLabel; }
    const std::shared_ptr<ui::ImageView>& typeSelected() const { return m_typeSelected; }

private:
    LimitBuySelectorTableViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Label> m_categoryNameLabel;
    std::shared_ptr<ui::ImageView> m_typeSelected;
};
