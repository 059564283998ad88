#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
class Label;
class View;
}

// A store tile of the store directory: picture, name and phone over a dotted bottom line.
class StoreListCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<StoreListCollectionViewCell> make();

    const char* className() const override { return "StoreListCollectionViewCell"; }

    // A store row: the picture name, the store name and its phone, in this order.
    void loadCellData(const std::vector<std::string>& store);

    const std::shared_ptr<ui::Label>& name() const { return m_name; }
    const std::shared_ptr<ui::Label>& telno() const { return m_telno; }

    void layoutSubviews() override;

private:
    StoreListCollectionViewCell() = default;
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_telno;
    std::shared_ptr<ui::View> m_bottomLineView;
};
