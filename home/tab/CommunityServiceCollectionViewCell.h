#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <array>
#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
}

// A service tile of the home page: an icon over its title, placed by the screen's pixel size.
class CommunityServiceCollectionViewCell : public ui::CollectionViewCell {
public:
    // The distances that place the icon and the title for one screen size.
    struct Metrics {
        double titleHeight;
        double titleBottom;
        double iconTop;
        double iconGap;
    };
    // 750 × 1334 and 640 × 1136 pixels have their own; every other screen the third.
    static Metrics metricsForScreen(double pixelWidth, double pixelHeight);

    static std::shared_ptr<CommunityServiceCollectionViewCell> make();

    const char* className() const override { return "CommunityServiceCollectionViewCell"; }

    // Normal image, highlighted image, title.
    void loadCellData(const std::array<std::string, 3>& item);

    std::shared_ptr<ui::ImageView> iconImageView();
    std::shared_ptr<ui::Label> titleLabel();

    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

private:
    CommunityServiceCollectionViewCell() = default;

    std::shared_ptr<ui::ImageView> m_iconImageView;
    std::shared_ptr<ui::Label> m_titleLabel;
};
