/*
 * Creates a footer with one picture view stretched to fill it, and on each layout resizes that
 * view to the footer's bounds, so the picture follows any footer size.
 */
#include "mall/CatagoryFooterCollectionReusableView.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<CatagoryFooterCollectionReusableView> CatagoryFooterCollectionReusableView::make()
{
    std::shared_ptr<CatagoryFooterCollectionReusableView> footer(new CatagoryFooterCollectionReusableView);
    footer->m_adImgView = ui::make<ui::ImageView>();
    footer->m_adImgView->setContentMode(ui::ContentMode::ScaleToFill);
    footer->addSubview(footer->m_adImgView);
    return footer;
}

void CatagoryFooterCollectionReusableView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    m_adImgView->setFrame(bounds());
}
