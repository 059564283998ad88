/*
 * Declares the supermarket row cell, which is made only through make and reports call taps to a
 * weakly held MarketCellDelegate.
 */
#pragma once

#include "mall/stores/MarketCellDelegate.h"
#include "platform/ui/TableViewCell.h"

#include <memory>

class SurroundBusinessModel;

namespace ui {
class Button;
class ImageView;
class Label;
}

// A supermarket row of the neighbourhood shop: picture, name, address, distance and a call button that
// tells the delegate.
class LifeSupermarketTableViewCell : public ui::TableViewCell {
public:
    static constexpr double kHeight { 85 };

    // Use this instead of the private constructor; it runs awakeFromNib after the cell is owned.
    static std::shared_ptr<LifeSupermarketTableViewCell> make();

    const char* className() const override { return "LifeSupermarketTableViewCell"; }

    void loadCellData(const SurroundBusinessModel& market);
    // Called by the call button, and can also be called directly to raise the same delegate call.
    void clickCallMe();

    void setDelegate(std::weak_ptr<MarketCellDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<ui::Label>& marketName() const { return m_marketName; }
    const std::shared_ptr<ui::Label>& address() const { return m_address; }
    const std::shared_ptr<ui::Label>& distance() const { return m_distance; }
    const std::shared_ptr<ui::Button>& callMe() const { return m_callMe; }

    void layoutSubviews() override;

private:
    LifeSupermarketTableViewCell();
    void awakeFromNib();

    // Weak, so the cell never keeps its table's controller alive; NearShopViewController sets it
    // again each time it fills the row.
    std::weak_ptr<MarketCellDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_marketPicUrl;
    std::shared_ptr<ui::Label> m_marketName;
    std::shared_ptr<ui::Label> m_address;
    std::shared_ptr<ui::Label> m_distance;
    std::shared_ptr<ui::Button> m_callMe;
};
