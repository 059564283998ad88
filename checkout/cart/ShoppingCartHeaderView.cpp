/*
 * Builds one seller's section header, passes taps on its tick box and shop name to the blocks the
 * cart page sets, and lays the parts out across the width. The handlers change nothing themselves:
 * they call the block with the header, and the block can read section() to tell which seller was
 * tapped. With no block set, a tap does nothing.
 */
#include "checkout/cart/ShoppingCartHeaderView.h"

#include "checkout/cart/ShoppingCartCheckBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <vector>

ShoppingCartHeaderView::ShoppingCartHeaderView()
{
    setBackgroundColor(ui::Color::whiteColor());
    m_topLine = ui::make<ui::View>();
    m_topLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    m_sectionCheckBox = ShoppingCartCheckBox::make();
    m_sectionCheckBox->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { sectionCheckBtnClickHandler(); });
    m_shopName = ui::make<ui::Label>();
    m_shopName->setFont(ui::Font::systemFont(14));
    m_shopName->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_storeBtn = ui::Button::make();
    m_storeBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { storeBtnClickHandler(); });
}

std::shared_ptr<ShoppingCartHeaderView> ShoppingCartHeaderView::make()
{
    // Subviews are added once the view is owned: a view added in the constructor would have no superview.
    auto header = std::make_shared<ShoppingCartHeaderView>();
    // The store button is added last, so it sits above the name label and receives the taps on it.
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { header->m_topLine, header->m_sectionCheckBox,
             header->m_shopName, header->m_storeBtn })
        header->addSubview(part);
    return header;
}

void ShoppingCartHeaderView::sectionCheckBtnClickHandler()
{
    if (sectionCheckBoxClickBlock)
        sectionCheckBoxClickBlock(*this);
}

void ShoppingCartHeaderView::storeBtnClickHandler()
{
    if (storeBtnBlock)
        storeBtnBlock(*this);
}

void ShoppingCartHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto size = bounds().size;
    m_topLine->setFrame(ui::Rect(0, 0, size.width, 0.5));
    // The 40 x 35 box is centred vertically; at the 35-point Height it fills the header's height.
    m_sectionCheckBox->setFrame(ui::Rect(0, (size.height - 35) / 2, 40, 35));
    m_shopName->setFrame(ui::Rect(40, 0, std::max(0.0, size.width - 50), size.height));
    // The store button copies the name's frame, so it must come after the name's setFrame or it
    // would take a stale frame.
    m_storeBtn->setFrame(m_shopName->frame());
}
