/*
 * Builds one home-service row. make() creates the cell and runs awakeFromNib once, which builds
 * the picture, the tag view and the name label inside it, and gives the tag the next colour from a
 * counter shared by all rows. loadCellData then sets the picture and name and asks for layout, and
 * layoutSubviews sizes the tag to the name's fitted width. The picture's height is fixed when the
 * cell is built, from the screen width at that moment.
 */
#include "mall/services/DoorToDoorServiceTableViewCell.h"

#include "app/Common.h"
#include "mall/services/ServiceList.h"
#include "platform/ui/CornerMaskView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <atomic>

namespace {

constexpr double kTagHeight { 28 };
constexpr double kTagInset { 10 };

// Shared by every row, as the tag colours run on from one row to the next.
std::atomic<unsigned long> gStyledRows { 0 };

}

DoorToDoorServiceTableViewCell::DoorToDoorServiceTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, Identifier)
{
}

std::shared_ptr<DoorToDoorServiceTableViewCell> DoorToDoorServiceTableViewCell::make()
{
    // The constructor is private, so make_shared cannot reach it and the pointer is built from new
    // instead.
    std::shared_ptr<DoorToDoorServiceTableViewCell> cell(new DoorToDoorServiceTableViewCell);
    cell->awakeFromNib();
    return cell;
}

unsigned long DoorToDoorServiceTableViewCell::styledRows() { return gStyledRows.load(); }

ui::Color DoorToDoorServiceTableViewCell::tagColor(unsigned long styled)
{
    // The remainder picks one of three colours in turn; e.g. the fifth row made, styled 4, takes
    // case 1.
    switch (styled % 3) {
    case 0:
        return ui::Color::rgb255(44, 152, 237);
    case 1:
        return ui::Color::rgb255(246, 131, 29);
    default:
        return ui::Color::rgb255(221, 48, 118);
    }
}

void DoorToDoorServiceTableViewCell::awakeFromNib()
{
    m_serviceImageView = ui::make<ui::ImageView>();
    m_serviceImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_serviceImageView->setClipsToBounds(true);
    contentView()->addSubview(m_serviceImageView);
    m_labelView = ui::make<ui::CornerMaskView>();
    contentView()->addSubview(m_labelView);
    m_serviceNameLabel = ui::make<ui::Label>();
    m_serviceNameLabel->setFont(ui::Font::systemFont(14));
    m_serviceNameLabel->setTextColor(ui::Color::whiteColor());
    m_labelView->addSubview(m_serviceNameLabel);

    // Computed once here, so a screen 375 wide gives a picture 150 high for the cell's whole life.
    m_heightConstraint = 0.4 * ui::Window::screenSize().width;
    m_labelView->setMask(ui::CornerMaskView::BottomRight, kTagCornerRadius);
    // fetch_add returns the count before adding, so the first row made takes colour 0; the colour
    // stays with the cell whatever service it later shows.
    m_labelView->setFillColor(tagColor(gStyledRows.fetch_add(1)));
}

void DoorToDoorServiceTableViewCell::loadCellData(const ServiceList& service)
{
    m_serviceImageView->setImageURL(
        Common::setCorrectURL(service.serviceLogoUrl), ui::Image::named("HouseKeepSildeDefaultImg"));
    // A missing name shows as empty text.
    m_serviceNameLabel->setText(service.serviceName.value_or(""));
    setNeedsLayout();
}

void DoorToDoorServiceTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto area = contentView()->bounds();
    m_serviceImageView->setFrame(ui::Rect(0, 0, area.width(), m_heightConstraint));
    auto nameWidth = m_serviceNameLabel->sizeThatFits({ area.width(), kTagHeight }).width;
    // The name's width plus an inset on each side, capped at the row's width; e.g. a name 60 wide
    // gives a tag 80 wide.
    double tagWidth = std::min(area.width(), nameWidth + 2 * kTagInset);
    m_labelView->setFrame(ui::Rect(0, kTagInset, tagWidth, kTagHeight));
    // max keeps the label's width from going negative when the row is narrower than both insets.
    m_serviceNameLabel->setFrame(ui::Rect(kTagInset, 0, std::max(0.0, tagWidth - 2 * kTagInset), kTagHeight));
}
