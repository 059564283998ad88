#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A house of the charge system in the house picker, with a check mark while it is the chosen one.
class BuildingSelectTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "BuildingSelectTableViewCell";
    static constexpr double Height = 50;

    explicit BuildingSelectTableViewCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<BuildingSelectTableViewCell> make();
    const char* className() const override { return "BuildingSelectTableViewCell"; }

    void setSelected(bool selected, bool animated = false) override;
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> text() const { return m_text; }
    std::shared_ptr<ui::ImageView> selImg() const { return m_selImg; }

private:
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::ImageView> m_selImg;
};
