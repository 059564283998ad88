/*
 * Declares the nearby-business row: fixed views are created by make, filled by loadCellData and
 * placed by layoutSubviews. Accessors expose each view, and the dial action can be replaced by the
 * owner.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <functional>
#include <memory>

class NHStarRatingView;
class SurroundBusinessModel;

namespace ui {
class ImageView;
class Label;
}

// A row of the nearby businesses: picture, name, stars, tags, phone, address and distance. The phone is text
// only; dialToStoreBlock is there for the page to set.
class SurroundBusinessTableViewCell : public ui::TableViewCell {
public:
    // The fixed row height the list page reports; the lowest views end at y 98, inside it.
    static constexpr double kHeight { 110 };

    static std::shared_ptr<SurroundBusinessTableViewCell> make();

    const char* className() const override { return "SurroundBusinessTableViewCell"; }

    void loadCellData(const SurroundBusinessModel& business);

    // loadCellData sets it to open the business's tel URL, and the list page assigns it again
    // after filling the cell.
    std::function<void()> dialToStoreBlock;

    const std::shared_ptr<ui::ImageView>& icon() const { return m_icon; }
    const std::shared_ptr<ui::Label>& name() const { return m_name; }
    double storeNameWidth() const { return m_storeNameWidth; }
    const std::shared_ptr<NHStarRatingView>& starView() const { return m_starView; }
    const std::shared_ptr<ui::View>& labelView() const { return m_labelView; }
    const std::shared_ptr<ui::Label>& telno() const { return m_telno; }
    const std::shared_ptr<ui::Label>& addrLabel() const { return m_addrLabel; }
    const std::shared_ptr<ui::Label>& distance() const { return m_distance; }

    void layoutSubviews() override;

private:
    SurroundBusinessTableViewCell();
    void awakeFromNib();

    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_name;
    // Width measured by loadCellData; 0 until the first fill.
    double m_storeNameWidth { 0 };
    std::shared_ptr<NHStarRatingView> m_starView;
    std::shared_ptr<ui::View> m_labelView;
    std::shared_ptr<ui::Label> m_telno;
    std::shared_ptr<ui::Label> m_addrLabel;
    std::shared_ptr<ui::Label> m_distance;
};
