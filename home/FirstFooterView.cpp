/*
 * make builds the footer through awakeFromNib, which paints a light grey background and a darker
 * hairline; layoutSubviews keeps the hairline along the top edge, half a point high and full
 * width.
 */
#include "home/FirstFooterView.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<FirstFooterView> FirstFooterView::make()
{
    std::shared_ptr<FirstFooterView> view(new FirstFooterView);
    view->awakeFromNib();
    return view;
}

void FirstFooterView::awakeFromNib()
{
    setBackgroundColor(ui::Color::white(243.0 / 255));
    m_line = ui::make<ui::ImageView>();
    m_line->setBackgroundColor(ui::Color::white(221.0 / 255));
    addSubview(m_line);
}

void FirstFooterView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto size = bounds().size;
    m_line->setFrame(ui::Rect(0, 0, size.width, 0.5));
}
