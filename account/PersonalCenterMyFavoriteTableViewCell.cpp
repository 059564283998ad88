/*
 * Draws a favourite as a rounded, bordered white box inside a clear cell. make builds the box with
 * its picture, name and price labels once, loadCellData fills them from a Favorite, and
 * layoutSubviews places them from the content bounds on each layout pass.
 */
#include "account/PersonalCenterMyFavoriteTableViewCell.h"

#include "account/Favorite.h"
#include "app/Common.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;

}

PersonalCenterMyFavoriteTableViewCell::PersonalCenterMyFavoriteTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<PersonalCenterMyFavoriteTableViewCell> PersonalCenterMyFavoriteTableViewCell::make(
    const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<PersonalCenterMyFavoriteTableViewCell>(reuseIdentifier);
    // The clear cell and the absence of a selection style leave only the box visible, with no
    // highlight on tap.
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

    cell->m_bg = ui::make<ui::View>();
    cell->m_bg->setBackgroundColor(ui::Color::whiteColor());
    cell->m_bg->setCornerRadius(5);
    cell->m_bg->setBorderWidth(1);
    cell->m_bg->setBorderColor(ui::Color::rgb255(210, 210, 210));
    cell->contentView()->addSubview(cell->m_bg);

    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_icon->setClipsToBounds(true);
    cell->m_bg->addSubview(cell->m_icon);

    cell->m_text = ui::make<ui::Label>();
    cell->m_text->setFont(ui::Font::systemFont(15));
    cell->m_text->setTextColor(ui::Color::rgb255(51, 51, 51));
    // Two lines fit the 40-point frame that layoutSubviews gives the name.
    cell->m_text->setNumberOfLines(2);
    cell->m_bg->addSubview(cell->m_text);

    cell->m_amount = ui::make<ui::Label>();
    cell->m_amount->setFont(ui::Font::systemFont(15));
    cell->m_amount->setTextColor(ui::Color::rgb255(246, 131, 29));
    cell->m_bg->addSubview(cell->m_amount);
    return cell;
}

void PersonalCenterMyFavoriteTableViewCell::loadCellData(const Favorite& favorite)
{
    m_icon->setImageURL(Common::setCorrectURL(favorite.picUrl()), ui::Image::named("DefaultImg"));
    // A missing name shows empty text, and a missing price shows the currency sign alone.
    m_text->setText(favorite.goodsName().value_or(""));
    // The price as the server sends it: no number formatting.
    m_amount->setText("￥" + favorite.salePrice().value_or(""));
}

void PersonalCenterMyFavoriteTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // For a 375 by 100 content view: the box is 355 by 90 at (10, 10), the picture is 70 square,
    // the text starts at x 90 with width 255, and the price sits at y 60. The max calls keep sizes
    // at zero when the bounds are smaller than the margins.
    double boxWidth = std::max(0.0, bounds.width() - 2 * kMargin);
    double boxHeight = std::max(0.0, bounds.height() - kMargin);
    m_bg->setFrame(ui::Rect(kMargin, kMargin, boxWidth, boxHeight));
    double picture = std::max(0.0, boxHeight - 2 * kMargin);
    m_icon->setFrame(ui::Rect(kMargin, kMargin, picture, picture));
    double textX = kMargin + picture + kMargin;
    double textWidth = std::max(0.0, boxWidth - textX - kMargin);
    m_text->setFrame(ui::Rect(textX, kMargin, textWidth, 40));
    m_amount->setFrame(ui::Rect(textX, boxHeight - kMargin - 20, textWidth, 20));
}
