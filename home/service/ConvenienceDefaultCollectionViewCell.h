#pragma once

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Color.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
class View;
}

// A grid cell of a coloured square with an icon and a title under it.
class ConvenienceDefaultCollectionViewCell : public ui::CollectionViewCell {
public:
    static inline const std::string kIdentifier { "ConvenienceDefaultCollectionViewCell" };

    static std::shared_ptr<ConvenienceDefaultCollectionViewCell> make();
    const char* className() const override { return "ConvenienceDefaultCollectionViewCell"; }

    // The square's colour, the icon's image name and the title.
    void loadCellData(const ui::Color& color, const std::string& imageName, const std::string& title);

    std::shared_ptr<ui::View> bgView() const { return m_bgView; }
    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> title() const { return m_title; }

    void layoutSubviews() override;

private:
    ConvenienceDefaultCollectionViewCell() = default;

    std::shared_ptr<ui::View> m_bgView;
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
};
