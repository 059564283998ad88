/*
 * Declares the sub-type list row. Cells come from make(), which adds the title and line that
 * loadCellData and layoutSubviews use, so a cell from the constructor alone has neither.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class PostItRepairCategoryModel;

namespace ui {
class Label;
class View;
}

// A repair sub-type: its name; a tap opens the post editor for it.
class SubCategoryTableViewCell : public ui::TableViewCell {
public:
    // make() passes this as the reuse identifier.
    static constexpr const char* ReuseIdentifier = "SubCategoryTableViewCell";
    // A fixed row height; nothing in the cell reads it.
    static constexpr double Height = 48;

    explicit SubCategoryTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<SubCategoryTableViewCell> make();

    const char* className() const override { return "SubCategoryTableViewCell"; }

    void loadCellData(const PostItRepairCategoryModel& category);

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::View> bottomLine() const { return m_bottomLine; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::View> m_bottomLine;
};
