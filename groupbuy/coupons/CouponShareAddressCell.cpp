/*
 * Builds and fills a selectable shop row for the share page. make() creates the check box and
 * three grey labels and starts the row unchecked; setShopInfo keeps the shop and writes its name,
 * address and telephone number; setChecked swaps the check box image. The page decides the checked
 * state, and the cell only shows it.
 */
#include "groupbuy/coupons/CouponShareAddressCell.h"

#include "groupbuy/GrouponShop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

CouponShareAddressCell::CouponShareAddressCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<CouponShareAddressCell> CouponShareAddressCell::make()
{
    auto cell = std::make_shared<CouponShareAddressCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_checkBoxImageView = ui::make<ui::ImageView>();
    cell->contentView()->addSubview(cell->m_checkBoxImageView);
    // Each label is added to the content view as it is made, in name, address, telephone order.
    auto label = [&](double size) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(ui::Color::white(0.369));
        cell->contentView()->addSubview(made);
        return made;
    };
    cell->m_shopNameLabel = label(16);
    cell->m_shopAddressLabel = label(14);
    cell->m_shopPhoneLabel = label(14);
    // Sets the unchecked image so a new cell shows a box from the start.
    cell->setChecked(false);
    return cell;
}

void CouponShareAddressCell::setShopInfo(std::shared_ptr<GrouponShop> shop)
{
    m_shopInfo = std::move(shop);
    // A null shop clears all three labels.
    m_shopNameLabel->setText(m_shopInfo ? m_shopInfo->shopName.value_or("") : std::string());
    m_shopAddressLabel->setText(m_shopInfo ? m_shopInfo->address.value_or("") : std::string());
    m_shopPhoneLabel->setText(m_shopInfo ? m_shopInfo->shopTelNo.value_or("") : std::string());
}

void CouponShareAddressCell::setChecked(bool checked)
{
    m_checked = checked;
    m_checkBoxImageView->setImage(ui::Image::named(checked ? "CheckBoxOK" : "CheckBoxNo"));
}

void CouponShareAddressCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // Text starts at x 47, to the right of the 15-point box at x 16, leaving 8 points spare on the
    // right; the labels sit 28 points apart starting at y 12.
    double width = std::max(0.0, contentView()->bounds().width() - 47 - 8);
    m_checkBoxImageView->setFrame(ui::Rect(16, 16, 15, 15));
    m_shopNameLabel->setFrame(ui::Rect(47, 12, width, 20));
    m_shopAddressLabel->setFrame(ui::Rect(47, 40, width, 20));
    m_shopPhoneLabel->setFrame(ui::Rect(47, 68, width, 20));
}
