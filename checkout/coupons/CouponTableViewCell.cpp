/*
 * Draws one coupon as a ticket-style table cell: a coloured header strip with the kind name, an
 * amount area, the issuer logo and text, and the validity line. loadCellData first resets and
 * styles by kind in initUIViewStyle, then fills the texts in loadUIViewData, and then turns the
 * check box on only in select mode. The kind number chosen from ticketstype sets both the strip
 * look and which amount view shows: kind 1 uses the two-line view, kinds 2 to 5 use the single
 * label. layoutSubviews places everything from the stored check box width and seller-name margin,
 * so those fields must be set before layout runs.
 */
#include "checkout/coupons/CouponTableViewCell.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "checkout/coupons/Coupon.h"
#include "mall/GoodsPacking.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kHeaderHeight = 26;
constexpr double kAmountWidth = 110;
constexpr double kIconSide = 40;

// The kind's header caption and strip colour.
struct KindLook {
    const char* name;
    ui::Color strip;
};

// Only kinds 1 to 5 have a look; any other number gives nullopt and an empty caption.
std::optional<KindLook> lookOf(int64_t kind)
{
    switch (kind) {
    case 1:
        return KindLook { "代金券", ui::Color::rgb255(232, 108, 108) };
    case 2:
        return KindLook { "折扣券", ui::Color::rgb255(116, 174, 203) };
    case 3:
        return KindLook { "满减券", ui::Color::rgb255(153, 139, 197) };
    case 4:
        return KindLook { "买赠券", ui::Color::rgb255(122, 190, 139) };
    case 5:
        return KindLook { "福利券", ui::Color::rgb255(120, 129, 220) };
    default:
        return std::nullopt;
    }
}

// An absent text is read as an empty string, with the number parsed by
// GoodsPacking::leadingInteger.
int64_t integerOf(const std::optional<std::string>& text) { return GoodsPacking::leadingInteger(text.value_or("")); }

// Returns 0 for an absent text or one with no leading number. Example: "85" gives 85, which is
// shown below as "8.5折".
float floatOf(const std::optional<std::string>& text)
{
    if (!text)
        return 0;
    char* end { nullptr };
    float value = std::strtof(text->c_str(), &end);
    return end == text->c_str() ? 0 : value;
}

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

}

CouponTableViewCell::CouponTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());
    contentView()->setBackgroundColor(ui::Color::clear());

    // The box shows one image when unselected and another when selected, and stays hidden until
    // loadCellData turns on select mode.
    m_checkBoxBtn = ui::Button::make();
    m_checkBoxBtn->setImage(ui::Image::named("checkBoxNO"));
    m_checkBoxBtn->setImage(ui::Image::named("checkBoxOK"), ui::Selected);
    // Capturing this is enough because the cell owns the button that holds the action.
    m_checkBoxBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { checkBoxSelectHandler(); });
    m_checkBoxBtn->setHidden(true);

    m_baseView = ui::make<ui::View>();
    m_headerView = ui::make<ui::View>();
    m_ticketsTypeLabel = makeLabel(13, ui::Color::whiteColor());
    m_headerView->addSubview(m_ticketsTypeLabel);

    const auto orange = ui::Color::rgb255(246, 131, 29);
    const auto grey = ui::Color::rgb255(120, 120, 120);
    m_singleLineView = ui::make<ui::View>();
    m_singleLineLabel = makeLabel(20, orange);
    m_singleLineLabel->setTextAlignment(ui::TextAlignment::Center);
    m_singleLineView->addSubview(m_singleLineLabel);
    m_doubleLineView = ui::make<ui::View>();
    // The single-line amount view shows by default; setTextViewLineNum switches between the two.
    m_doubleLineView->setHidden(true);
    m_preferentialPriceLabel = makeLabel(22, orange);
    m_preferentialPriceLabel->setTextAlignment(ui::TextAlignment::Center);
    m_conditionsPriceLabel = makeLabel(12, grey);
    m_conditionsPriceLabel->setTextAlignment(ui::TextAlignment::Center);
    m_doubleLineView->addSubview(m_preferentialPriceLabel);
    m_doubleLineView->addSubview(m_conditionsPriceLabel);

    m_icon = ui::make<ui::ImageView>();
    m_icon->setBorderWidth(2);
    m_icon->setBorderColor(ui::Color::whiteColor());
    m_icon->setCornerRadius(kIconSide / 2);
    m_icon->setClipsToBounds(true);
    m_sellerName = makeLabel(14, ui::Color::rgb255(51, 51, 51));
    m_propertyLabel = makeLabel(12, grey);
    m_endDateLabel = makeLabel(11, grey);

    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_headerView, m_singleLineView, m_doubleLineView, m_icon,
             m_sellerName, m_propertyLabel, m_endDateLabel })
        m_baseView->addSubview(part);
    contentView()->addSubview(m_checkBoxBtn);
    contentView()->addSubview(m_baseView);
}

// The order matters: initUIViewStyle hides the box and zeroes its width, and only the select-mode
// branch below turns them back on.
void CouponTableViewCell::loadCellData(const Coupon& coupon, bool isSelectCoupon)
{
    m_selectMode = isSelectCoupon;
    initUIViewStyle(coupon.ticketstype());
    loadUIViewData(coupon);
    if (m_selectMode) {
        m_checkBoxBtn->setHidden(false);
        m_checkBoxBtn->setSelected(coupon.isSelected());
        m_checkBoxWidth = 25;
        // The seller-name margin rises to 20 only in select mode; layout caps it at 14.
        m_sellerNameTopMargin = 20;
    } else {
        m_checkBoxBtn->setHidden(true);
        m_checkBoxWidth = 0;
    }
    // Asks for a new layout because the check box width may have changed.
    setNeedsLayout();
}

void CouponTableViewCell::checkBoxSelectHandler()
{
    // Flips the box first, so the block receives the new state.
    m_checkBoxBtn->setSelected(!m_checkBoxBtn->isSelected());
    if (selectCouponCheckBoxBlock)
        selectCouponCheckBoxBlock(m_checkBoxBtn->isSelected());
}

void CouponTableViewCell::setTextViewLineNum(int lines)
{
    // Only 1 or 2 shows an amount view; any other value hides both.
    m_singleLineView->setHidden(lines != 1);
    m_doubleLineView->setHidden(lines != 2);
}

void CouponTableViewCell::initUIViewStyle(const std::optional<std::string>& kind)
{
    m_checkBoxBtn->setHidden(true);
    m_checkBoxWidth = 0;
    // An absent or empty kind returns before the caption, strip and border are set.
    if (!kind || kind->empty())
        return;
    auto number = GoodsPacking::leadingInteger(*kind);
    auto look = lookOf(number);
    m_ticketsTypeLabel->setText(look ? look->name : "");
    // An unknown kind leaves the amount view choice as it was.
    if (look)
        setTextViewLineNum(number == 1 ? 2 : 1);

    m_baseView->setBorderWidth(1);
    m_baseView->setBorderColor(ui::Color::rgb255(225, 225, 225));
    m_baseView->setCornerRadius(1);
    m_baseView->setClipsToBounds(true);
    m_baseView->setBackgroundColor(ui::Color::whiteColor());
    m_headerView->setBackgroundColor(look ? look->strip : ui::Color::rgb255(243, 243, 243));
}

std::string CouponTableViewCell::validityText(
    const std::optional<std::string>& startDate, const std::optional<std::string>& endDate)
{
    // A date counts only if it has at least ten characters; only the first ten are shown.
    auto dated = [](const std::optional<std::string>& date) { return date && date->size() >= 10; };
    if (!dated(startDate) && !dated(endDate))
        return "没有有效期";
    std::string text = "有效期";
    if (dated(startDate))
        text += "自" + startDate->substr(0, 10) + "起";
    if (dated(endDate))
        text += "至" + endDate->substr(0, 10) + "止";
    return text;
}

std::string CouponTableViewCell::logoURL(const std::optional<std::string>& logo)
{
    // A logo that already contains the file server base is used as is; anything else, absent
    // included, goes through Common::setCorrectURL.
    if (logo && logo->find(AppConfig::fileServerBase()) != std::string::npos)
        return *logo;
    return Common::setCorrectURL(logo);
}

void CouponTableViewCell::loadUIViewData(const Coupon& coupon)
{
    m_icon->setImageURL(logoURL(coupon.logo()), ui::Image::named("DefaultImg"));
    m_endDateLabel->setText(validityText(coupon.startDate(), coupon.endDate()));
    m_sellerName->setText(coupon.sellerName().value_or(""));

    auto property = coupon.property().value_or("");
    auto module = coupon.cpModule().value_or("");
    // Property and module are joined as "property|module" when both are present; otherwise
    // whichever one is non-empty is shown.
    if (!property.empty() && !module.empty())
        m_propertyLabel->setText(property + "|" + module);
    else
        m_propertyLabel->setText(!module.empty() ? module : property);

    // Without a kind, the amount labels keep the texts a reused cell had.
    if (!coupon.ticketstype() || coupon.ticketstype()->empty())
        return;
    // snprintf cuts at 95 characters plus the terminator, so long numbers cannot overrun the
    // buffer.
    char text[96];
    switch (GoodsPacking::leadingInteger(*coupon.ticketstype())) {
    case 1:
        m_preferentialPriceLabel->setText("￥" + coupon.preferentialPrice().value_or(""));
        std::snprintf(text, sizeof text, "满%lld可用", static_cast<long long>(integerOf(coupon.conditionsPrice())));
        m_conditionsPriceLabel->setText(text);
        break;
    case 2:
        // The discount is divided by ten and shown with one decimal.
        std::snprintf(text, sizeof text, "%.1f折", static_cast<double>(floatOf(coupon.discount())) / 10);
        m_singleLineLabel->setText(text);
        break;
    case 3:
        std::snprintf(text, sizeof text, "满%lld减%lld", static_cast<long long>(integerOf(coupon.conditionsPrice())),
            static_cast<long long>(integerOf(coupon.preferentialPrice())));
        m_singleLineLabel->setText(text);
        break;
    case 4:
        m_singleLineLabel->setText("买" + coupon.buyNumber().value_or("") + "赠" + coupon.givenNumber().value_or(""));
        break;
    case 5:
        m_singleLineLabel->setText("￥" + coupon.preferentialPrice().value_or(""));
        break;
    default:
        break;
    }
}

void CouponTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // The box width shifts the ticket right: 10 on its own, 35 in select mode.
    double left = 10 + m_checkBoxWidth;
    // The box is vertically centred: for a content height of 120 its top is at 47.5.
    m_checkBoxBtn->setFrame(ui::Rect(8, (bounds.height() - 25) / 2, 25, 25));
    m_baseView->setFrame(ui::Rect(left, 6, std::max(0.0, bounds.width() - left - 10), std::max(0.0, bounds.height() - 12)));
    auto base = m_baseView->bounds();
    m_headerView->setFrame(ui::Rect(0, 0, base.width(), kHeaderHeight));
    m_ticketsTypeLabel->setFrame(ui::Rect(10, 0, base.width() - 20, kHeaderHeight));
    double bodyHeight = base.height() - kHeaderHeight;
    ui::Rect amount(0, kHeaderHeight, kAmountWidth, bodyHeight);
    m_singleLineView->setFrame(amount);
    m_singleLineLabel->setFrame(ui::Rect(0, 0, kAmountWidth, bodyHeight));
    m_doubleLineView->setFrame(amount);
    // The price sits just above the middle of the body and the condition just below it.
    m_preferentialPriceLabel->setFrame(ui::Rect(0, bodyHeight / 2 - 26, kAmountWidth, 28));
    m_conditionsPriceLabel->setFrame(ui::Rect(0, bodyHeight / 2 + 4, kAmountWidth, 18));
    double x = kAmountWidth + 5;
    // Example: margin 12 gives 26 + 12 − 6 = 32; margin 20 is capped at 14, giving 34.
    double top = kHeaderHeight + std::min(m_sellerNameTopMargin, 14.0) - 6;
    m_icon->setFrame(ui::Rect(x, top, kIconSide, kIconSide));
    double textX = x + kIconSide + 8;
    double textWidth = std::max(0.0, base.width() - textX - 8);
    m_sellerName->setFrame(ui::Rect(textX, top, textWidth, 20));
    m_propertyLabel->setFrame(ui::Rect(textX, top + 22, textWidth, 16));
    // The validity line is anchored 22 points above the ticket's bottom and starts under the logo.
    m_endDateLabel->setFrame(ui::Rect(x, base.height() - 22, base.width() - x - 8, 16));
}
