/*
 * Declares the weekday row, made only through make because the constructor is private; the date
 * picker reads its reuse identifier and height.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A weekday row: its name and a tick while it is chosen.
class HouseLookTimeDateTableViewCell : public ui::TableViewCell {
public:
    // The same string the table registers the cell under and dequeues it with.
    static constexpr const char* ReuseIdentifier = "HouseLookTimeDateTableViewCell";
    static constexpr double kHeight { 44 };

    static std::shared_ptr<HouseLookTimeDateTableViewCell> make();

    const char* className() const override { return "HouseLookTimeDateTableViewCell"; }

    void loadCellData(const std::string& text);
    void setChosen(bool chosen);

    const std::shared_ptr<ui::Label>& text() const { return m_text; }
    const std::shared_ptr<ui::ImageView>& selImg() const { return m_selImg; }

    void layoutSubviews() override;

private:
    HouseLookTimeDateTableViewCell();

    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::ImageView> m_selImg;
};
