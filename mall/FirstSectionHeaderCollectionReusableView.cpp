/*
 * Builds the grid's plain section header. make creates a white view with a name label and a button
 * covering the whole header. The button's tap reaches headerClickBlock through headerClickHandler.
 */
#include "mall/FirstSectionHeaderCollectionReusableView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

std::shared_ptr<FirstSectionHeaderCollectionReusableView> FirstSectionHeaderCollectionReusableView::make()
{
    std::shared_ptr<FirstSectionHeaderCollectionReusableView> header(new FirstSectionHeaderCollectionReusableView);
    header->setBackgroundColor(ui::Color::whiteColor());
    header->m_categoryName = ui::make<ui::Label>();
    header->m_categoryName->setFont(ui::Font::systemFont(15));
    header->m_categoryName->setTextColor(ui::Color::rgb255(51, 51, 51));
    header->addSubview(header->m_categoryName);
    auto button = ui::Button::make();
    // The button's action holds the header only weakly, so it does not keep the header alive; once
    // the header is gone a tap does nothing.
    std::weak_ptr<FirstSectionHeaderCollectionReusableView> weak = header;
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->headerClickHandler();
    });
    header->m_button = button;
    header->addSubview(button);
    return header;
}

void FirstSectionHeaderCollectionReusableView::headerClickHandler()
{
    // With no block set, a tap is a no-op.
    if (headerClickBlock)
        headerClickBlock();
}

void FirstSectionHeaderCollectionReusableView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto b = bounds();
    m_categoryName->setFrame(ui::Rect(10, 0, std::max(0.0, b.width() - 20), b.height()));
    // The button spans the full bounds, so a tap anywhere on the header, label included, lands on
    // it.
    m_button->setFrame(ui::Rect(0, 0, b.width(), b.height()));
}
