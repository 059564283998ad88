/*
 * Lays out a service tile: the icon and title views are made on first use and added to the content
 * view, loadCellData fills them from three strings, and layoutSubviews places them using the
 * metrics for the screen's doubled point size. Highlighting the cell also switches the icon to its
 * highlighted image.
 */
#include "home/tab/CommunityServiceCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kTitleInset { 8 };
constexpr double kPointsToPixels { 2 };

}

CommunityServiceCollectionViewCell::Metrics CommunityServiceCollectionViewCell::metricsForScreen(
    double pixelWidth, double pixelHeight)
{
    // A 375 × 667 screen doubles to 750 × 1334 and gets a 20 high title 16 above the bottom, with
    // the icon 17 from the top and 7 above the title.
    if (pixelWidth == 750 && pixelHeight == 1334)
        return { 20, 16, 17, 7 };
    if (pixelWidth == 640 && pixelHeight == 1136)
        return { 15, 14, 13, 6 };
    return { 15, 16, 14, 6 };
}

std::shared_ptr<CommunityServiceCollectionViewCell> CommunityServiceCollectionViewCell::make()
{
    std::shared_ptr<CommunityServiceCollectionViewCell> cell(new CommunityServiceCollectionViewCell);
    cell->contentView()->setBackgroundColor(ui::Color::whiteColor());
    return cell;
}

std::shared_ptr<ui::ImageView> CommunityServiceCollectionViewCell::iconImageView()
{
    // Made on the first call, so loadCellData, setHighlighted and layoutSubviews all reach the
    // same single subview.
    if (!m_iconImageView) {
        m_iconImageView = ui::make<ui::ImageView>();
        m_iconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
        contentView()->addSubview(m_iconImageView);
    }
    return m_iconImageView;
}

std::shared_ptr<ui::Label> CommunityServiceCollectionViewCell::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = ui::make<ui::Label>();
        m_titleLabel->setTextColor(ui::Color::white(95.0 / 255));
        m_titleLabel->setFont(ui::Font::systemFont(14));
        m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
        contentView()->addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

void CommunityServiceCollectionViewCell::loadCellData(const std::array<std::string, 3>& item)
{
    iconImageView()->setImage(ui::Image::named(item[0]));
    iconImageView()->setHighlightedImage(ui::Image::named(item[1]));
    titleLabel()->setText(item[2]);
    setNeedsLayout();
}

void CommunityServiceCollectionViewCell::setHighlighted(bool highlighted)
{
    ui::CollectionViewCell::setHighlighted(highlighted);
    iconImageView()->setHighlighted(highlighted);
}

void CommunityServiceCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto screen = ui::Window::screenSize();
    auto metrics = metricsForScreen(screen.width * kPointsToPixels, screen.height * kPointsToPixels);
    auto size = contentView()->bounds().size;
    double titleTop = size.height - metrics.titleBottom - metrics.titleHeight;
    titleLabel()->setFrame(ui::Rect(kTitleInset, titleTop, size.width - 2 * kTitleInset, metrics.titleHeight));
    // With a 100 high cell on a 750 × 1334 screen, titleTop = 100 − 16 − 20 = 64 and the icon side
    // is 64 − 7 − 17 = 40, centred across the width; a cell too short for that gets a zero side
    // instead of a negative one.
    double iconSide = std::max(0.0, titleTop - metrics.iconGap - metrics.iconTop);
    iconImageView()->setFrame(ui::Rect((size.width - iconSide) / 2, metrics.iconTop, iconSide, iconSide));
}
