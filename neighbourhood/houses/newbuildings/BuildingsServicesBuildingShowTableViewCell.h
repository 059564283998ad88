/*
 * Declares the showcase row cell and the fixed height the list gives it. The list builds each cell
 * through make and fills it with loadCellData. The accessors expose its subviews for reading.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class BuildingSnapModel;

namespace ui {
class ImageView;
class Label;
}

// A project row of the new-building showcase: picture, name, region, area, average price and sales status.
class BuildingsServicesBuildingShowTableViewCell : public ui::TableViewCell {
public:
    // Returned by the list controller for every row; the picture, 51 high at y 7, fits inside it.
    static constexpr double kHeight { 65 };

    static std::shared_ptr<BuildingsServicesBuildingShowTableViewCell> make();

    const char* className() const override { return "BuildingsServicesBuildingShowTableViewCell"; }

    void loadCellData(const BuildingSnapModel& project);

    const std::shared_ptr<ui::ImageView>& buildingImg() const { return m_buildingImg; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& regionLabel() const { return m_regionLabel; }
    const std::shared_ptr<ui::Label>& areaLabel() const { return m_areaLabel; }
    const std::shared_ptr<ui::Label>& amountLabel() const { return m_amountLabel; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return m_statusLabel; }

    void layoutSubviews() override;

private:
    // Private, so cells are built only through make.
    BuildingsServicesBuildingShowTableViewCell();

    std::shared_ptr<ui::ImageView> m_buildingImg;
    std::shared_ptr<ui::Label> m_nameLabel, m_regionLabel, m_areaLabel, m_amountLabel, m_statusLabel;
};
