#include "checkout/cart/ShoppingCartFooterView.h"

ShoppingCartFooterView::ShoppingCartFooterView()
{
    setBackgroundColor(ui::Color::clear());
    m_topLine = ui::make<ui::View>();
    m_topLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
}

std::shared_ptr<ShoppingCartFooterView> ShoppingCartFooterView::make()
{
    // The line is added once the view is owned: a view added in the constructor would have no superview.
    auto footer = std::make_shared<ShoppingCartFooterView>();
    footer->addSubview(footer->m_topLine);
    return footer;
}

void ShoppingCartFooterView::layoutSubviews()
{
    ui::View::layoutSubviews();
    m_topLine->setFrame(ui::Rect(0, 0, bounds().width(), 0.5));
}
