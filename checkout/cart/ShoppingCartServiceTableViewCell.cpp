/*
 * Builds a service row of the cart: a tick box at the left, name and price on the top line, time
 * and booking kind below. loadCellData fills the labels from a cart line. A tap toggles the box
 * first and then passes its new state to checkBoxStatusChangeBlock. setCheckBoxSelectStatus sets
 * the box from code without calling the block.
 */
#include "checkout/cart/ShoppingCartServiceTableViewCell.h"

#include "app/ShopCartModel.h"
#include "checkout/cart/ShoppingCartCheckBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

}

ShoppingCartServiceTableViewCell::ShoppingCartServiceTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    contentView()->setBackgroundColor(ui::Color::whiteColor());
    m_checkBox = ShoppingCartCheckBox::make();
    m_checkBox->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { checkBoxClickHandler(); });
    m_serviceName = makeLabel(14, ui::Color::rgb255(51, 51, 51));
    m_servicePrice = makeLabel(13, ui::Color::rgb255(246, 131, 29));
    m_servicePrice->setTextAlignment(ui::TextAlignment::Right);
    m_serviceTime = makeLabel(12, ui::Color::rgb255(120, 120, 120));
    m_serviceType = makeLabel(12, ui::Color::rgb255(120, 120, 120));
    m_serviceType->setTextAlignment(ui::TextAlignment::Right);
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_checkBox, m_serviceName, m_servicePrice, m_serviceTime,
             m_serviceType })
        contentView()->addSubview(part);
}

void ShoppingCartServiceTableViewCell::loadCellData(const ShopCartModel& line)
{
    m_serviceName->setText(line.wsName().value_or(""));
    // When the price is absent, only the yuan sign shows.
    m_servicePrice->setText("￥" + line.currentPrice().value_or(""));
    m_serviceTime->setText(line.serviceTime().value_or(""));
    // appointmentType 1 shows the at-once label; any other value shows the booked label.
    m_serviceType->setText(line.appointmentType() == 1 ? "即时服务" : "预约服务");
}

void ShoppingCartServiceTableViewCell::setCheckBoxSelectStatus(bool selected) { m_checkBox->setSelected(selected); }

void ShoppingCartServiceTableViewCell::setCheckBoxSelected() { m_checkBox->setSelected(!m_checkBox->isSelected()); }

void ShoppingCartServiceTableViewCell::checkBoxClickHandler()
{
    setCheckBoxSelected();
    if (checkBoxStatusChangeBlock)
        checkBoxStatusChangeBlock(m_checkBox->isSelected());
}

void ShoppingCartServiceTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_checkBox->setFrame(ui::Rect(0, (bounds.height() - 40) / 2, 40, 40));
    // half is half of the width left after the 40-point box and a 10-point right margin. The top
    // row moves 40 points from the price to the name. For example, width 330 gives half 140: the
    // name spans 40–220, the price 220–320, the time 40–180 and the type 180–320.
    double half = std::max(0.0, (width - 50) / 2);
    m_serviceName->setFrame(ui::Rect(40, 8, half + 40, 22));
    m_servicePrice->setFrame(ui::Rect(width - 10 - half + 40, 8, std::max(0.0, half - 40), 22));
    m_serviceTime->setFrame(ui::Rect(40, 32, half, 20));
    m_serviceType->setFrame(ui::Rect(width - 10 - half, 32, half, 20));
}
