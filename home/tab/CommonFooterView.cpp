/*
 * make builds the footer and awakeFromNib gives it a grey background and a line view;
 * layoutSubviews keeps that line as a 0.5-high strip along the bottom edge, across the full width.
 */
#include "home/tab/CommonFooterView.h"

#include "platform/ui/ImageView.h"

std::shared_ptr<CommonFooterView> CommonFooterView::make()
{
    std::shared_ptr<CommonFooterView> view(new CommonFooterView);
    view->awakeFromNib();
    return view;
}

void CommonFooterView::awakeFromNib()
{
    setBackgroundColor(ui::Color::white(243.0 / 255));
    m_line = ui::make<ui::ImageView>();
    m_line->setBackgroundColor(ui::Color::white(221.0 / 255));
    addSubview(m_line);
}

void CommonFooterView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto size = bounds().size;
    m_line->setFrame(ui::Rect(0, size.height - 0.5, size.width, 0.5));
}
