/*
 * Builds a tappable section header. The title and order state sit on the top row, and the validity
 * and order number share the row below. make is the only code shown that creates the labels, so
 * loadCellData and layoutSubviews expect a header built by it. A tap goes to
 * sectionHeaderClickBlock when one is set.
 */
#include "groupbuy/coupons/MyCouponsHeaderView.h"

#include "app/Common.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour, ui::TextAlignment alignment)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    return label;
}

}

std::shared_ptr<MyCouponsHeaderView> MyCouponsHeaderView::make()
{
    auto header = ui::make<MyCouponsHeaderView>();
    header->setBackgroundColor(ui::Color::whiteColor());
    // White with a thin grey border and a 0.5 corner radius.
    Common::setRoundBorder(*header, 0.5, 0.5, ui::Color::rgb255(210, 210, 210));
    const ui::Color dark { ui::Color::rgb255(57, 57, 57) };
    const ui::Color grey { ui::Color::rgb255(120, 120, 120) };
    header->m_title = makeLabel(15, dark, ui::TextAlignment::Left);
    header->m_validate = makeLabel(12, grey, ui::TextAlignment::Left);
    header->m_orderNo = makeLabel(12, grey, ui::TextAlignment::Right);
    header->m_orderState = makeLabel(14, ui::Color::rgb255(246, 131, 29), ui::TextAlignment::Right);
    for (auto& label : { header->m_title, header->m_validate, header->m_orderNo, header->m_orderState })
        header->addSubview(label);
    // The tap action holds the header weakly, so the header's own action does not keep it alive.
    std::weak_ptr<MyCouponsHeaderView> weak = header;
    header->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto view = weak.lock())
            view->sectionHeaderClickHandler();
    });
    return header;
}

void MyCouponsHeaderView::loadCellData(
    const std::string& title, const std::string& validity, const std::string& orderNo, const std::string& orderState)
{
    m_title->setText(title);
    m_validate->setText(validity);
    m_orderNo->setText(orderNo);
    m_orderState->setText(orderState);
}

void MyCouponsHeaderView::sectionHeaderClickHandler()
{
    // Without a block the tap does nothing.
    if (sectionHeaderClickBlock)
        sectionHeaderClickBlock();
}

void MyCouponsHeaderView::layoutSubviews()
{
    ui::Control::layoutSubviews();
    double width = bounds().width();
    // On a 375-point width each half of the bottom row is 172.5 wide, and the number starts where
    // the validity ends, at x 187.5.
    double half = (width - 30) / 2;
    m_title->setFrame(ui::Rect(15, 8, width - 110, 22));
    // The state keeps the last 95 points: 80 wide plus a 15-point margin, at x 280 on a 375-point
    // width; the title's width leaves room for it.
    m_orderState->setFrame(ui::Rect(width - 95, 8, 80, 22));
    m_validate->setFrame(ui::Rect(15, 34, half, 18));
    m_orderNo->setFrame(ui::Rect(15 + half, 34, half, 18));
}
