/*
 * Declares the top-level category row: reuse identifier and 48-point height constants, a factory,
 * a loader that takes a PostItRepairCategoryModel, a selection override that restyles the row, and
 * accessors to its title, check box and bottom line.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class PostItRepairCategoryModel;

namespace ui {
class ImageView;
class Label;
class View;
}

// A top-level repair type: its name, and a check box while its row is the selected one.
class CategoryTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "CategoryTableViewCell";
    static constexpr double Height = 48;

    // No default identifier here; make() passes ReuseIdentifier.
    explicit CategoryTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<CategoryTableViewCell> make();

    const char* className() const override { return "CategoryTableViewCell"; }

    void loadCellData(const PostItRepairCategoryModel& category);
    // animated defaults to false, so a call with just the selected flag is enough.
    void setSelected(bool selected, bool animated = false) override;

    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::ImageView> checkBox() const { return m_checkBox; }
    std::shared_ptr<ui::View> bottomLine() const { return m_bottomLine; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::ImageView> m_checkBox;
    std::shared_ptr<ui::View> m_bottomLine;
};
