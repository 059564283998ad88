/*
 * Builds a white seller header whose name label is inset 12 points on each side, above a
 * half-point hairline pinned to the bottom of the fixed Height.
 */
#include "checkout/order/ConfirmOrderHeaderView.h"

#include "platform/ui/Label.h"

ConfirmOrderHeaderView::ConfirmOrderHeaderView()
{
    setBackgroundColor(ui::Color::whiteColor());
    m_storeName = ui::make<ui::Label>();
    m_storeName->setFont(ui::Font::systemFont(14));
    m_storeName->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_hLine = ui::make<ui::View>();
    m_hLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    addSubview(m_storeName);
    addSubview(m_hLine);
}

void ConfirmOrderHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto width = bounds().width();
    // The width is clamped at zero, so a view narrower than 24 points never gets a negative label
    // width.
    m_storeName->setFrame(ui::Rect(12, 0, std::max(0.0, width - 24), Height - 0.5));
    m_hLine->setFrame(ui::Rect(0, Height - 0.5, width, 0.5));
}
