/*
 * Builds a nearby-business row once and refills it for each business. make runs awakeFromNib to
 * create the fixed views. loadCellData sets texts, stars, picture, tags and the dial action and
 * measures the name. layoutSubviews then sizes everything to the content width, with phone and
 * distance pinned to the right edge.
 */
#include "neighbourhood/business/SurroundBusinessTableViewCell.h"

#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "app/SurroundBusinessModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

std::shared_ptr<ui::Label> smallLabel(double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

}

SurroundBusinessTableViewCell::SurroundBusinessTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "SurroundBusinessTableViewCell")
{
}

std::shared_ptr<SurroundBusinessTableViewCell> SurroundBusinessTableViewCell::make()
{
    // The constructor is private, so cells come from make and have their subviews before any use.
    std::shared_ptr<SurroundBusinessTableViewCell> cell(new SurroundBusinessTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void SurroundBusinessTableViewCell::awakeFromNib()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();
    m_icon = ui::make<ui::ImageView>(ui::Rect(10, 10, 90, 90));
    m_icon->setImage(ui::Image::named("BusinessDefaultImg"));
    m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_icon->setClipsToBounds(true);
    content->addSubview(m_icon);
    m_name = smallLabel(15, ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_name);
    m_starView = NHStarRatingView::make(ui::Rect(110, 33, 75, 14));
    m_starView->setIsEdit(false);
    content->addSubview(m_starView);
    m_labelView = ui::make<ui::View>();
    content->addSubview(m_labelView);
    m_telno = smallLabel(12, ui::Color::rgb255(120, 120, 120));
    content->addSubview(m_telno);
    m_addrLabel = smallLabel(12, ui::Color::rgb255(120, 120, 120));
    content->addSubview(m_addrLabel);
    m_distance = smallLabel(12, ui::Color::rgb255(120, 120, 120));
    m_distance->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_distance);
}

void SurroundBusinessTableViewCell::loadCellData(const SurroundBusinessModel& business)
{
    auto screenWidth = ui::Window::screenSize().width;
    m_telno->setText(business.phone.value_or(""));
    m_distance->setText(business.distance.value_or(""));
    // Stars take a fraction of 5: a score of 4 becomes 0.8.
    m_starView->setScore(static_cast<float>(business.scoreValue() / 5), false);
    // A business without a picture still resets the image, so a reused cell does not keep the
    // previous business's picture.
    if (auto picture = business.firstPicture())
        m_icon->setImageURL(Common::setCorrectURL(*picture), ui::Image::named("BusinessDefaultImg"));
    else
        m_icon->setImageURL("", ui::Image::named("BusinessDefaultImg"));
    // The name is measured against the room left at screen width (width − 187, 21 tall).
    // layoutSubviews clamps it again to the real content width.
    m_storeNameWidth = Common::labelDemandWidthWithText(
        business.businessName.value_or(""), ui::Font::systemFont(15), ui::Size { screenWidth - 187, 21 });
    m_name->setText(business.businessName.value_or(""));
    m_addrLabel->setText(business.address.value_or(""));
    m_labelView->setFrame(ui::Rect(110, 50, screenWidth - 207, 27));
    Common::insertLabelForStrings(business.tags(), *m_labelView, 27, screenWidth - 207, 18, 3, 4,
        ui::Font::systemFont(12), ui::Color::rgb255(220, 220, 220), ui::Color::rgb255(120, 120, 120));
    auto url = business.telURL();
    // When the tel URL is absent, the action does nothing.
    dialToStoreBlock = [url] {
        if (url)
            ui::Application::shared().openURL(*url);
    };
    // Requests a layout pass so the newly measured name width takes effect.
    setNeedsLayout();
}

void SurroundBusinessTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    // For example, at content width 375 the name gets at most 188 points, the phone sits at x 245
    // and the distance at x 295.
    m_name->setFrame(ui::Rect(110, 10, std::min(m_storeNameWidth, width - 187), 21));
    m_labelView->setFrame(ui::Rect(110, 50, width - 207, 27));
    m_telno->setFrame(ui::Rect(width - 130, 33, 120, 14));
    m_addrLabel->setFrame(ui::Rect(110, 80, width - 190, 18));
    m_distance->setFrame(ui::Rect(width - 80, 80, 70, 18));
}
