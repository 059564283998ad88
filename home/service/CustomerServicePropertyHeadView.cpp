/*
 * Builds and lays out the property header. make creates the view through the private constructor
 * and then runs awakeFromNib, which adds the background picture and two round white buttons whose
 * taps call toProperty or toHotline. Those two methods forward to PropertyBlock or HotLineBlock
 * only when the owner has set them. The gaps are fixed once at build time from the screen width,
 * and layoutSubviews reuses them while centring the buttons vertically.
 */
#include "home/service/CustomerServicePropertyHeadView.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

std::shared_ptr<CustomerServicePropertyHeadView> CustomerServicePropertyHeadView::make()
{
    // The view must be owned by a shared_ptr before awakeFromNib runs, because awakeFromNib calls
    // shared_from_this.
    std::shared_ptr<CustomerServicePropertyHeadView> view(new CustomerServicePropertyHeadView);
    view->awakeFromNib();
    return view;
}

void CustomerServicePropertyHeadView::awakeFromNib()
{
    setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_background = ui::make<ui::ImageView>();
    m_background->setImage(ui::Image::named("CustomServiceHeadBg"));
    addSubview(m_background);
    std::weak_ptr<CustomerServicePropertyHeadView> weak
        = std::static_pointer_cast<CustomerServicePropertyHeadView>(shared_from_this());
    auto button = [&](const std::string& title, void (CustomerServicePropertyHeadView::*action)()) {
        auto made = ui::Button::make();
        made->setTitle(title, ui::Normal);
        made->setTitleColor(ui::Color::rgb255(246, 131, 29), ui::Normal);
        made->titleLabel()->setFont(ui::Font::systemFont(15));
        made->setBackgroundColor(ui::Color::whiteColor());
        Common::setRoundBorder(*made, 0, ButtonWidth / 2, ui::Color::whiteColor());
        // The action holds only a weak pointer, so a button never keeps its header alive, and a
        // tap after the header is gone does nothing.
        made->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        addSubview(made);
        return made;
    };
    m_propertyBtn = button("物业消息", &CustomerServicePropertyHeadView::toProperty);
    m_hotlineBtn = button("服务热线", &CustomerServicePropertyHeadView::toHotline);
    // Example: on a 375-wide screen each gap is (375 - 200) / 3 ≈ 58.3, so the buttons start at x
    // 58.3 and 216.7, leaving another 58.3 on the right.
    m_space1 = m_space2 = (ui::Window::screenSize().width - 2 * ButtonWidth) / 3;
}

void CustomerServicePropertyHeadView::toProperty()
{
    if (PropertyBlock)
        PropertyBlock();
}

void CustomerServicePropertyHeadView::toHotline()
{
    if (HotLineBlock)
        HotLineBlock();
}

void CustomerServicePropertyHeadView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto size = bounds().size;
    m_background->setFrame(bounds());
    // Clamped at 0 so a header shorter than 100 puts the buttons at its top rather than above it.
    double top = std::max(0.0, (size.height - ButtonWidth) / 2);
    m_propertyBtn->setFrame(ui::Rect(m_space1, top, ButtonWidth, ButtonWidth));
    m_hotlineBtn->setFrame(ui::Rect(m_space1 + ButtonWidth + m_space2, top, ButtonWidth, ButtonWidth));
}
