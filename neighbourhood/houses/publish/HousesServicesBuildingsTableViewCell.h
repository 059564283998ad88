/*
 * Declares the fixed-height listing row: make() builds its picture and labels, loadCellData fills
 * them from a HouseListModel, and layoutSubviews places them by the row's width.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class HouseListModel;

namespace ui {
class ImageView;
class Label;
}

// A row of the resident's own listings: picture, estate, area, price and the certificate badge.
class HousesServicesBuildingsTableViewCell : public ui::TableViewCell {
public:
    // Matches the thumbnail's 8-point margins above and below its 64-point height.
    static constexpr double kHeight { 80 };
    static constexpr const char* ReuseIdentifier = "HousesServicesBuildingsTableViewCell";

    static std::shared_ptr<HousesServicesBuildingsTableViewCell> make();

    const char* className() const override { return "HousesServicesBuildingsTableViewCell"; }

    void loadCellData(const HouseListModel& house);

    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& areaLabel() const { return m_areaLabel; }
    const std::shared_ptr<ui::Label>& amountLabel() const { return m_amountLabel; }
    const std::shared_ptr<ui::ImageView>& thumbImageView() const { return m_thumbImageView; }
    const std::shared_ptr<ui::Label>& certLabel() const { return m_certLabel; }

    void layoutSubviews() override;

private:
    // Private, so make() is the only way to get a cell, and every cell has its subviews in place.
    HousesServicesBuildingsTableViewCell();

    std::shared_ptr<ui::ImageView> m_thumbImageView;
    std::shared_ptr<ui::Label> m_nameLabel, m_areaLabel, m_amountLabel, m_certLabel;
};
