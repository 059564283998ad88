/*
 * Builds the section header: an icon and a title drawn as buttons with interaction turned off, and
 * a "more" button on the right. Only the right button responds; its tap reaches rightBtnClick
 * through a weak pointer, and rightBtnClick runs btnClickBlock if one is registered.
 * layoutSubviews centres the icon vertically at x 10, starts the title at x 34, and puts the more
 * button 80 from the right edge.
 */
#include "home/tab/CommonHeaderView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

std::shared_ptr<CommonHeaderView> CommonHeaderView::make()
{
    std::shared_ptr<CommonHeaderView> view(new CommonHeaderView);
    view->awakeFromNib();
    return view;
}

void CommonHeaderView::awakeFromNib()
{
    setBackgroundColor(ui::Color::whiteColor());
    setClipsToBounds(true);
    m_leftBtn = ui::Button::make();
    m_leftBtn->setImage(ui::Image::named("NearbySellerImg"));
    m_leftBtn->setUserInteractionEnabled(false);
    addSubview(m_leftBtn);
    m_leftTitle = ui::Button::make();
    m_leftTitle->setTitle("周边商家");
    m_leftTitle->setTitleColor(ui::Color::white(51.0 / 255));
    m_leftTitle->titleLabel()->setFont(ui::Font::boldSystemFont(16));
    m_leftTitle->setUserInteractionEnabled(false);
    addSubview(m_leftTitle);
    m_rightBtn = ui::Button::make();
    m_rightBtn->setTitle("更多 >");
    m_rightBtn->setTitleColor(ui::Color::white(140.0 / 255));
    m_rightBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    // The view must already be owned by a shared_ptr here, which make ensures, for
    // shared_from_this to work.
    std::weak_ptr<CommonHeaderView> weak = std::static_pointer_cast<CommonHeaderView>(shared_from_this());
    m_rightBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->rightBtnClick();
    });
    addSubview(m_rightBtn);
}

void CommonHeaderView::rightBtnClick()
{
    if (btnClickBlock)
        btnClickBlock();
}

void CommonHeaderView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto size = bounds().size;
    // Example: in a 44-high header the 20-point icon sits at y 12.
    m_leftBtn->setFrame(ui::Rect(10, (size.height - 20) / 2, 20, 20));
    m_leftTitle->setFrame(ui::Rect(34, 0, 90, size.height));
    m_rightBtn->setFrame(ui::Rect(size.width - 80, 0, 70, size.height));
}
