/*
 * Shows one address on a drawn map: a coloured view with a white street grid, a round pin near its
 * middle, and the address and coordinates in a strip below. When there is no address, a centred
 * empty text shows instead. viewDidLoad builds the views and calls showPoint. setAddr stores the
 * address and, once the view is loaded, shows it at once. viewWillLayoutSubviews places everything
 * against the view's bounds.
 */
#include "neighbourhood/MapPageViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdio>

namespace {

constexpr double kPinSide { 32 };
constexpr double kGridStep { 40 };
// The strip under the map: 40 points for the address and the rest for the coordinates.
constexpr double kInfoHeight { 70 };

}

void MapPageViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("位置");
    setNavBarLeftItemAsBackArrow();
    m_mapView = ui::make<ui::View>(view()->bounds());
    m_mapView->setBackgroundColor(ui::Color::rgb255(233, 240, 228));
    m_mapView->setClipsToBounds(true);
    // Index 0 puts the map beneath every other subview of the page.
    view()->insertSubview(m_mapView, 0);
    m_pin = ui::make<ui::ImageView>(ui::Rect(0, 0, kPinSide, kPinSide));
    m_pin->setImage(ui::Image::named("MapPinImg"));
    m_pin->setBackgroundColor(ui::Color::rgb255(236, 68, 17));
    // A radius of half the side makes the pin round.
    m_pin->setCornerRadius(kPinSide / 2);
    m_mapView->addSubview(m_pin);
    m_addressLabel = ui::make<ui::Label>();
    m_addressLabel->setFont(ui::Font::systemFont(15));
    m_addressLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_addressLabel->setBackgroundColor(ui::Color::whiteColor());
    // Zero lines lets a long address wrap.
    m_addressLabel->setNumberOfLines(0);
    view()->addSubview(m_addressLabel);
    m_coordinateLabel = ui::make<ui::Label>();
    m_coordinateLabel->setFont(ui::Font::systemFont(12));
    m_coordinateLabel->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_coordinateLabel->setBackgroundColor(ui::Color::whiteColor());
    view()->addSubview(m_coordinateLabel);
    m_emptyLabel = ui::make<ui::Label>();
    m_emptyLabel->setFont(ui::Font::systemFont(15));
    m_emptyLabel->setTextColor(ui::Color::rgb255(120, 120, 120));
    m_emptyLabel->setTextAlignment(ui::TextAlignment::Center);
    m_emptyLabel->setText("没有可显示的位置");
    view()->addSubview(m_emptyLabel);
    // showPoint runs last because it touches every view built above; an address set before loading
    // shows now.
    showPoint();
}

void MapPageViewController::setAddr(const AddressModel& addr)
{
    m_addr = addr;
    // Before loading the views do not exist, and viewDidLoad shows the stored address later.
    if (isViewLoaded())
        showPoint();
}

std::string MapPageViewController::coordinateText(const AddressModel& addr)
{
    char text[64];
    // Latitude first, six decimals each; snprintf cuts the text to the buffer instead of
    // overrunning it.
    std::snprintf(text, sizeof text, "%.6f, %.6f", addr.latitude, addr.longitude);
    return text;
}

void MapPageViewController::showPoint()
{
    bool shown = m_addr.has_value();
    m_pin->setHidden(!shown);
    m_addressLabel->setHidden(!shown);
    m_coordinateLabel->setHidden(!shown);
    m_emptyLabel->setHidden(shown);
    if (shown) {
        m_addressLabel->setText(m_addr->addrName);
        m_coordinateLabel->setText(coordinateText(*m_addr));
    }
    // Asks for layout so the frames follow the shown state.
    view()->setNeedsLayout();
}

void MapPageViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Before viewDidLoad there are no views to place.
    if (!m_mapView)
        return;
    auto bounds = view()->bounds();
    m_mapView->setFrame(bounds);
    // Streets of the stand-in map: a plain grid, so the pin reads as a place on a map.
    if (m_mapView->subviews().size() == 1) {
        for (double x = kGridStep; x < bounds.width(); x += kGridStep) {
            auto street = ui::make<ui::View>(ui::Rect(x, 0, 1, bounds.height()));
            street->setBackgroundColor(ui::Color::rgb255(255, 255, 255));
            m_mapView->insertSubview(street, 0);
        }
        for (double y = kGridStep; y < bounds.height(); y += kGridStep) {
            auto street = ui::make<ui::View>(ui::Rect(0, y, bounds.width(), 1));
            street->setBackgroundColor(ui::Color::rgb255(255, 255, 255));
            m_mapView->insertSubview(street, 0);
        }
    }
    double mapHeight = bounds.height() - kInfoHeight;
    // Centred across, with the pin's bottom edge at the middle of the map above the strip. With
    // height 603 the map is 533 tall and the pin spans y 234.5 to 266.5.
    m_pin->setFrame(ui::Rect(bounds.width() / 2 - kPinSide / 2, mapHeight / 2 - kPinSide, kPinSide, kPinSide));
    m_addressLabel->setFrame(ui::Rect(0, mapHeight, bounds.width(), 40));
    m_coordinateLabel->setFrame(ui::Rect(0, mapHeight + 40, bounds.width(), kInfoHeight - 40));
    // The empty text is a 30-point line centred in the whole view.
    m_emptyLabel->setFrame(ui::Rect(0, bounds.height() / 2 - 15, bounds.width(), 30));
}
