#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
}

// An icon over a label: a service of the butler hub's grid and of the customer-service centre.
class CustomerServiceCenterCollectionViewCell : public ui::CollectionViewCell {
public:
    static inline const std::string kIdentifier { "CustomerServiceCenterCollectionViewCell" };

    static std::shared_ptr<CustomerServiceCenterCollectionViewCell> make();

    const char* className() const override { return "CustomerServiceCenterCollectionViewCell"; }

    // Picture, pressed picture and title; or picture and title. An empty row changes nothing.
    void setCell(const std::vector<std::string>& row);

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> label() const { return m_label; }

    // Grey while touched, white again when let go.
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;

private:
    CustomerServiceCenterCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_label;
};
