/*
 * Draws a section header: a grey 16-point label on a light grey band 44 points high. make() adds
 * the label; a header built by the constructor alone has none, so layout checks for it. When the
 * label exists, layout stretches it to the view's full height and to the view's width less the
 * 10-point inset.
 */
#include "account/pickers/QCPCityHeaderView.h"

#include "platform/ui/Label.h"

#include <algorithm>

QCPCityHeaderView::QCPCityHeaderView(std::string reuseIdentifier)
    : ui::View(ui::Rect(0, 0, 375, Height))
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
}

std::shared_ptr<QCPCityHeaderView> QCPCityHeaderView::make(const std::string& reuseIdentifier)
{
    auto header = std::make_shared<QCPCityHeaderView>(reuseIdentifier);
    header->setBackgroundColor(ui::Color::white(243.0 / 255));
    header->m_titleLabel = ui::make<ui::Label>(ui::Rect(10, 0, 365, Height));
    header->m_titleLabel->setFont(ui::Font::systemFont(16));
    header->m_titleLabel->setTextColor(ui::Color::white(0.5));
    header->addSubview(header->m_titleLabel);
    return header;
}

void QCPCityHeaderView::layoutSubviews()
{
    ui::View::layoutSubviews();
    if (m_titleLabel)
        m_titleLabel->setFrame(ui::Rect(10, 0, std::max(0.0, bounds().width() - 10), bounds().height()));
}
