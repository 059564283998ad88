/*
 * Declares the mall category tab cell, built only through make because the constructor is private,
 * and filled through loadCellData from a GoodWaresList floor. Its name label and button are
 * exposed as read-only shared pointers, so callers can still restyle the views themselves.
 */
#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>

class GoodWaresList;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A tab of the mall front page's category strip: the category's icon and name, orange while selected.
class CatagoryCollectionViewCell : public ui::CollectionViewCell {
public:
    static std::shared_ptr<CatagoryCollectionViewCell> make();

    const char* className() const override { return "CatagoryCollectionViewCell"; }

    void loadCellData(const GoodWaresList& floor);
    void setSelected(bool selected) override;

    const std::shared_ptr<ui::Label>& categoryName() const { return m_categoryName; }
    const std::shared_ptr<ui::Button>& catagoryBtn() const { return m_catagoryBtn; }

    void layoutSubviews() override;

private:
    CatagoryCollectionViewCell() = default;

    std::shared_ptr<ui::ImageView> m_categoryImg;
    std::shared_ptr<ui::Label> m_categoryName;
    std::shared_ptr<ui::Button> m_catagoryBtn;
};
