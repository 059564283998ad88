/*
 * Declares the house row cell of the rent and sale lists. Its constructor is private, so make is
 * the only way to build one, and tables size it by kHeight.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class HouseListModel;

namespace ui {
class ImageView;
class Label;
}

// A house row of the rent and sale lists: picture, estate, region, layout and area, price and kind.
class HouseServiceAgentTableViewCell : public ui::TableViewCell {
public:
    // Row height in points; make places the picture 8 points down and 64 tall, which leaves 8
    // points below it.
    static constexpr double kHeight { 80 };

    // Builds a cell with its subviews attached and the member pointers set; loadCellData and
    // layoutSubviews dereference them.
    static std::shared_ptr<HouseServiceAgentTableViewCell> make();

    const char* className() const override { return "HouseServiceAgentTableViewCell"; }

    void loadCellData(const HouseListModel& house);

    const std::shared_ptr<ui::ImageView>& BuildingImg() const { return m_buildingImg; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& regionLabel() const { return m_regionLabel; }
    const std::shared_ptr<ui::Label>& areaLabel() const { return m_areaLabel; }
    const std::shared_ptr<ui::Label>& amountLabel() const { return m_amountLabel; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return m_statusLabel; }

    void layoutSubviews() override;

private:
    HouseServiceAgentTableViewCell();

    std::shared_ptr<ui::ImageView> m_buildingImg;
    std::shared_ptr<ui::Label> m_nameLabel, m_regionLabel, m_areaLabel, m_amountLabel, m_statusLabel;
};
