/*
 * The header over the frequent questions: a grey 12-point caption on the page's background grey,
 * inset 10 on each side and as tall as the header.
 */
#include "home/service/CustomerServiceMsgHeadView.h"

#include "platform/ui/Label.h"

std::shared_ptr<CustomerServiceMsgHeadView> CustomerServiceMsgHeadView::make()
{
    std::shared_ptr<CustomerServiceMsgHeadView> view(new CustomerServiceMsgHeadView);
    view->setBackgroundColor(ui::Color::white(243.0 / 255));
    view->m_title = ui::make<ui::Label>();
    view->m_title->setText("常见问题");
    view->m_title->setFont(ui::Font::systemFont(12));
    view->m_title->setTextColor(ui::Color::gray());
    view->addSubview(view->m_title);
    return view;
}

void CustomerServiceMsgHeadView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    m_title->setFrame(ui::Rect(10, 0, bounds().width() - 20, bounds().height()));
}
