/*
 * Declares the picker's sub-category row. The constructor is private, so rows come only from make.
 * Each reuse refills the row through loadCellData, and layoutSubviews then places the title and
 * the hairline.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

struct GoodsCategoryModel;

namespace ui {
class Label;
class View;
}

// A row of the picker's right column: a sub-category's name and a hairline below.
class ChildCatagoryTableViewCell : public ui::TableViewCell {
public:
    static std::shared_ptr<ChildCatagoryTableViewCell> make();

    const char* className() const override { return "ChildCatagoryTableViewCell"; }

    void loadCellData(const GoodsCategoryModel& category);
    void layoutSubviews() override;

    const std::shared_ptr<ui::Label>& title() const { return m_title; }
    const std::shared_ptr<ui::View>& bottomLine() const { return m_bottomLine; }

private:
    ChildCatagoryTableViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::View> m_bottomLine;
};
