/*
 * Declares the favourites row cell: its reuse identifier, fixed height, construction, data loading
 * and layout.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class Favorite;

namespace ui {
class ImageView;
class Label;
class View;
}

// A row of the favourites: a framed box with the picture, the name and the price.
class PersonalCenterMyFavoriteTableViewCell : public ui::TableViewCell {
public:
    // Both the default argument of make and the list's cell registration use this identifier.
    static constexpr const char* ReuseIdentifier = "PersonalCenterMyFavoriteTableViewCell";
    // The list returns this as the height of every row.
    static constexpr double Height = 100;

    explicit PersonalCenterMyFavoriteTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<PersonalCenterMyFavoriteTableViewCell> make(
        const std::string& reuseIdentifier = ReuseIdentifier);

    const char* className() const override { return "PersonalCenterMyFavoriteTableViewCell"; }

    void loadCellData(const Favorite& favorite);

    std::shared_ptr<ui::View> bg() const { return m_bg; }
    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> text() const { return m_text; }
    std::shared_ptr<ui::Label> amount() const { return m_amount; }

    void layoutSubviews() override;

private:
    // The framed box; the picture and both labels are its subviews, so their frames are relative
    // to it.
    std::shared_ptr<ui::View> m_bg;
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_text;
    std::shared_ptr<ui::Label> m_amount;
};
