#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <utility>

namespace ui {
class ImageView;
class Label;
}

// A choice row of the older order page: an icon and a text.
class SubmitOrderTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 50 };

    static std::shared_ptr<SubmitOrderTableViewCell> make();

    const char* className() const override { return "SubmitOrderTableViewCell"; }

    // The image name and the text.
    void loadCellData(const std::pair<std::string, std::string>& row);

    const std::shared_ptr<ui::Label>& title() const { return m_title; }

    void layoutSubviews() override;

private:
    SubmitOrderTableViewCell();

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
};
