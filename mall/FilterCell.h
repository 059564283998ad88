#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A row of the goods list's sort drop-down: the sort's name and a tick while it is the chosen one.
class FilterCell : public ui::TableViewCell {
public:
    static std::shared_ptr<FilterCell> make();

    const char* className() const override { return "FilterCell"; }

    void loadCellData(const std::string& name, bool isSelected);
    void setCellSelected(bool selected);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& filterNameLabel() const { return m_filterNameLabel; }
    const std::shared_ptr<ui::ImageView>& filterSelectedImageView() const { return m_filterSelectedImageView; }

private:
    FilterCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Label> m_filterNameLabel;
    std::shared_ptr<ui::ImageView> m_filterSelectedImageView;
};
