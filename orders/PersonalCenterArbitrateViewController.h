#pragma once

#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <vector>

// The arbitration form. Only its photos are here yet, so that the photo viewer's delete reaches it.
class PersonalCenterArbitrateViewController : public BaseViewController, public ImageDetailViewDelegate {
public:
    std::string className() const override { return "PersonalCenterArbitrateViewController"; }

    const std::vector<ui::Image>& photos() const { return m_photos; }
    void setPhotos(std::vector<ui::Image> photos) { m_photos = std::move(photos); }
    // The photo viewer deleted the photo at the index: the form drops it. Any other index changes nothing.
    void clickDel(int index) override;

private:
    std::vector<ui::Image> m_photos;
};
