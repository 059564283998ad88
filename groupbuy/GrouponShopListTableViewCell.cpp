/*
 * Builds and lays out one shop row. make() creates the labels, the dial button and a bottom rule
 * once, loadCellData fills the three labels from a GrouponShop, and layoutSubviews places
 * everything by the content view's bounds. A tap on the dial button reaches dialBtnClickHandler,
 * which hands the telephone label's current text to dialToShopBlock, so the number dialled is
 * whatever loadCellData last wrote.
 */
#include "groupbuy/GrouponShopListTableViewCell.h"

#include "groupbuy/GrouponShop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Side inset used on both edges, and the width of the dial button's column.
constexpr double kMargin = 15;
constexpr double kDialWidth = 50;

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

}

GrouponShopListTableViewCell::GrouponShopListTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<GrouponShopListTableViewCell> GrouponShopListTableViewCell::make()
{
    auto cell = std::make_shared<GrouponShopListTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_shopNameLabel = makeLabel(15, ui::Color::rgb255(57, 57, 57));
    cell->m_shopTelLabel = makeLabel(13, ui::Color::rgb255(120, 120, 120));
    cell->m_addressLabel = makeLabel(13, ui::Color::rgb255(120, 120, 120));
    cell->m_dialBtn = ui::Button::make();
    cell->m_dialBtn->setImage(ui::Image::named("DialStoreImg"), ui::Normal);
    // The action captures the cell weakly so the stored closure does not keep the cell alive in a
    // cycle; a tap after the cell is gone does nothing.
    std::weak_ptr<GrouponShopListTableViewCell> weak = cell;
    cell->m_dialBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->dialBtnClickHandler();
    });
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             cell->m_shopNameLabel, cell->m_shopTelLabel, cell->m_addressLabel, cell->m_dialBtn, cell->m_bottomLine })
        cell->contentView()->addSubview(view);
    return cell;
}

void GrouponShopListTableViewCell::loadCellData(const GrouponShop& shop)
{
    // Missing fields become empty text, so a reused cell never keeps the previous shop's values.
    m_shopNameLabel->setText(shop.shopName.value_or(""));
    m_shopTelLabel->setText(shop.shopTelNo.value_or(""));
    m_addressLabel->setText(shop.address.value_or(""));
}

void GrouponShopListTableViewCell::dialBtnClickHandler()
{
    // With no block set, a tap does nothing.
    if (dialToShopBlock)
        dialToShopBlock(m_shopTelLabel->text());
}

void GrouponShopListTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // This is the width left for the labels after both margins and the dial column; a 375-wide row
    // gives 375 − 30 − 50 = 295, clamped at 0 on very narrow rows.
    double inner = std::max(0.0, bounds.width() - 2 * kMargin - kDialWidth);
    m_shopNameLabel->setFrame(ui::Rect(kMargin, 8, inner, 24));
    m_shopTelLabel->setFrame(ui::Rect(kMargin, 32, inner, 20));
    m_addressLabel->setFrame(ui::Rect(kMargin, 54, inner, 20));
    // The 44-tall button sits against the right margin and is centred vertically, so in an 84-tall
    // row it starts at y 20.
    m_dialBtn->setFrame(ui::Rect(bounds.width() - kMargin - kDialWidth, (bounds.height() - 44) / 2, kDialWidth, 44));
    // A half-point line along the bottom edge marks the row, since the shop list turns table
    // separators off.
    m_bottomLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
