/*
 * A tile cell with a 50-point icon centred near the top and a single-line centred title beneath
 * it. setCell fills them from a row of image names and text. Highlighting turns the background
 * grey and switches the icon to its pressed image.
 */
#include "home/service/CustomerServiceCenterCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kIconSize { 50 };
constexpr double kIconTop { 18 };
constexpr double kLabelGap { 8 };
constexpr double kLabelHeight { 20 };

}

std::shared_ptr<CustomerServiceCenterCollectionViewCell> CustomerServiceCenterCollectionViewCell::make()
{
    std::shared_ptr<CustomerServiceCenterCollectionViewCell> cell(new CustomerServiceCenterCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

void CustomerServiceCenterCollectionViewCell::awakeFromNib()
{
    m_icon = ui::make<ui::ImageView>();
    m_icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    contentView()->addSubview(m_icon);
    m_label = ui::make<ui::Label>();
    m_label->setFont(ui::Font::systemFont(14));
    m_label->setTextColor(ui::Color::white(95.0 / 255));
    m_label->setTextAlignment(ui::TextAlignment::Center);
    contentView()->addSubview(m_label);
}

void CustomerServiceCenterCollectionViewCell::setCell(const std::vector<std::string>& row)
{
    if (row.empty())
        return;
    m_icon->setImage(ui::Image::named(row[0]));
    // Three or more entries give picture, pressed picture and title, and any further ones are
    // ignored. Exactly two give picture and title, leaving any earlier pressed picture in place.
    // One entry sets only the picture.
    if (row.size() >= 3) {
        m_icon->setHighlightedImage(ui::Image::named(row[1]));
        m_label->setText(row[2]);
    } else if (row.size() == 2) {
        m_label->setText(row[1]);
    }
    setNeedsLayout();
}

void CustomerServiceCenterCollectionViewCell::setHighlighted(bool highlighted)
{
    ui::CollectionViewCell::setHighlighted(highlighted);
    // This colours the cell's own background, not the content view's.
    setBackgroundColor(highlighted ? ui::Color::white(230.0 / 255) : ui::Color::whiteColor());
    m_icon->setHighlighted(highlighted);
}

void CustomerServiceCenterCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_icon->setFrame({ (bounds.width() - kIconSize) / 2, kIconTop, kIconSize, kIconSize });
    // The title sits 8 below the icon, at y 76 with these constants, and spans the full width.
    m_label->setFrame({ 0, kIconTop + kIconSize + kLabelGap, std::max(0.0, bounds.width()), kLabelHeight });
}
