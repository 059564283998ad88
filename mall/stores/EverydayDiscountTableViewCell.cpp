/*
 * Builds and fills a goods card row: a white, rounded, bordered card with a picture, name,
 * two-line description, red price and a "立即抢购" button. make() creates the cell and builds its
 * widgets once. Either loadCellData overload fills it from a WaresList, showing either the goods'
 * price or its actual price. layoutSubviews places everything from the content view's bounds, with
 * the picture a square sized by the row height. A tap on the button reaches buyNowBtnClickBlock
 * through a weak reference to the cell.
 */
#include "mall/stores/EverydayDiscountTableViewCell.h"

#include "app/Common.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

EverydayDiscountTableViewCell::EverydayDiscountTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "EverydayDiscountTableViewCell")
{
}

std::shared_ptr<EverydayDiscountTableViewCell> EverydayDiscountTableViewCell::make()
{
    // Built with new because the constructor is private. Shared ownership must exist before
    // initWidgetStyle, which calls shared_from_this.
    std::shared_ptr<EverydayDiscountTableViewCell> cell(new EverydayDiscountTableViewCell);
    cell->initWidgetStyle();
    return cell;
}

void EverydayDiscountTableViewCell::initWidgetStyle()
{
    m_goodsView = ui::make<ui::View>();
    m_goodsView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_goodsView, 1, 8, ui::Color::rgb255(212, 212, 212));
    // Clipping keeps the picture and the button inside the card's rounded corners.
    m_goodsView->setClipsToBounds(true);
    contentView()->addSubview(m_goodsView);
    m_goodsIcon = ui::make<ui::ImageView>();
    m_goodsIcon->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_goodsIcon->setClipsToBounds(true);
    m_goodsView->addSubview(m_goodsIcon);
    m_goodsName = ui::make<ui::Label>();
    m_goodsName->setFont(ui::Font::systemFont(15));
    m_goodsName->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_goodsView->addSubview(m_goodsName);
    m_goodsDescription = ui::make<ui::Label>();
    m_goodsDescription->setFont(ui::Font::systemFont(12));
    m_goodsDescription->setTextColor(ui::Color::rgb255(131, 131, 131));
    m_goodsDescription->setNumberOfLines(2);
    m_goodsView->addSubview(m_goodsDescription);
    m_goodsPrice = ui::make<ui::Label>();
    m_goodsPrice->setFont(ui::Font::systemFont(15));
    m_goodsPrice->setTextColor(ui::Color::rgb255(236, 68, 17));
    m_goodsView->addSubview(m_goodsPrice);
    m_buyNow = ui::Button::make();
    m_buyNow->setTitle("立即抢购");
    m_buyNow->setTitleColor(ui::Color::rgb255(236, 68, 17));
    m_buyNow->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_buyNow, 0.5, 4, ui::Color::rgb255(236, 68, 17));
    // The action holds only a weak pointer, so the cell and its button do not keep each other
    // alive, and a tap after the cell is gone does nothing.
    std::weak_ptr<EverydayDiscountTableViewCell> weak
        = std::static_pointer_cast<EverydayDiscountTableViewCell>(shared_from_this());
    m_buyNow->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->buyNowBtnClickHandler();
    });
    m_goodsView->addSubview(m_buyNow);
}

void EverydayDiscountTableViewCell::show(const WaresList& goods)
{
    // goodsUrl may list several pictures separated by commas, and only the first is used. A
    // missing or empty list passes an empty string to setCorrectURL, with "DefaultImg" as the
    // placeholder.
    auto pictures = GoodsPacking::split(goods.goodsUrl.value_or(""), ",");
    m_goodsIcon->setImageURL(Common::setCorrectURL(pictures.empty() ? std::string() : pictures.front()),
        ui::Image::named("DefaultImg"));
    m_goodsName->setText(goods.goodsName.value_or(""));
    m_goodsDescription->setText(goods.goodsDescription.value_or(""));
}

void EverydayDiscountTableViewCell::loadCellData(const WaresList& goods)
{
    show(goods);
    // A missing price shows just "￥".
    m_goodsPrice->setText("￥" + goods.goodsPrice.value_or(""));
}

void EverydayDiscountTableViewCell::loadCellData(const WaresList& goods, int tag)
{
    show(goods);
    m_goodsPrice->setText("￥" + goods.goodsActualPrice.value_or(""));
    // Only this overload sets the tag, so a reused cell filled by the other overload keeps
    // whatever tag it had before.
    m_buyNow->setTag(tag);
}

void EverydayDiscountTableViewCell::buyNowBtnClickHandler()
{
    // With no block set, the tap does nothing.
    if (buyNowBtnClickBlock)
        buyNowBtnClickBlock();
}

void EverydayDiscountTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_goodsView->setFrame(ui::Rect(10, 5, bounds.width() - 20, bounds.height() - 10));
    // Example: content bounds 375×135 give a card at (10,5,355,125) and side 105. That gives left
    // 125 and text width 375−20−125−10 = 220. Price and button then sit at y 87, and the button at
    // x 265.
    double side = bounds.height() - 30;
    double left = side + 20;
    double width = bounds.width() - 20 - left - 10;
    m_goodsIcon->setFrame(ui::Rect(10, 10, side, side));
    m_goodsName->setFrame(ui::Rect(left, 10, width, 22));
    m_goodsDescription->setFrame(ui::Rect(left, 34, width, 36));
    m_goodsPrice->setFrame(ui::Rect(left, side - 18, width - 90, 26));
    m_buyNow->setFrame(ui::Rect(bounds.width() - 20 - 90, side - 18, 80, 28));
}
