/*
 * Builds a goods cell once, fills it per row from a cart line, and places its parts on a fixed
 * grid. Because cells are reused, loadCellData rewrites every text and the style chips each time a
 * row is shown. layoutSubviews derives all frames from the content width.
 */
#include "checkout/order/ConfirmOrderTableViewCell.h"

#include "app/Common.h"
#include "app/ShopCartModel.h"
#include "app/UILabelPrice.h"
#include "mall/GoodsPacking.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <vector>

ConfirmOrderTableViewCell::ConfirmOrderTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_goodsImg = ui::make<ui::ImageView>();
    m_goodsImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_goodsImg->setClipsToBounds(true);
    m_goodsName = ui::make<ui::Label>();
    m_goodsName->setFont(ui::Font::systemFont(14));
    m_goodsName->setTextColor(ui::Color::rgb255(51, 51, 51));
    m_goodsName->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_goodsPrice = ui::make<ui::Label>();
    m_goodsPrice->setFont(ui::Font::systemFont(13));
    m_goodsPrice->setTextColor(ui::Color::rgb255(246, 131, 29));
    m_goodsCount = ui::make<ui::Label>();
    m_goodsCount->setFont(ui::Font::systemFont(13));
    m_goodsCount->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_goodsCount->setTextAlignment(ui::TextAlignment::Right);
    m_labelView = ui::make<ui::View>();
    m_hLine = ui::make<ui::View>();
    m_hLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    // The hairline is added last, so it lies on top of the other parts at the cell's top edge.
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_goodsImg, m_goodsName, m_labelView, m_goodsPrice,
             m_goodsCount, m_hLine })
        content->addSubview(part);
}

void ConfirmOrderTableViewCell::loadCellData(const ShopCartModel& line)
{
    // A line without picUrl gets a one-element list holding an empty string, so front() has an
    // element in that case; otherwise only the first comma-separated URL is shown.
    auto pictures = line.picUrl() ? GoodsPacking::split(*line.picUrl(), ",") : std::vector<std::string> { "" };
    m_goodsImg->setImageURL(Common::setCorrectURL(pictures.front()), ui::Image::named("ShopCartWaresDefaultImg"));
    m_goodsName->setText(line.wsName().value_or(""));
    // Missing prices become empty text, so a line without them still shows the label.
    if (line.isUseSpecialOfferRight())
        Price::setNewPrice(*m_goodsPrice, line.specialOfferPrice().value_or(""), line.currentPrice().value_or(""));
    else
        m_goodsPrice->setText("¥" + line.currentPrice().value_or(""));
    m_goodsCount->setText("x" + std::to_string(line.count()));
    // Each comma-separated style becomes a chip in m_labelView, sized from the screen width rather
    // than the cell's own width.
    auto styles = line.waresStyle() ? GoodsPacking::split(*line.waresStyle(), ",") : std::vector<std::string> {};
    Common::insertLabelForStrings(styles, *m_labelView, 27, ui::Window::screenSize().width - 154, 18, 5, 2,
        ui::Font::systemFont(12), ui::Color::rgb255(220, 220, 220), ui::Color::rgb255(120, 120, 120));
}

void ConfirmOrderTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_hLine->setFrame(ui::Rect(0, 0, width, 0.5));
    m_goodsImg->setFrame(ui::Rect(12, 10, 70, 70));
    double x = 92;
    // The text column starts 10 points right of the 70-point picture at x 12 and keeps a 12-point
    // right margin: with width 375 it is 375 − 92 − 12 = 271 wide.
    double textWidth = std::max(0.0, width - x - 12);
    m_goodsName->setFrame(ui::Rect(x, 8, textWidth, 20));
    m_labelView->setFrame(ui::Rect(x, 28, textWidth, 27));
    // The price stops 60 points short, where the right-aligned count begins: with width 375 the
    // price ends at 92 + 211 = 303 and the count spans 303 to 363.
    m_goodsPrice->setFrame(ui::Rect(x, 60, std::max(0.0, textWidth - 60), 18));
    m_goodsCount->setFrame(ui::Rect(width - 72, 60, 60, 18));
}
