/*
 * Fills and lays out one my-orders row: the order strip on top, then a name line, a price line, a
 * right-aligned total and a pay-after-service tag. make builds the labels once and ends with
 * reset. Each of the two fill methods calls reset first and then shows only the parts its order
 * needs, so the hidden and visible state always starts the same. Prices are attributed text whose
 * ranges are measured with utf16Length.
 */
#include "orders/PersonalCenterMyOrderCell.h"

#include "app/ShopCartModel.h"
#include "orders/PersonalCenterMyOrderHeadView.h"
#include "orders/records/ServiceOrderModel.h"
#include "orders/records/materialsModel.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const ui::Color kGrey = ui::Color::rgb255(125, 125, 125);
const ui::Color kText = ui::Color::rgb255(57, 57, 57);

// Whether two price texts name the same amount ("5.6" and "5.60"): a special price equal to the price is no
// offer, and striking the price out beside it would show one.
bool samePrice(const std::string& a, const std::string& b)
{
    // strtod must consume the whole text for a numeric comparison. An empty text, or one with
    // trailing characters such as "5.6元", falls back to exact text equality.
    char* endA = nullptr;
    char* endB = nullptr;
    double x = std::strtod(a.c_str(), &endA);
    double y = std::strtod(b.c_str(), &endB);
    if (endA == a.c_str() || endB == b.c_str() || *endA || *endB)
        return a == b;
    // Compares rounded cents: "5.6" and "5.60" both give 560 and match, while "5.6" and "5.61"
    // give 560 and 561.
    return std::llround(x * 100) == std::llround(y * 100);
}
}

PersonalCenterMyOrderCell::PersonalCenterMyOrderCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyOrderCell> PersonalCenterMyOrderCell::make()
{
    auto cell = std::make_shared<PersonalCenterMyOrderCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_headView = std::make_shared<PersonalCenterMyOrderHeadView>();
    auto label = [&cell](double size, const ui::Color& colour) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(colour);
        cell->contentView()->addSubview(made);
        return made;
    };
    cell->m_service = label(15, kText);
    cell->m_service->setNumberOfLines(2);
    cell->m_price = label(15, ui::Color::rgb255(235, 114, 25));
    cell->m_totalPrice = label(15, kText);
    cell->m_totalPrice->setTextAlignment(ui::TextAlignment::Right);
    cell->m_serviceLabel = label(12, ui::Color::rgb255(57, 57, 57));
    cell->m_serviceLabel->setText("服务后付款");
    cell->m_serviceLabel->setTextAlignment(ui::TextAlignment::Center);
    cell->m_serviceLabel->setBorderWidth(1);
    cell->m_serviceLabel->setBorderColor(ui::Color::rgb255(57, 57, 57));
    cell->m_serviceLabel->setCornerRadius(1);
    cell->contentView()->addSubview(cell->m_headView);
    // Starts a new row in the same state that reset gives a reused one: price shown, total and tag
    // hidden.
    cell->reset();
    return cell;
}

std::string PersonalCenterMyOrderCell::yuan(const std::optional<std::string>& amount)
{
    return "￥" + ShopCartModel::priceText(ShopCartModel::priceCents(amount));
}

void PersonalCenterMyOrderCell::reset()
{
    m_service->setText("");
    m_price->setText("");
    m_price->setHidden(false);
    m_totalPrice->setText("");
    m_totalPrice->setHidden(true);
    m_serviceLabel->setHidden(true);
}

void PersonalCenterMyOrderCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    reset();
}

void PersonalCenterMyOrderCell::setCommodityCell(const materialsModel* line, const std::optional<std::string>& totalPrice)
{
    if (!line)
        return;
    reset();
    m_service->setText(line->CommodityName.value_or(""));
    if (totalPrice && !totalPrice->empty()) {
        m_totalPrice->setText("合计:￥" + *totalPrice);
        m_totalPrice->setHidden(false);
    }
    auto unit = line->CommodityPrice.value_or("");
    auto num = line->CommodityNum.value_or("");
    ui::TextAttributes grey;
    grey.color = kGrey;
    // Example: special "8", unit "10", count "2" gives "￥8 ￥10 X2". Everything after "￥8" is grey,
    // and the struck range covers "￥10 " from offset 3 for 4 units.
    if (line->CommoditySpecialPrice && !line->CommoditySpecialPrice->empty()
        && !samePrice(*line->CommoditySpecialPrice, unit)) {
        auto head = "￥" + *line->CommoditySpecialPrice;
        auto former = "￥" + unit + " ";
        ui::AttributedString text(head + " " + former + "X" + num);
        text.addAttributes(ui::utf16Length(head), text.length() - ui::utf16Length(head), grey);
        ui::TextAttributes struck = grey;
        struck.strikethrough = true;
        struck.strikethroughColor = kGrey;
        text.addAttributes(ui::utf16Length(head + " "), ui::utf16Length(former), struck);
        m_price->setAttributedText(std::move(text));
    } else {
        // Without a differing special price the text reads "￥10 X2", with " X2" in grey.
        auto head = "￥" + unit;
        ui::AttributedString text(head + " X" + num);
        text.addAttributes(ui::utf16Length(head), text.length() - ui::utf16Length(head), grey);
        m_price->setAttributedText(std::move(text));
    }
    m_price->setHidden(false);
    m_serviceLabel->setHidden(true);
}

void PersonalCenterMyOrderCell::setServiceCell(const ServiceOrderModel* order)
{
    if (!order)
        return;
    reset();
    auto& base = order->orderBase;
    auto materials = base.materials.value_or("");
    // State id "6" shows the materials alone. Any other state appends the appointment time, minus
    // its last three characters, in black.
    if (base.stateId.value_or("") == "6") {
        m_service->setText(materials);
    } else {
        auto time = PersonalCenterMyOrderHeadView::droppingLastCharacters(base.appointmenTime.value_or(""), 3);
        ui::AttributedString text(materials + " " + time);
        ui::TextAttributes black;
        black.color = ui::Color::black();
        text.addAttributes(ui::utf16Length(materials + " "), ui::utf16Length(time), black);
        m_service->setAttributedText(std::move(text));
    }
    // Payment "1" shows the tag instead of any amount, and the price label keeps the empty text
    // that reset gave it.
    if (order->payInfo.payment.value_or("") == "1") {
        m_serviceLabel->setHidden(false);
        m_totalPrice->setHidden(true);
        return;
    }
    // The price and the total show the same money amount.
    m_price->setText(yuan(order->payInfo.money));
    m_totalPrice->setText("合计:" + yuan(order->payInfo.money));
    m_totalPrice->setHidden(false);
}

void PersonalCenterMyOrderCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_headView->setViewFrame(ui::Rect(0, 0, width, PersonalCenterMyOrderHeadView::Height));
    double top = PersonalCenterMyOrderHeadView::Height;
    // Widths are clamped at zero, so a narrow or not-yet-sized content view gives no negative
    // widths. The tag sits on the price line, which is empty whenever the tag shows.
    m_service->setFrame(ui::Rect(10, top + 8, std::max(0.0, width - 20), 40));
    m_price->setFrame(ui::Rect(10, top + 52, std::max(0.0, width - 20), 22));
    m_serviceLabel->setFrame(ui::Rect(10, top + 55, 72, 18));
    m_totalPrice->setFrame(ui::Rect(width / 2, top + 60, std::max(0.0, width / 2 - 10), 22));
}
