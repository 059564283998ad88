/*
 * Declares the shop row of the share page, with its reuse identifier and fixed height, and the
 * shop and checked state it keeps.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class GrouponShop;

namespace ui {
class ImageView;
class Label;
}

// A shop on the share page: a check box, then its name, address and telephone number on three lines.
class CouponShareAddressCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "CouponShareAddressCell";
    // The share page adds half a point to this for each shop row, giving 105.5.
    static constexpr double Height = 105;

    explicit CouponShareAddressCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<CouponShareAddressCell> make();

    const char* className() const override { return "CouponShareAddressCell"; }

    // Keeps the shop and rewrites all three labels; a null shop is accepted and clears them.
    void setShopInfo(std::shared_ptr<GrouponShop> shop);
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    std::shared_ptr<ui::Label> shopNameLabel() const { return m_shopNameLabel; }
    std::shared_ptr<ui::Label> shopAddressLabel() const { return m_shopAddressLabel; }
    std::shared_ptr<ui::Label> shopPhoneLabel() const { return m_shopPhoneLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<GrouponShop> m_shopInfo;
    // Only the check box image follows this value; which shops are chosen is kept by the page.
    bool m_checked { false };
    std::shared_ptr<ui::ImageView> m_checkBoxImageView;
    std::shared_ptr<ui::Label> m_shopNameLabel;
    std::shared_ptr<ui::Label> m_shopAddressLabel;
    std::shared_ptr<ui::Label> m_shopPhoneLabel;
};
