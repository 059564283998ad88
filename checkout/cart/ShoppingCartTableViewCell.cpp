/*
 * Builds a goods row of the cart with a tick box, picture, name, style tags, unit price, line
 * total and quantity stepper, and fills it from a cart line. loadCellData sets the name, both
 * prices, the first picture, the stepper's text and the tags. resetShowPrice refreshes only the
 * two price labels. The tick box works as in the service row: a tap toggles it, then passes the
 * new state to checkBoxStatusChangeBlock.
 */
#include "checkout/cart/ShoppingCartTableViewCell.h"

#include "app/Common.h"
#include "app/ShopCartModel.h"
#include "app/UILabelPrice.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/ShoppingCartCheckBox.h"
#include "mall/GoodsPacking.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

ShoppingCartTableViewCell::ShoppingCartTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_checkBox = ShoppingCartCheckBox::make();
    m_checkBox->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { checkBoxClickHandler(); });
    m_waresImgView = ui::make<ui::ImageView>();
    m_waresImgView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_waresImgView->setClipsToBounds(true);
    m_waresName = ui::make<ui::Label>();
    m_waresName->setFont(ui::Font::systemFont(14));
    m_waresName->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_waresName->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_waresMoney = ui::make<ui::Label>();
    m_waresMoney->setFont(ui::Font::systemFont(13));
    m_waresMoney->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_totalPrice = ui::make<ui::Label>();
    m_totalPrice->setFont(ui::Font::systemFont(13));
    m_totalPrice->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_totalPrice->setTextAlignment(ui::TextAlignment::Right);
    m_labelView = ui::make<ui::View>();
    m_cartView = ui::make<ui::View>();
    // The stepper sits in its own container, which layoutSubviews places at the right of the price
    // rows.
    m_countBtn = CartCountButton::instanceCartButton();
    m_cartView->addSubview(m_countBtn);
    m_topLine = ui::make<ui::View>();
    m_topLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_checkBox, m_waresImgView, m_waresName, m_labelView,
             m_waresMoney, m_totalPrice, m_cartView, m_topLine })
        content->addSubview(part);
}

void ShoppingCartTableViewCell::loadCellData(const ShopCartModel& line)
{
    m_waresName->setText(line.wsName().value_or(""));
    resetShowPrice(line);
    // When the pictures are absent, the list holds one empty string, so front() has an element.
    auto pictures = line.picUrl() ? GoodsPacking::split(*line.picUrl(), ",") : std::vector<std::string> { "" };
    m_waresImgView->setImageURL(Common::setCorrectURL(pictures.front()), ui::Image::named("ShopCartWaresDefaultImg"));
    // Only the field's text is written, not initCartCount, so the stepper's count() keeps its
    // previous value.
    m_countBtn->countTextField()->setText(std::to_string(line.count()));
    // When the style is absent, the list is empty and no tags are made.
    auto styles = line.waresStyle() ? GoodsPacking::split(*line.waresStyle(), ",") : std::vector<std::string> {};
    Common::insertLabelForStrings(styles, *m_labelView, 24, ui::Window::screenSize().width - 122, 18, 5, 2,
        ui::Font::systemFont(12), ui::Color::clear(), ui::Color::rgb255(120, 120, 120));
}

void ShoppingCartTableViewCell::resetShowPrice(const ShopCartModel& line)
{
    // When the special offer applies, both the offer price and the current price go to
    // Price::setNewPrice. Otherwise only the current price shows, after the yuan sign.
    if (line.isUseSpecialOfferRight())
        Price::setNewPrice(*m_waresMoney, line.specialOfferPrice().value_or(""), line.currentPrice().value_or(""));
    else
        m_waresMoney->setText("￥" + line.currentPrice().value_or(""));
    // The line total comes from calculationTotlePriceCents and is turned into text by
    // ShopCartModel::priceText.
    m_totalPrice->setText("¥" + ShopCartModel::priceText(line.calculationTotlePriceCents()));
}

void ShoppingCartTableViewCell::setCheckBoxSelectStatus(bool selected) { m_checkBox->setSelected(selected); }

void ShoppingCartTableViewCell::setCheckBoxSelected() { m_checkBox->setSelected(!m_checkBox->isSelected()); }

void ShoppingCartTableViewCell::checkBoxClickHandler()
{
    setCheckBoxSelected();
    if (checkBoxStatusChangeBlock)
        checkBoxStatusChangeBlock(m_checkBox->isSelected());
}

void ShoppingCartTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_topLine->setFrame(ui::Rect(0, 0, width, 0.5));
    m_checkBox->setFrame(ui::Rect(0, (bounds.height() - 40) / 2, 40, 40));
    m_waresImgView->setFrame(ui::Rect(40, 10, 70, 70));
    // The text column starts at 120 (40 for the box, 70 for the picture, a 10-point gap) and ends
    // 10 points from the right.
    double x = 120;
    double textWidth = std::max(0.0, width - x - 10);
    m_waresName->setFrame(ui::Rect(x, 6, textWidth, 20));
    m_labelView->setFrame(ui::Rect(x, 26, textWidth, 24));
    // Both price rows stop 5 points short of the stepper. The stepper sits at the right from y 52,
    // and its 30-point height spans both rows. For example, width 375 gives textWidth 245, price
    // rows 150 wide and the stepper at x 275.
    m_waresMoney->setFrame(ui::Rect(x, 52, std::max(0.0, textWidth - CartCountButton::Width - 5), 16));
    m_totalPrice->setFrame(ui::Rect(x, 68, std::max(0.0, textWidth - CartCountButton::Width - 5), 16));
    m_cartView->setFrame(ui::Rect(width - 10 - CartCountButton::Width, 52, CartCountButton::Width, CartCountButton::Height));
    // The stepper fills its container from the container's origin.
    m_countBtn->setFrame(ui::Rect(0, 0, CartCountButton::Width, CartCountButton::Height));
}
