/*
 * Builds and fills one goods line of the order detail and decides whether its service button may
 * open after-sale service. setAfterSaleState sets m_offersAfterSale from holdsApplication and
 * restyles the button. clickService checks that flag before asking the weakly held delegate page.
 * A tap on the button reaches clickService through a weakly held row.
 */
#include "orders/PersonalCenterMyOrderCommodityDetailCell.h"

#include "app/Common.h"
#include "orders/OrderActionRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

const ui::Color kOrange = ui::Color::rgb255(235, 114, 25);
const ui::Color kHeldGrey = ui::Color::rgb255(160, 160, 160);

}

PersonalCenterMyOrderCommodityDetailCell::PersonalCenterMyOrderCommodityDetailCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyOrderCommodityDetailCell> PersonalCenterMyOrderCommodityDetailCell::make()
{
    auto cell = std::make_shared<PersonalCenterMyOrderCommodityDetailCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    auto content = cell->contentView();
    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_icon->setClipsToBounds(true);
    cell->m_service = ui::make<ui::Label>();
    cell->m_service->setFont(ui::Font::systemFont(14));
    cell->m_service->setTextColor(ui::Color::rgb255(57, 57, 57));
    cell->m_service->setNumberOfLines(2);
    cell->m_num = ui::make<ui::Label>();
    cell->m_num->setFont(ui::Font::systemFont(13));
    cell->m_num->setTextColor(ui::Color::rgb255(125, 125, 125));
    cell->m_line = ui::make<ui::View>();
    cell->m_line->setBackgroundColor(ui::Color::white(212.0 / 255));
    cell->m_customerServiceBtn = ui::Button::make();
    cell->m_customerServiceBtn->setTitle("申请售后", ui::Normal);
    cell->m_customerServiceBtn->setTitleColor(kOrange, ui::Normal);
    cell->m_customerServiceBtn->titleLabel()->setFont(ui::Font::systemFont(12));
    cell->m_customerServiceBtn->setCornerRadius(3);
    cell->m_customerServiceBtn->setBorderWidth(0.5);
    cell->m_customerServiceBtn->setBorderColor(kOrange);
    // The button belongs to the cell and keeps this closure, so capturing the cell weakly avoids a
    // cycle that would keep the row alive.
    std::weak_ptr<PersonalCenterMyOrderCommodityDetailCell> weak = cell;
    cell->m_customerServiceBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto row = weak.lock())
            row->clickService();
    });
    // Subviews are added in this order, so the button goes in after the separator.
    for (std::shared_ptr<ui::View> view : { std::shared_ptr<ui::View>(cell->m_icon), std::shared_ptr<ui::View>(cell->m_service),
             std::shared_ptr<ui::View>(cell->m_num), cell->m_line, std::shared_ptr<ui::View>(cell->m_customerServiceBtn) })
        content->addSubview(view);
    return cell;
}

void PersonalCenterMyOrderCommodityDetailCell::setCellText(
    const std::string& picturePath, const std::string& name, const std::string& count)
{
    m_service->setText(name);
    m_num->setText("X" + count);
    // setCorrectURL turns the stored path into the URL that is loaded, and DefaultImg is the
    // placeholder passed with it.
    m_icon->setImageURL(Common::setCorrectURL(picturePath), ui::Image::named("DefaultImg"));
}

bool PersonalCenterMyOrderCommodityDetailCell::holdsApplication(const std::string& asState)
{
    // Open, approved or refunded: the operator takes no second application for the line. A refused or
    // withdrawn one leaves the line free to ask again.
    return asState == "1" || asState == "3" || asState == "5";
}

void PersonalCenterMyOrderCommodityDetailCell::setAfterSaleState(const std::string& asState)
{
    // Example: asState "2" (refused) leaves the button orange and enabled with 申请售后. "3" turns it
    // grey and disabled with refundEntry's 退款已通过. An empty state holds nothing, so it offers the
    // form.
    m_offersAfterSale = !holdsApplication(asState);
    auto caption = m_offersAfterSale ? std::string("申请售后") : OrderActionRules::refundEntry(asState, false).text;
    auto colour = m_offersAfterSale ? kOrange : kHeldGrey;
    m_customerServiceBtn->setTitle(caption, ui::Normal);
    m_customerServiceBtn->setTitleColor(colour, ui::Normal);
    m_customerServiceBtn->setBorderColor(colour);
    // Disabling stops taps, and the flag also guards direct calls to clickService.
    m_customerServiceBtn->setEnabled(m_offersAfterSale);
}

void PersonalCenterMyOrderCommodityDetailCell::clickService()
{
    if (!m_offersAfterSale)
        return;
    // Nothing happens once the page is gone.
    if (auto page = delegate.lock())
        page->toCustomerService(*this);
}

void PersonalCenterMyOrderCommodityDetailCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_icon->setFrame(ui::Rect(10, 7.5, 60, 60));
    // The name leaves 80 points on the left for the picture and 90 on the right for the 70-point
    // button and its margins.
    m_service->setFrame(ui::Rect(80, 8, std::max(0.0, width - 170), 40));
    m_num->setFrame(ui::Rect(80, 48, 80, 20));
    m_customerServiceBtn->setFrame(ui::Rect(width - 80, 25, 70, 26));
    // A half-point separator runs along the row's bottom edge.
    m_line->setFrame(ui::Rect(0, bounds.height() - 0.5, width, 0.5));
}
