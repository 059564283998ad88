#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A floor-plan tile of the new-building detail: the plan's picture on the file server and its name.
class BuildingsServicesBuildingInfoLayoutCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<BuildingsServicesBuildingInfoLayoutCollectionViewCell> make();

    const char* className() const override { return "BuildingsServicesBuildingInfoLayoutCollectionViewCell"; }

    void loadCellData(const std::string& picturePath, const std::string& apartmentName);

    const std::shared_ptr<ui::ImageView>& img() const { return m_img; }
    const std::shared_ptr<ui::Label>& text() const { return m_text; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_img;
    std::shared_ptr<ui::Label> m_text;
};
