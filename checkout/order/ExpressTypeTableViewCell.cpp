/*
 * Builds the delivery-method row. The constructor creates a dark name label, an orange
 * right-aligned price label and an image view, and adds all three to the content view.
 * loadCellData fills the two labels from a model, and layoutSubviews places all three by
 * proportions of the content bounds.
 */
#include "checkout/order/ExpressTypeTableViewCell.h"

#include "app/ShopCartModel.h"
#include "checkout/order/ExpressTypeModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ExpressTypeTableViewCell::ExpressTypeTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
    m_expressTypeLabel = ui::make<ui::Label>();
    m_expressTypeLabel->setFont(ui::Font::systemFont(15));
    m_expressTypeLabel->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_expressPriceLabel = ui::make<ui::Label>();
    m_expressPriceLabel->setFont(ui::Font::systemFont(15));
    m_expressPriceLabel->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_expressPriceLabel->setTextAlignment(ui::TextAlignment::Right);
    m_selectedTypeImageView = ui::make<ui::ImageView>();
    contentView()->addSubview(m_expressTypeLabel);
    contentView()->addSubview(m_expressPriceLabel);
    contentView()->addSubview(m_selectedTypeImageView);
}

// The price goes through cents. priceCents parses the optional text and priceText formats those
// cents, so the label uses the cart's two-decimal form after the yuan sign.
std::string ExpressTypeTableViewCell::priceText(const std::optional<std::string>& price)
{
    return "￥" + ShopCartModel::priceText(ShopCartModel::priceCents(price));
}

void ExpressTypeTableViewCell::loadCellData(const ExpressTypeModel& method)
{
    // A missing name sets an empty text, which also replaces whatever a reused cell showed before.
    m_expressTypeLabel->setText(method.ExpressTypeName().value_or(""));
    m_expressPriceLabel->setText(priceText(method.ExpressTypePrice()));
}

void ExpressTypeTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Example at width 375: the name spans x 15 to 225, the price x 225 to 360, and the image sits
    // at x 345. At height 50 the image is at y 16, so its 18 points are centred.
    m_expressTypeLabel->setFrame(ui::Rect(15, 0, bounds.width() * 0.6 - 15, bounds.height()));
    m_expressPriceLabel->setFrame(ui::Rect(bounds.width() * 0.6, 0, bounds.width() * 0.4 - 15, bounds.height()));
    m_selectedTypeImageView->setFrame(ui::Rect(bounds.width() - 30, (bounds.height() - 18) / 2, 18, 18));
}
