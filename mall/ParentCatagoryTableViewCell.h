#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

struct GoodsCategoryModel;

namespace ui {
class ImageView;
class Label;
class View;
}

// A row of the picker's left column: a top-level category's name, a mark shown only while the row is
// selected and a hairline below.
class ParentCatagoryTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<ParentCatagoryTableViewCell> make();

    const char* className() const override { return "ParentCatagoryTableViewCell"; }

    void loadCellData(const GoodsCategoryModel& category);
    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::ImageView>& checkBox() const { return m_checkBox; }
    const std::shared_ptr<ui::View>& bottomLine() const { return m_bottomLine; }

private:
    ParentCatagoryTableViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_checkBox;
    std::shared_ptr<ui::View> m_bottomLine;
};
