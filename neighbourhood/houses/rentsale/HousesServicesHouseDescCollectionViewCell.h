#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
}

// A picture tile of the house and new-building pages; it loads a complete address.
class HousesServicesHouseDescCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<HousesServicesHouseDescCollectionViewCell> make();

    const char* className() const override { return "HousesServicesHouseDescCollectionViewCell"; }

    void loadCellData(const std::string& address);
    const std::string& address() const { return m_address; }
    const std::shared_ptr<ui::ImageView>& img() const { return m_img; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_img;
    std::string m_address;
};
